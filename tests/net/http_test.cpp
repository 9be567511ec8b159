/*
 * Drives c_HttpRequest from two sides: a feed socket that hands it scripted reply bytes in chosen
 * chunk sizes and socket identities, and real loopback servers (a scripted POSIX server, a
 * refusing port and Python's http.server) reached through the event pump. Each case reads back
 * what the RequestProbe given to the request recorded: how often the request finished, its status,
 * its body as UTF-16 units and its byte count. The feed tests also look into the request's header
 * lines, buffers and retired buffers to pin down where each receive lands. The loopback tests send
 * through helpers that pump events until the request is idle.
 */
#include <gtest/gtest.h>

#include "tests/net/printers.h"

#include <fstream>
#include <memory>
#include <string>

#include "engine/net/http.h"
#include "tests/net/feed_socket.h"
#include "tests/net/loopback.h"

namespace {

using nettest::FeedSocket;
using nettest::PumpUntil;
using nettest::RequestProbe;
using nettest::ScriptedServer;

// A whole HTTP/1.0 reply of 62 bytes whose body is the 3 bytes "ABC", shared by several tests.
const std::string kReply = "HTTP/1.0 200 OK\r\nServer: test\r\nContent-Type: text/plain\r\n\r\nABC";

// A copy of the probe's record after one request: finish count, status (-1 for a failed reply),
// body text as UTF-16 units and body byte count.
struct Outcome {
    int calls = 0;
    int status = -2;
    std::u16string text;
    int bytes = -1;
};

// Feeds reply to a request over a feed socket, chunk bytes per receive at
// most, then ends the stream with end (0 closed, -1 failed).
Outcome ReadOverFeed(const std::string &reply, int chunk, int end = 0, std::string *sent = nullptr) {
    RequestProbe probe;
    FeedSocket feed;  // outlives the request that uses it
    c_HttpRequest request;
    request.m_new2("GET", "http://host/a/b?x=1", &probe);
    nettest::ConnectOverFeed(&request, &feed);
    // Reports the head's send as done before any reply byte is fed.
    feed.CompleteSend(0);
    std::size_t at = 0;
    // Stops once the probe has fired or the feed no longer receives; the bound of the reply's
    // length plus 10 steps covers one byte per step and then a few ends, so a request that never
    // finishes cannot loop forever.
    for (std::size_t step = 0; step < reply.size() + 10 && probe.calls == 0 && feed.receiving; ++step) {
        if (at < reply.size()) {
            // Offers at most chunk bytes; with kReply (62 bytes) and chunks of 7 that is eight
            // pieces of 7 and one of 6, and at advances only by what Feed accepted.
            int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(chunk), reply.size() - at));
            at += static_cast<std::size_t>(feed.Feed(reinterpret_cast<const unsigned char *>(reply.data() + at), n));
        } else {
            // With all bytes given, each further step ends the stream with end until the request
            // reacts.
            feed.End(end);
        }
    }
    if (sent) *sent = feed.Sent();
    // Together the two checks hold that a request ends in exactly one of two states: finished and
    // no longer receiving, or unfinished with a receive outstanding.
    EXPECT_FALSE(feed.receiving && probe.calls) << "no receive after the end";
    EXPECT_TRUE(probe.calls || feed.receiving) << "a request either finishes or reads on";
    return {probe.calls, probe.status, probe.text.Units(), probe.bytes};
}

struct ReplyCase {
    const char *what;
    std::string reply;
    int status;
    std::u16string text;
    int bytes;
};

