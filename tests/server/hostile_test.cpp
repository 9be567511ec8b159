// The real plimwick-scores program on loopback against clients that try to
// take it off the air: thousands of idle connections and hundreds that
// trickle a head byte by byte while a player's requests must still be
// answered; request lines, heads, header counts and bodies far past their
// limits; pipelining past the keep-alive limit; a burst of connections at
// once; the limits on connections in total and per address. Every wait is
// bounded, so a server that fails shows as a failed test, never a hung one.
// Clients come from several loopback addresses (all of 127.0.0.0/8 is this
// machine) so the per-address limit can be told from the total.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/server/harness.h"

using namespace scorestest;

namespace {

using Clock = std::chrono::steady_clock;

// How far resident memory may stay above where it started once an attack
// is over. The server hands freed memory back to the system; under
// AddressSanitizer its allocator instead keeps freed blocks in quarantine
// (up to 256 MB) before reusing them, so there only a wider bound holds.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kSettledKb = 64 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr long kSettledKb = 64 * 1024;
#else
constexpr long kSettledKb = 16 * 1024;
#endif
#else
constexpr long kSettledKb = 16 * 1024;
#endif

int Ms(Clock::time_point since) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// A non-blocking connection from `from`; -1 if it is not made within five
// seconds.
int Open(int port, const char *from = "127.0.0.1") {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
        (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 && errno != EINPROGRESS)) {
        close(fd);
        return -1;
    }
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof error;
    if (poll(&p, 1, 5000) != 1 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends all of `text`; false if the server stopped taking it (closed, reset)
// or `ms` ran out.
bool SendAll(int fd, std::string_view text, int ms = 5000) {
    const auto start = Clock::now();
    while (!text.empty()) {
        const ssize_t n = send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (n > 0) {
            text.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno != EAGAIN) return false;
        pollfd p{fd, POLLOUT, 0};
        if (Ms(start) >= ms || poll(&p, 1, std::max(1, ms - Ms(start))) <= 0) return false;
    }
    return true;
}

// Sends `head`, then `filler` bytes of 'a' in pieces, until all went or the
// server stopped taking them. The bytes that went.
size_t Flood(int fd, const std::string &head, size_t filler, const std::string &piece, int ms = 10000) {
    if (!SendAll(fd, head, ms)) return 0;
    const auto start = Clock::now();
    size_t sent = head.size();
    while (filler > 0 && Ms(start) < ms) {
        const size_t n = std::min(filler, piece.size());
        if (!SendAll(fd, std::string_view(piece).substr(0, n), std::max(1, ms - Ms(start)))) break;
        filler -= n;
        sent += n;
    }
    return sent;
}

struct Received {
    std::string data;
    bool closed = false;  // the server ended the connection in order
    bool reset = false;   // ... or reset it
};

// Reads until the server ends the connection, or `ms` ran out.
Received ReadToEnd(int fd, int ms = 10000) {
    Received r;
    const auto start = Clock::now();
    char buffer[65536];
    while (Ms(start) < ms) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            r.data.append(buffer, static_cast<size_t>(n));
        } else if (n == 0) {
            r.closed = true;
            break;
        } else if (errno == EAGAIN) {
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, std::max(1, ms - Ms(start)));
        } else {
            r.reset = true;
            break;
        }
    }
    return r;
}

int Status(const std::string &reply) { return reply.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(reply.c_str() + 9) : -1; }

size_t Count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

long RssKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

int Threads(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
    }
    return -1;
}

// A player's request on a fresh connection, as the game makes it: the
// status (-1: no whole reply within the deadline) and how long it took.
std::pair<int, int> Player(int port, const std::string &target, int deadlineMs = 2000) {
    const auto start = Clock::now();
    const int fd = Open(port);
    if (fd < 0) return {-1, Ms(start)};
    int status = -1;
    if (SendAll(fd, "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n", deadlineMs)) {
        const Received r = ReadToEnd(fd, std::max(1, deadlineMs - Ms(start)));
        if (r.closed) status = Status(r.data);
    }
    close(fd);
    return {status, Ms(start)};
}

class HostileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Thousands of client sockets in this process.
        rlimit files{};
        getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    std::unique_ptr<ServerProcess> Start(const std::string &settings) {
        auto server = std::make_unique<ServerProcess>(
            dir_.path(), "store = sqlite\nsqlite_path = " + dir_.path() + "/scores.db\nreports_per_minute = 0\n" + settings);
        EXPECT_GT(server->port(), 0) << server->Log();
        return server;
    }
    TempDir dir_;
};

TEST_F(HostileTest, IdleAndTricklingClientsDoNotHoldPlayersBack) {
    constexpr int kIdle = 2000, kTrickling = 200, kRequests = 300;
    auto server = Start("head_timeout = 6\nconnections_per_address = 0\n");
    const int port = server->port();
    ASSERT_GT(port, 0);
    ASSERT_EQ(Player(port, "/healthz").first, 200);
    const long baseline = RssKb(server->pid());

    std::vector<int> idle, trickling;
    for (int i = 0; i < kIdle; ++i) {
        const int fd = Open(port, "127.0.0.2");
        ASSERT_GE(fd, 0) << "idle connection " << i;
        idle.push_back(fd);
    }
    for (int i = 0; i < kTrickling; ++i) {
        const int fd = Open(port, "127.0.0.3");
        ASSERT_GE(fd, 0) << "trickling connection " << i;
        trickling.push_back(fd);
    }
    // One byte more of an endless head on every trickling connection, ten
    // times a second.
    std::atomic<bool> playing{true};
    std::thread trickle([&] {
        const std::string head = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
        for (size_t at = 0; playing && at < 10'000; ++at) {
            for (int fd : trickling) {
                const char c = at < head.size() ? head[at] : 'a';
                [[maybe_unused]] ssize_t n = send(fd, &c, 1, MSG_NOSIGNAL);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });

    std::vector<int> took;
    int failed = 0;
    for (int i = 0; i < kRequests; ++i) {
        std::string target = "/healthz";
        if (i % 3 == 1) target = "/";
        if (i % 3 == 2) target = Target(Payload(PlayerId(5000 + i), "Steady       ", {{{100 + i, 10}, {}, {}}}));
        const auto [status, ms] = Player(port, target);
        if (status != 200) ++failed;
        EXPECT_EQ(status, 200) << "request " << i << " (" << target.substr(0, 12) << ") within 2 s";
        took.push_back(ms);
        // Spread over a few seconds, while the attack goes on.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const int threads = Threads(server->pid());
    const long loaded = RssKb(server->pid());
    std::sort(took.begin(), took.end());
    std::printf("%d players' requests beside %d idle and %d trickling connections: p50 %d ms, p99 %d ms, max %d ms; "
                "server threads %d, resident %ld kB (before %ld kB)\n",
                kRequests, kIdle, kTrickling, took[took.size() / 2], took[took.size() * 99 / 100], took.back(),
                threads, loaded, baseline);
    EXPECT_EQ(failed, 0);
    EXPECT_LT(threads, 64) << "no thread per connection";

    // The server ends them all at the head deadline: the idle ones without
    // a word, the trickling ones with 408.
    int idleClosed = 0, tricklingTimedOut = 0;
    for (int fd : idle) {
        const Received r = ReadToEnd(fd, 12000);
        if (r.closed && r.data.empty()) ++idleClosed;
        close(fd);
    }
    for (int fd : trickling) {
        const Received r = ReadToEnd(fd, 12000);
        if (Status(r.data) == 408 && r.data.find("Connection: close") != std::string::npos) ++tricklingTimedOut;
        close(fd);
    }
    playing = false;
    trickle.join();
    EXPECT_EQ(idleClosed, kIdle);
    EXPECT_EQ(tricklingTimedOut, kTrickling);

    // Memory comes back once the attack is over.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long after = RssKb(server->pid());
    std::printf("resident after the attack: %ld kB\n", after);
    EXPECT_LT(after, baseline + kSettledKb);
    ASSERT_EQ(Player(port, "/healthz").first, 200);

    EXPECT_EQ(server->Terminate(), 0);
    const std::string log = server->Log();
    EXPECT_NE(log.find(" 127.0.0.3 GET / 408 "), std::string::npos) << "timed-out heads are logged\n"
                                                                  << log.substr(log.size() > 1000 ? log.size() - 1000 : 0);
    EXPECT_EQ(log.find(" 127.0.0.2 "), std::string::npos) << "connections that never sent a byte are not requests";
}

TEST_F(HostileTest, OversizedRequestsAreRefusedAtTheirLimits) {
    auto server = Start("");
    const int port = server->port();
    ASSERT_GT(port, 0);
    ASSERT_EQ(Player(port, "/healthz").first, 200);
    const long baseline = RssKb(server->pid());
    const std::string piece(64 << 10, 'a');
    std::string headerLines;
    for (int i = 0; headerLines.size() < (64 << 10); ++i)
        headerLines += "X-Pad-" + std::to_string(i) + ": " + std::string(1000, 'b') + "\r\n";
    std::string shortHeaders;
    for (int i = 0; i < 65; ++i) shortHeaders += "X-" + std::to_string(i) + ": 1\r\n";
    struct Case {
        const char *what;
        std::string head;
        size_t filler;  // bytes of 'a' (or of header lines) sent after the head
        int status;
    };
    const std::vector<Case> cases = {
        {"a 400 MB request line", "GET /", size_t{400} << 20, 414},
        {"100 000 header lines of 1 KB", "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n", 100'000 * 1000, 431},
        {"65 header lines", "GET /healthz HTTP/1.1\r\n" + shortHeaders + "\r\n", 0, 431},
        {"one 9 000-byte header line", "GET /healthz HTTP/1.1\r\nX-Big: " + std::string(9000, 'c') + "\r\n\r\n", 0, 431},
        {"a 100 MB body on GET /healthz",
         "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 104857600\r\n\r\n", size_t{100} << 20, 413},
        {"a 5 000-byte body on a report",
         "GET //Scores.php?Game=0513 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5000\r\n\r\n", 5000, 413},
        {"a chunked body", "POST /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         0, 411},
        {"two lengths", "GET /healthz HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", 0, 400},
        {"line ends without CR", "GET /healthz HTTP/1.1\nHost: 127.0.0.1\n\n", 0, 400},
        {"an unknown method", "BREW /pot HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 0, 400},
        {"an unknown version", "GET /healthz HTTP/2.0\r\nHost: 127.0.0.1\r\n\r\n", 0, 400},
        {"a folded header", "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n  folded\r\n\r\n", 0, 400},
    };
    long peak = baseline;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int fd = Open(port);
        ASSERT_GE(fd, 0);
        const bool headerFlood = c.status == 431 && c.filler > 0;
        const size_t sent = Flood(fd, c.head, c.filler, headerFlood ? headerLines : piece);
        peak = std::max(peak, RssKb(server->pid()));
        const Received r = ReadToEnd(fd);
        close(fd);
        EXPECT_EQ(Status(r.data), c.status) << r.data.substr(0, 200);
        EXPECT_NE(r.data.find("Connection: close"), std::string::npos);
        EXPECT_TRUE(r.closed || r.reset) << "the server ends a connection it cannot trust";
        EXPECT_EQ(Count(r.data, "HTTP/1.1 "), 1u) << "nothing read past the refusal is answered";
        if (c.filler > (1 << 20)) {
            EXPECT_LT(sent, c.filler) << "the server stopped taking bytes past its limit";
        }
    }
    // A body within the limit is read as a body, even one shaped like a
    // request, and the connection goes on after it.
    {
        const int fd = Open(port);
        ASSERT_GE(fd, 0);
        const std::string inner = "GET /smuggled HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        ASSERT_TRUE(SendAll(fd, "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                    std::to_string(inner.size()) + "\r\n\r\n" + inner +
                                    "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
        const Received r = ReadToEnd(fd);
        close(fd);
        EXPECT_EQ(Count(r.data, "HTTP/1.1 200 "), 2u) << r.data;
        EXPECT_EQ(Count(r.data, "HTTP/1.1 "), 2u) << r.data;
    }
    // A client that leaves in the middle of a head.
    {
        const int fd = Open(port);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(SendAll(fd, "GET /half?secret=1 HTTP/1.1\r\nHost: 127"));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        close(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long after = RssKb(server->pid());
    std::printf("resident: %ld kB before, %ld kB at most while flooded, %ld kB after\n", baseline, peak, after);
    EXPECT_LT(peak, baseline + 32 * 1024) << "no request is buffered past its limit";
    EXPECT_LT(after, baseline + kSettledKb);
    EXPECT_EQ(Player(port, "/healthz").first, 200);

    EXPECT_EQ(server->Terminate(), 0);
    const std::string log = server->Log();
    EXPECT_EQ(log.find("smuggled"), std::string::npos) << "a body is never read as a request";
    EXPECT_EQ(log.find("secret"), std::string::npos) << "the query is never logged";
    for (const char *line : {" 127.0.0.1 GET /aaaaaaaa", " 127.0.0.1 GET /healthz 431 ", " 127.0.0.1 GET /healthz 413 ",
                             " 127.0.0.1 POST /healthz 411 ", " 127.0.0.1 BREW /pot 400 ", " 127.0.0.1 GET /half 499 "})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_NE(log.find("... 414 "), std::string::npos) << "an overlong path is cut short in the log";
    // Every request line has time, address, method, path, status and size.
    std::istringstream lines(log);
    std::string line;
    int requests = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("20", 0) != 0) continue;  // not a request line
        std::istringstream fields(line);
        std::string field;
        int n = 0;
        while (fields >> field) ++n;
        EXPECT_EQ(n, 6) << line;
        ++requests;
    }
    EXPECT_GE(requests, static_cast<int>(cases.size()));
}

TEST_F(HostileTest, PipelinedRequestsAreAnsweredWholeBeforeAnyClose) {
    // Past the limit of requests on one connection: every reply sent arrives
    // whole, the last says "close", and the connection ends in order with no
    // reset that would destroy replies not yet read.
    for (const int limit : {2000, 1000}) {
        SCOPED_TRACE(limit);
        auto server = Start("keep_alive_requests = " + std::to_string(limit) + "\n");
        ASSERT_GT(server->port(), 0);
        constexpr int kPipelined = 1500;
        std::string requests;
        for (int i = 0; i < kPipelined; ++i)
            requests += std::string("GET ") + (i % 3 == 2 ? "/nothing" : "/healthz") + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        const int fd = Open(server->port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(SendAll(fd, requests));
        if (limit > kPipelined) {
            ASSERT_TRUE(SendAll(fd, "GET /healthz HTTP/1.1\r\nConnection: close\r\n\r\n"));
        }
        const Received r = ReadToEnd(fd, 30000);
        close(fd);
        const int answered = std::min(limit, kPipelined + 1);
        EXPECT_TRUE(r.closed) << "ended in order, not reset";
        EXPECT_FALSE(r.reset);
        EXPECT_EQ(static_cast<int>(Count(r.data, "HTTP/1.1 ")), answered);
        EXPECT_EQ(Count(r.data, "Connection: close"), 1u);
        // In order: every third one is a 404.
        size_t at = 0;
        for (int i = 0; i < answered && at != std::string::npos; ++i) {
            at = r.data.find("HTTP/1.1 ", at);
            ASSERT_NE(at, std::string::npos) << i;
            EXPECT_EQ(std::atoi(r.data.c_str() + at + 9), i % 3 == 2 && i < kPipelined ? 404 : 200) << i;
            ++at;
        }
        const size_t last = r.data.rfind("HTTP/1.1 ");
        const size_t end = r.data.find("\r\n\r\n", last);
        ASSERT_NE(end, std::string::npos);
        const size_t length = static_cast<size_t>(std::atoi(r.data.c_str() + r.data.find("Content-Length: ", last) + 16));
        EXPECT_EQ(r.data.size(), end + 4 + length) << "the last reply is whole";
    }
}

TEST_F(HostileTest, ABurstOfConnectionsIsServedWhole) {
    constexpr int kBurst = 1000;
    auto server = Start("connections_per_address = 0\n");
    const int port = server->port();
    ASSERT_GT(port, 0);
    // The listen queue is the system's largest, not a handful.
    std::ifstream somaxconn("/proc/sys/net/core/somaxconn");
    int largest = 0;
    somaxconn >> largest;
    const std::string ss = "ss -Hltn 'sport = :" + std::to_string(port) + "' 2>/dev/null";
    if (FILE *p = popen(ss.c_str(), "r")) {
        char line[512] = "";
        const bool got = fgets(line, sizeof line, p) != nullptr;
        pclose(p);
        ASSERT_TRUE(got) << "ss lists the listening socket";
        std::istringstream fields(line);
        std::string state;
        long recvQ = 0, sendQ = 0;
        fields >> state >> recvQ >> sendQ;
        EXPECT_EQ(sendQ, largest) << line;
    }

    // Every connection is started before any is finished.
    std::vector<int> fds;
    for (int i = 0; i < kBurst; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int rc = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ASSERT_TRUE(rc == 0 || errno == EINPROGRESS);
        fds.push_back(fd);
    }
    int answered = 0;
    for (int fd : fds) {
        if (SendAll(fd, "GET /healthz HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n", 10000)) {
            const Received r = ReadToEnd(fd, 10000);
            if (r.closed && Status(r.data) == 200) ++answered;
        }
        close(fd);
    }
    EXPECT_EQ(answered, kBurst) << "every connection answered and closed; none left half-open";
}

TEST_F(HostileTest, LimitsConnectionsInTotalAndPerAddress) {
    auto server = Start("max_connections = 40\nconnections_per_address = 10\n");
    const int port = server->port();
    ASSERT_GT(port, 0);
    // A refused connection is told so at once, without sending anything.
    auto refused = [&](const char *from) {
        const int fd = Open(port, from);
        if (fd < 0) return false;
        const Received r = ReadToEnd(fd, 5000);
        close(fd);
        return Status(r.data) == 503 && r.data.find("Connection: close") != std::string::npos;
    };
    std::vector<int> held;
    auto hold = [&](const char *from, int n) {
        for (int i = 0; i < n; ++i) {
            const int fd = Open(port, from);
            ASSERT_GE(fd, 0);
            held.push_back(fd);
        }
        // Each one taken in by the server before the next check.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
    hold("127.0.0.4", 10);
    EXPECT_TRUE(refused("127.0.0.4")) << "the eleventh from one address";
    EXPECT_EQ(Player(port, "/healthz").first, 200) << "others are still served";
    hold("127.0.0.5", 10);
    hold("127.0.0.6", 10);
    hold("127.0.0.7", 10);
    EXPECT_TRUE(refused("127.0.0.8")) << "the forty-first in all";
    EXPECT_TRUE(refused("127.0.0.1"));
    // Room again once some leave.
    for (int i = 0; i < 10; ++i) {
        close(held.back());
        held.pop_back();
    }
    int status = -1;
    for (int i = 0; i < 50 && status != 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        status = Player(port, "/healthz").first;
    }
    EXPECT_EQ(status, 200);
    for (int fd : held) close(fd);

    EXPECT_EQ(server->Terminate(), 0);
    EXPECT_NE(server->Log().find(" 127.0.0.4 - - 503 "), std::string::npos);
}

}  // namespace
