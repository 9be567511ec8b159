// The HTTP client's bounds on a reply, against scripted loopback servers: a
// body past the size limit and a request past its deadline both end as a
// failed request, the request can send again afterwards, and the sockets of
// finished requests are freed rather than kept for the rest of the run.
#include <gtest/gtest.h>

#include "tests/net/printers.h"

#include <memory>
#include <string>

#include "engine/net/http.h"
#include "tests/net/feed_socket.h"
#include "tests/net/loopback.h"

namespace {

using nettest::PumpUntil;
using nettest::RequestProbe;
using nettest::ScriptedServer;
using Step = ScriptedServer::Step;

std::string At(int port) { return "http://127.0.0.1:" + std::to_string(port) + "/Scores.php"; }

struct Outcome {
    int calls = 0;
    int status = -2;
    std::u16string text;
};

// Sends request to url with the given bounds and runs the updates until it has
// finished and nothing of it is outstanding.
Outcome SendBounded(c_HttpRequest &request, const std::string &url, int maxBody, int deadline, int ioMillis = 15000) {
    RequestProbe probe;
    request.m_new2("GET", url.c_str(), &probe);
    request.p_SetTimeouts(10000, ioMillis);
    request.p_SetLimits(maxBody, deadline);
    request.p_Send();
    EXPECT_TRUE(PumpUntil([&] { return probe.calls > 0 && request.p_Idle(); }, 30000)) << url;
    return {probe.calls, probe.status, probe.text.Units()};
}

TEST(HttpBounds, ABodyPastTheLimitFails) {
    struct Case {
        int body;
        int limit;
        int status;
    } cases[] = {
        {999, 1000, 200},
        {1000, 1000, 200},  // up to the limit is fine
        {1001, 1000, -1},
        {0, 0, 200},
        {1, 0, -1},
        {40000, 30000, -1},  // over several receives
        {40000, -1, 200},    // no bound
    };
    for (const Case &c : cases) {
        // Head and body in one piece, so part of the body arrives with the
        // head; and apart, so it all arrives in the body phase.
        for (bool apart : {false, true}) {
            const std::string head = "HTTP/1.0 200 OK\r\n\r\n", body(static_cast<std::size_t>(c.body), 'b');
            std::vector<Step> steps = apart ? std::vector<Step>{{head}, {body}} : std::vector<Step>{{head + body}};
            ScriptedServer server(steps, ScriptedServer::End::Close);
            c_HttpRequest request;
            Outcome got = SendBounded(request, At(server.Port()), c.limit, -1);
            EXPECT_EQ(got.calls, 1) << c.body << " of " << c.limit;
            EXPECT_EQ(got.status, c.status) << c.body << " of " << c.limit;
            EXPECT_EQ(got.text.size(), c.status == 200 ? body.size() : 0u) << c.body << " of " << c.limit;
        }
    }
}

TEST(HttpBounds, AnEndlessReplyStopsAtTheDefaultLimitAndTheRequestSendsAgain) {
    c_HttpRequest request;
    {
        ScriptedServer endless({{"HTTP/1.0 200 OK\r\n\r\n"}}, ScriptedServer::End::Endless);
        // The default limit, with no deadline: only the size ends this reply.
        Outcome got = SendBounded(request, At(endless.Port()), c_HttpRequest::kMaxBodyBytes, -1);
        EXPECT_EQ(got.calls, 1);
        EXPECT_EQ(got.status, -1);
        EXPECT_TRUE(got.text.empty());
        EXPECT_LE(request.m__bytesReceived, c_HttpRequest::kMaxBodyBytes);
        EXPECT_FALSE(request.m__response.has_value()) << "the pieces read so far are dropped";
        endless.Stop();
        EXPECT_GT(endless.EndlessBytes(), c_HttpRequest::kMaxBodyBytes) << "the server sent past the limit";
    }
    ScriptedServer good({{"HTTP/1.0 200 OK\r\n\r\nOnlineScores{"}}, ScriptedServer::End::Close);
    Outcome again = SendBounded(request, At(good.Port()), c_HttpRequest::kMaxBodyBytes, c_HttpRequest::kDeadlineMillis);
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.text, u"OnlineScores{");
}

TEST(HttpBounds, ARequestPastItsDeadlineFails) {
    struct Case {
        const char *what;
        std::vector<Step> steps;
        ScriptedServer::End end;
    } cases[] = {
        // Receives with no time-out of their own: only the deadline ends them.
        {"silent before the head", {}, ScriptedServer::End::Silent},
        {"silent after part of the head", {{"HTTP/1.0 200 OK\r\n"}}, ScriptedServer::End::Silent},
        {"silent after part of the body", {{"HTTP/1.0 200 OK\r\n\r\nOnline"}}, ScriptedServer::End::Silent},
        // Always making progress, so no time-out without progress would fire.
        {"a body that never ends", {{"HTTP/1.0 200 OK\r\n\r\n"}}, ScriptedServer::End::Endless},
    };
    for (const Case &c : cases) {
        ScriptedServer server(c.steps, c.end);
        c_HttpRequest request;
        Outcome got = SendBounded(request, At(server.Port()), -1, 300, -1);
        EXPECT_EQ(got.calls, 1) << c.what;
        EXPECT_EQ(got.status, -1) << c.what;
        EXPECT_TRUE(got.text.empty()) << c.what;
        server.Stop();
    }
}

TEST(HttpBounds, FinishedRequestsLeaveNoSocketBehind) {
    const std::size_t before = bb_asyncevent__sources.size();
    nettest::RefusingPort refusing;
    // New requests freed once idle, and one request sent again and again.
    auto reused = std::make_unique<c_HttpRequest>();
    for (int i = 0; i < 4; ++i) {
        ScriptedServer server({{"HTTP/1.0 200 OK\r\n\r\nok"}}, ScriptedServer::End::Close);
        auto fresh = std::make_unique<c_HttpRequest>();
        EXPECT_EQ(SendBounded(*fresh, At(server.Port()), -1, -1).status, 200);
        EXPECT_EQ(SendBounded(*reused, At(refusing.Port()), -1, -1).status, -1);
        EXPECT_LE(reused->m__made.size(), 1u) << "earlier sockets freed by the next send";
        fresh.reset();
        EXPECT_LE(bb_asyncevent__sources.size(), before + 1) << "only the reused request's socket is left";
    }
    reused.reset();
    EXPECT_EQ(bb_asyncevent__sources.size(), before);
}

}  // namespace