// Each reply with its expected status, text and byte count. Failures report -1 with no text; a
// status line needs a reason after the code, lower case is accepted, a code with no digits reads
// as 0, and bytes that are not UTF-8 come out one unit per byte, 0xE9 as U+FFE9. The 20000-byte
// line exceeds the 16384-byte receive buffer, and the NUL case passes its length of 22 so the body
// a, NUL, b is not cut at the NUL.
const ReplyCase kReplies[] = {
    {"plain", kReply, 200, u"ABC", 3},
    {"line feeds only", "HTTP/1.0 200 OK\nServer: test\nX: y\n\nABC", 200, u"ABC", 3},
    {"lower case", "http/1.1 404 not found\r\n\r\nmissing", 404, u"missing", 7},
    {"no reason", "HTTP/1.1 200\r\n\r\nABC", -1, u"", 0},
    {"not a status line", "hello there world\r\n\r\nABC", -1, u"", 0},
    {"closed before the empty line", "HTTP/1.0 200 OK\r\nServer: test\r\n", -1, u"", 0},
    {"nothing", "", -1, u"", 0},
    {"empty first line", "\r\nHTTP/1.0 200 OK\r\n\r\nABC", -1, u"", 0},
    {"status without digits", "HTTP/1.0 OK fine\r\n\r\nx", 0, u"x", 1},
    {"empty body", "HTTP/1.0 204 No Content\r\n\r\n", 204, u"", 0},
    {"invalid UTF-8 body", "HTTP/1.0 200 OK\r\n\r\n\xE9\xFF", 200, u"\uFFE9\uFFFF", 2},
    {"line longer than the buffer", std::string(20000, 'A'), -1, u"", 0},
    {"NUL bytes", std::string("HTTP/1.0 200 OK\r\n\r\na\0b", 22), 200, std::u16string(u"a\0b", 3), 3},
};

// Runs every reply whole (1 MiB chunks), byte by byte and in four other chunk sizes; each must
// finish exactly once with the same outcome, so no parse step may depend on where a receive
// happened to end.
TEST(HttpReply, ReadsTheSameHowEverItIsSplit) {
    for (const ReplyCase &c : kReplies) {
        for (int chunk : {1 << 20, 1, 2, 3, 7, 64}) {
            Outcome got = ReadOverFeed(c.reply, chunk);
            EXPECT_EQ(got.calls, 1) << c.what << ", chunks of " << chunk;
            EXPECT_EQ(got.status, c.status) << c.what << ", chunks of " << chunk;
            EXPECT_EQ(got.text, c.text) << c.what << ", chunks of " << chunk;
            // The byte count is compared only for replies that succeeded.
            if (got.status >= 0) {
                EXPECT_EQ(got.bytes, c.bytes) << c.what << ", chunks of " << chunk;
            }
        }
    }
}

TEST(HttpReply, SendsAMinimalHeadWithADoubledSlash) {
    std::string sent;
    ReadOverFeed(kReply, 1 << 20, 0, &sent);
    // Only the request line, Host and the empty line go out; the path keeps the URL's own leading
    // slash after another, so /a/b?x=1 is sent as //a/b?x=1.
    EXPECT_EQ(sent, "GET //a/b?x=1 HTTP/1.0\r\nHost: host\r\n\r\n");
}

TEST(HttpReply, AFailedReceiveEndsTheReplyLikeAClose) {
    // A failure before the head's empty line gives -1, as a close there would.
    Outcome head = ReadOverFeed("HTTP/1.0 200 OK\r\n", 1 << 20, -1);
    EXPECT_EQ(head.calls, 1);
    EXPECT_EQ(head.status, -1);
    // Fed one byte at a time, a failure after the body bytes keeps the status and the body read so
    // far.
    Outcome body = ReadOverFeed("HTTP/1.0 200 OK\r\n\r\nAB", 1, -1);
    EXPECT_EQ(body.calls, 1);
    EXPECT_EQ(body.status, 200);
    EXPECT_EQ(body.text, u"AB");
    EXPECT_EQ(body.bytes, 2);
}

TEST(HttpReply, DecodesEachBodyPieceOnItsOwn) {
    // The body is é, t, é in UTF-8: five bytes after a 19-byte head, 24 in all. With chunks of 21
    // the first piece holds the head and both bytes of the first é; with chunks of 20 that é is
    // split across two receives.
    const std::string reply = "HTTP/1.0 200 OK\r\n\r\n\xC3\xA9t\xC3\xA9";
    EXPECT_EQ(ReadOverFeed(reply, 1 << 20).text, u"\u00E9t\u00E9");
    // Pieces that end on a character boundary decode as UTF-8 ...
    EXPECT_EQ(ReadOverFeed(reply, 21).text, u"\u00E9t\u00E9");
    // ... a character split between two receives makes both pieces fall back
    // to a unit per byte.
    EXPECT_EQ(ReadOverFeed(reply, 20).text, u"\uFFC3\uFFA9t\uFFC3\uFFA9");
    // One byte per receive leaves no piece that decodes; the ASCII t stays itself while bytes from
    // 0x80 up gain 0xFF00.
    EXPECT_EQ(ReadOverFeed(reply, 1).text, u"\uFFC3\uFFA9t\uFFC3\uFFA9");
}

// Follows one request through its feed socket's receive window: the offset and count it asks for,
// the header lines kept so far and which completions it heeds.
TEST(HttpReply, KeepsAnUnfinishedLineAndAsksForTheRestOfTheBuffer) {
    RequestProbe probe;
    FeedSocket feed, stale;
    c_HttpRequest request;
    request.m_new2("GET", "http://host/", &probe);
    nettest::ConnectOverFeed(&request, &feed);
    ASSERT_TRUE(feed.receiving);
    EXPECT_EQ(feed.receive.offset, 0);
    // The first receive asks for the whole 16384-byte buffer from its start.
    EXPECT_EQ(feed.receive.count, 16384);
    const std::string part = "HTTP/1.0 200 OK\r\nServ";
    // 21 bytes: the complete status line and the 4 bytes "Serv" of the next line.
    feed.Feed(reinterpret_cast<const unsigned char *>(part.data()), static_cast<int>(part.size()));
    EXPECT_EQ(request.m__header, (std::vector<String>{"HTTP/1.0 200 OK"}));
    EXPECT_EQ(feed.receive.offset, 4) << "the unfinished line moved to the front";
    EXPECT_EQ(feed.receive.count, 16384 - 4);
    EXPECT_EQ(request.m__rbuf->p_PeekString(0, 4, "ascii"), String("Serv"));

    // A completion from another socket (an earlier send's) changes nothing.
    request.p_OnReceiveComplete(request.m__rbuf, 0, 4, &stale);
    request.p_OnConnectComplete(false, &stale);
    EXPECT_EQ(probe.calls, 0);
    EXPECT_EQ(feed.receive.offset, 4);

    const std::string rest = "er: x\r\n\r\n";
    // The rest completes "Server: x" and the empty line, ending the head with nothing left over.
    feed.Feed(reinterpret_cast<const unsigned char *>(rest.data()), static_cast<int>(rest.size()));
    EXPECT_EQ(request.m__header.size(), 2u);
    EXPECT_EQ(request.m__header[1], String("Server: x"));
    EXPECT_EQ(request.m__status, 200);
    EXPECT_EQ(feed.receive.offset, 0) << "the body is read from the buffer's start";
    // A close with end 0 finishes the reply with an empty body.
    feed.End(0);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_FALSE(feed.p_IsOpen()) << "finishing closes the socket";
}

// A 5000-character path makes a head the request refuses to send: no send reaches the socket and
// the probe reports failure once, already within ConnectOverFeed.
TEST(HttpReply, AHeadThatDoesNotFitIsNeverSent) {
    RequestProbe probe;
    FeedSocket feed;
    c_HttpRequest request;
    request.m_new2("GET", String("http://host/") + String(std::u16string(5000, u'p')), &probe);
    nettest::ConnectOverFeed(&request, &feed);
    EXPECT_TRUE(feed.sends.empty());
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.status, -1);
}

// An operation that stays outstanding until its queue is updated.
class HeldOp : public c_AsyncOp {
public:
    int p_Execute__UNSAFE__(c_Socket *) override { return 0; }
    int p_Complete(c_Socket *) override { return 0; }
};

// The earlier socket's write queue keeps an operation outstanding after its reply ends, so the
// request may not reuse buffers that socket could still touch. Sending again must swap in a new
// head and reply buffer and keep the two old ones in m__retired; the new sends go to a refusing
// port and fail with -1.
TEST(HttpReply, SendingAgainWhileAnEarlierSocketIsBusyMovesToNewBuffers) {
    nettest::RefusingPort refusing;
    RequestProbe probe;
    FeedSocket feed;
    // The queue is bound to the feed socket and installed as its write queue, so an operation
    // enqueued there makes the socket pending.
    std::unique_ptr<c_AsyncQueue> busy((new c_AsyncQueue)->m_new(&feed));
    feed.m__wqueue = busy.get();
    c_HttpRequest request;
    request.m_new2("GET", ("http://127.0.0.1:" + std::to_string(refusing.Port()) + "/").c_str(), &probe);
    nettest::ConnectOverFeed(&request, &feed);
    // The earlier socket still has an operation outstanding when its reply
    // ends and the handler sends again at once.
    busy->p_Enqueue(new HeldOp);
    c_DataBuffer *oldHead = request.m__wbuf, *oldReply = request.m__rbuf;
    feed.End(0);
    ASSERT_EQ(probe.calls, 1);
    // Not idle: the earlier socket still has the held operation.
    EXPECT_FALSE(request.p_Idle());
    request.p_Send();
    EXPECT_NE(request.m__wbuf, oldHead);
    EXPECT_NE(request.m__rbuf, oldReply);
    EXPECT_EQ(request.m__retired.size(), 2u);
    EXPECT_EQ(oldHead->p_PeekString(0, 4, "ascii"), String("GET ")) << "still there for the earlier socket";

    ASSERT_TRUE(PumpUntil([&] { return probe.calls == 2 && request.p_Idle(); }));
    EXPECT_EQ(probe.status, -1);
    // Waits up to 5 s for the queue to stop running, then its update delivers the held operation's
    // completion so the feed socket is no longer pending.
    for (int i = 0; i < 5000 && busy->IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    busy->p_UpdateAsyncEvents();
    EXPECT_FALSE(feed.p_Pending());
    // Once the earlier socket is idle, the next send frees what it kept.
    request.p_Open("GET", ("http://127.0.0.1:" + std::to_string(refusing.Port()) + "/").c_str(), &probe);
    request.p_Send();
    // The retired buffers are released once the next send starts, since no earlier socket can use
    // them any more.
    EXPECT_TRUE(request.m__retired.empty());
    ASSERT_TRUE(PumpUntil([&] { return probe.calls == 3 && request.p_Idle(); }));
}

// Real requests over loopback.

// Sends one request (reusing request when given) and runs the updates until
// it has finished and nothing of it is outstanding.
Outcome Send(c_HttpRequest &request, const std::string &url, int connectMillis = 10000, int ioMillis = 15000,
             const char *body = nullptr) {
    RequestProbe probe;
    request.m_new2("GET", url.c_str(), &probe);
    request.p_SetTimeouts(connectMillis, ioMillis);
    if (body) {
        // For a body, the method and the request line at m__header[0] are rewritten from GET to
        // POST before p_Send2 encodes the body as UTF-8.
        request.m__req = "POST";
        request.m__header[0] = request.m__header[0].Replace("GET ", "POST ");
        request.p_Send2(body, "text/plain", "utf8");
    } else {
        request.p_Send();
    }
    // The probe must not fire during the send call itself; results come only through the event
    // pump.
    EXPECT_EQ(probe.calls, 0) << "never inside the call that sent it";
    EXPECT_TRUE(PumpUntil([&] { return probe.calls > 0 && request.p_Idle(); }, 20000)) << url;
    // A further 20 ms of updates with a condition that never holds lets late events be handled
    // while probe still exists.
    PumpUntil([] { return false; }, 20);
    return {probe.calls, probe.status, probe.text.Units(), probe.bytes};
}

Outcome Send(const std::string &url, int connectMillis = 10000, int ioMillis = 15000) {
    // A fresh heap request for each call, so no state carries over between sends.
    auto request = std::make_unique<c_HttpRequest>();
    return Send(*request, url, connectMillis, ioMillis);
}

std::string At(int port, const char *path) { return "http://127.0.0.1:" + std::to_string(port) + path; }

// Each case runs its own scripted server that accepts once, reads the head, plays its steps and
// closes; a true second field in a step sends it one byte per packet.
TEST(HttpLoopback, ReadsScriptedReplies) {
    using Step = ScriptedServer::Step;
    struct Case {
        const char *what;
        std::vector<Step> steps;
        int status;
        std::u16string text;
    } cases[] = {
        {"one byte per packet", {{kReply, true}}, 200, u"ABC"},
        {"line feeds only", {{"HTTP/1.0 200 OK\nServer: s\n\nABC"}}, 200, u"ABC"},
        {"lower case", {{"http/1.1 404 not found\r\n\r\nno"}}, 404, u"no"},
        {"no reason", {{"HTTP/1.1 200\r\n\r\nABC"}}, -1, u""},
        {"closed before the empty line", {{"HTTP/1.0 200 OK\r\nServer: s\r\n"}}, -1, u""},
        {"no status line", {{"ABC"}}, -1, u""},
        {"line longer than the buffer", {{std::string(20000, 'x')}}, -1, u""},
        {"invalid UTF-8", {{"HTTP/1.0 200 OK\r\n\r\n"}, {"\xE9\xFF"}}, 200, u"\uFFE9\uFFFF"},
        {"head and body apart", {{"HTTP/1.0 201 Created\r\n"}, {"\r\n"}, {"AB", true}, {"C"}}, 201, u"ABC"},
    };
    for (const Case &c : cases) {
        ScriptedServer server(c.steps, ScriptedServer::End::Close);
        ASSERT_GT(server.Port(), 0);
        Outcome got = Send(At(server.Port(), "/a/b?x=1"));
        EXPECT_EQ(got.calls, 1) << c.what;
        EXPECT_EQ(got.status, c.status) << c.what;
        EXPECT_EQ(got.text, c.text) << c.what;
        // Stop joins the server thread, so the recorded request is complete before it is compared.
        server.Stop();
        // Host carries the address without the port.
        EXPECT_EQ(server.Request(), "GET //a/b?x=1 HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n") << c.what;
    }
}

TEST(HttpLoopback, SendsABody) {
    ScriptedServer server({{"HTTP/1.0 200 OK\r\n\r\nthanks"}}, ScriptedServer::End::Close);
    c_HttpRequest request;
    // The narrow literal holds é as its two UTF-8 bytes, so the body is 6 bytes and Content-Length
    // says 6; Content-Type comes from the p_Send2 argument.
    Outcome got = Send(request, At(server.Port(), "/Scores.php"), 10000, 15000, "h\u00E9llo");
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.text, u"thanks");
    server.Stop();
    EXPECT_EQ(server.Request(),
              "POST //Scores.php HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\nContent-Length: 6\r\n\r\n"
              "h\xC3\xA9llo");
}

TEST(HttpLoopback, FailsWithoutListenerOrName) {
    nettest::RefusingPort refusing;
    // One refused connect and one name that never resolves; both must end the request once with -1
    // and no text.
    for (const std::string &url : {At(refusing.Port(), "/"), std::string("http://scores.invalid/Scores.php")}) {
        Outcome got = Send(url);
        EXPECT_EQ(got.calls, 1) << url;
        EXPECT_EQ(got.status, -1) << url;
        EXPECT_EQ(got.text, u"") << url;
    }
}

// One request object fails twice, on a read bound and on a connect bound, then must still complete
// a normal request.
TEST(HttpLoopback, GivesUpOnASilentServerAndCanSendAgain) {
    c_HttpRequest request;
    {
        ScriptedServer silent({}, ScriptedServer::End::Silent);
        // An I/O bound of 300 ms against a server that never answers.
        Outcome got = Send(request, At(silent.Port(), "/"), 10000, 300);
        EXPECT_EQ(got.calls, 1);
        EXPECT_EQ(got.status, -1);
        EXPECT_EQ(got.text, u"");
    }
    {
        // Accepts nothing: its backlog is full, so the connect hangs.
        int port = 0;
        int listener = nettest::LoopbackSocket(0, &port);
        // This plain connection, never accepted, fills the backlog of 0, so the request's connect
        // stays pending until its 300 ms bound.
        int first = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(first, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        Outcome got = Send(request, At(port, "/"), 300, 15000);
        EXPECT_EQ(got.calls, 1);
        EXPECT_EQ(got.status, -1);
        ::close(first);
        ::close(listener);
    }
    // After both failures the same request reads a normal reply.
    ScriptedServer good({{kReply}}, ScriptedServer::End::Close);
    Outcome again = Send(request, At(good.Port(), "/"));
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.text, u"ABC");
}

TEST(HttpLoopback, ReadsAnEndlessStreamUntilItCloses) {
    // The server sends a head and then 1000-byte runs of z every millisecond until stopped, so the
    // body grows far past the 16384-byte buffer and the request must keep reading without
    // finishing.
    ScriptedServer server({{"HTTP/1.0 200 OK\r\n\r\n"}}, ScriptedServer::End::Endless);
    RequestProbe probe;
    c_HttpRequest request;
    request.m_new2("GET", At(server.Port(), "/").c_str(), &probe);
    request.p_Send();
    // Well past the receive buffer's size, still reading.
    EXPECT_TRUE(PumpUntil([&] { return request.m__bytesReceived > 100000 || probe.calls; }, 20000));
    EXPECT_EQ(probe.calls, 0);
    EXPECT_EQ(request.m__status, 200);
    // Stopping makes the server close, which ends the body; every byte the server counted must
    // arrive.
    server.Stop();
    ASSERT_TRUE(PumpUntil([&] { return probe.calls > 0 && request.p_Idle(); }, 20000));
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.status, 200);
    EXPECT_EQ(probe.bytes, server.EndlessBytes());
    EXPECT_EQ(probe.text.Length(), server.EndlessBytes());
    // Find returning 0 puts a z first, and the next check finds nothing else.
    EXPECT_EQ(probe.text.Find("z"), 0);
    EXPECT_EQ(probe.text.Units().find_first_not_of(u'z'), std::u16string::npos);
}

// Writes two files under the build folder and fetches them from Python's http.server: a 22-byte
// file with two two-byte characters, a file of numbered lines of at least 50000 bytes, and a
// missing file.
TEST(HttpLoopback, GetsFilesFromPythonHttpServer) {
    const std::string root = std::string(PLIM_BUILD_DIR) + "/net_http_root";
    ASSERT_EQ(std::system(("mkdir -p '" + root + "'").c_str()), 0);
    std::ofstream(root + "/small.txt") << "Plimwick \xC3\xA9t\xC3\xA9 scores\n";
    std::string big;
    for (int i = 0; big.size() < 50000; ++i) big += "line " + std::to_string(i) + "\n";
    std::ofstream(root + "/big.txt") << big;

    nettest::PythonHttpServer server(root);
    ASSERT_GT(server.Port(), 0) << "http.server did not start";
    Outcome small = Send(At(server.Port(), "/small.txt"));
    EXPECT_EQ(small.status, 200);
    EXPECT_EQ(small.text, u"Plimwick \u00E9t\u00E9 scores\n");
    // 22 bytes: 18 ASCII bytes and two characters of two bytes each.
    EXPECT_EQ(small.bytes, 22);

    Outcome large = Send(At(server.Port(), "/big.txt"));
    EXPECT_EQ(large.status, 200);
    EXPECT_EQ(large.bytes, static_cast<int>(big.size()));
    // The big file is ASCII, so its units turned back into UTF-8 must equal the file exactly.
    EXPECT_TRUE(String(std::u16string(large.text)).ToUtf8() == big) << "the body, byte for byte";

    Outcome missing = Send(At(server.Port(), "/missing.txt"));
    EXPECT_EQ(missing.calls, 1);
    // A missing file is still a finished reply, with http.server's 404 status.
    EXPECT_EQ(missing.status, 404);
}

}  // namespace
