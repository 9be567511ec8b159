// The server's connection loop with cpp-httplib behind it, in this process on
// loopback with a few plain handlers: keep-alive, several requests in one
// packet, requests that trickle in, the interim "100 Continue" (once), bodies
// handed to the routes, replies larger than the socket takes at once, the
// client's address on every request, the keep-alive limit and "Connection:
// close", a client that goes quiet or leaves mid-request (and how each is
// logged), a handler that blocks while other connections are served, many
// clients at once, and a stop while clients hold idle connections.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/http_connection.h"

namespace {

// Raw HTTP over one connection; every wait is bounded so a broken server
// fails the test instead of hanging it.
class Client {
public:
    explicit Client(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = connect(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
        const int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~Client() { close(fd_); }
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    bool connected() const { return connected_; }

    bool Send(const std::string &text) {
        size_t sent = 0;
        while (sent < text.size()) {
            const ssize_t n = send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    // Reads until `text` has come (true) or the server closed or went quiet
    // for ten seconds (false); what came is kept for the next call.
    bool ReadUntil(const std::string &text) {
        while (buffer_.find(text) == std::string::npos) {
            if (!More()) return false;
        }
        return true;
    }

    // One whole reply (head and a Content-Length body), taken off the buffer.
    struct Reply {
        int status = -1;
        std::string head, body;
    };
    Reply Next() {
        Reply reply;
        if (!ReadUntil("\r\n\r\n")) return reply;
        const size_t end = buffer_.find("\r\n\r\n") + 4;
        reply.head = buffer_.substr(0, end);
        const size_t at = reply.head.find("Content-Length: ");
        const size_t length = at == std::string::npos ? 0 : std::stoul(reply.head.substr(at + 16));
        while (buffer_.size() < end + length) {
            if (!More()) return reply;
        }
        reply.status = std::atoi(reply.head.c_str() + 9);
        reply.body = buffer_.substr(end, length);
        buffer_.erase(0, end + length);
        return reply;
    }

    // True once the server has closed its side (everything sent before was
    // read), false if it still holds the connection after ten seconds.
    bool Closed() {
        while (More()) {
        }
        return closed_;
    }
    // Ends the client's side; it still reads.
    void EndSending() { shutdown(fd_, SHUT_WR); }
    // Everything read and not yet taken off as a reply.
    const std::string &Received() const { return buffer_; }

private:
    bool More() {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) return false;
        char chunk[65536];
        const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) {
            closed_ = true;
            return false;
        }
        buffer_.append(chunk, static_cast<size_t>(n));
        return true;
    }

    int fd_ = -1;
    bool connected_ = false, closed_ = false;
    std::string buffer_;
};

std::string Request(const std::string &path, const std::string &extra = "") {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

class ConnectionTest : public ::testing::Test {
protected:
    static scores::ConnectionSettings Settings() {
        scores::ConnectionSettings s;
        s.headTimeoutMs = 1000;
        s.bodyTimeoutMs = 1000;
        s.keepAliveTimeoutMs = 60'000;
        s.workers = 4;
        return s;
    }
    void Start(const scores::ConnectionSettings &settings = Settings()) {
        server_ = std::make_unique<scores::HttpServer>(settings);
        server_->Get("/echo", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content(req.get_param_value("text"), "text/plain");
        });
        server_->Get("/peer", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content(req.remote_addr, "text/plain");
        });
        server_->Get("/big", [](const httplib::Request &, httplib::Response &res) {
            std::string body;
            for (int i = 0; body.size() < kBig; ++i) body += std::to_string(i) + ",";
            res.set_content(body, "text/plain");
        });
        server_->Get("/huge", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(std::string(kHuge, 'h'), "text/plain");
        });
        server_->Get("/blocked", [this](const httplib::Request &, httplib::Response &res) {
            std::unique_lock<std::mutex> lock(mutex_);
            blocked_ = true;
            changed_.notify_all();
            changed_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
            res.set_content("released", "text/plain");
        });
        server_->Post("/echo", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content(req.body, "text/plain");
        });
        // The score server answers everything before the library's routing.
        server_->set_pre_routing_handler([](const httplib::Request &req, httplib::Response &res) {
            if (req.path != "/early") return httplib::Server::HandlerResponse::Unhandled;
            res.set_content(req.method + ":" + req.body, "text/plain");
            return httplib::Server::HandlerResponse::Handled;
        });
        server_->SetRefusalLogger(
            [this](std::string_view address, std::string_view method, std::string_view path, int status, size_t) {
                std::lock_guard<std::mutex> lock(mutex_);
                refusals_ += std::string(address) + " " + std::string(method) + " " + std::string(path) + " " +
                             std::to_string(status) + "\n";
            });
        std::string error;
        port_ = server_->Bind("127.0.0.1", 0, error);
        ASSERT_GT(port_, 0) << error;
        thread_ = std::thread([this] { server_->Run(); });
    }
    void TearDown() override {
        Release();
        if (server_) server_->Stop();
        if (thread_.joinable()) thread_.join();
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    std::string Refusals() {
        std::lock_guard<std::mutex> lock(mutex_);
        return refusals_;
    }

    static constexpr size_t kBig = 4 << 20;    // more than loopback takes in one go
    static constexpr size_t kHuge = 64 << 20;  // more than it holds at all
    std::unique_ptr<scores::HttpServer> server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool blocked_ = false, released_ = false;
    std::string refusals_;
};

TEST_F(ConnectionTest, AnswersManyRequestsOnOneConnectionInOrder) {
    Start();
    Client client(port_);
    ASSERT_TRUE(client.connected());
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(client.Send(Request("/echo?text=n" + std::to_string(i))));
        const auto reply = client.Next();
        ASSERT_EQ(reply.status, 200) << i;
        EXPECT_EQ(reply.body, std::string("n") + std::to_string(i));  // not "n" + ...: g++ 12's -Wrestrict
        EXPECT_EQ(reply.head.find("Connection: close"), std::string::npos);
    }
    // Several requests in one packet: answered one after the other.
    ASSERT_TRUE(client.Send(Request("/echo?text=a") + Request("/peer") + Request("/echo?text=c")));
    EXPECT_EQ(client.Next().body, "a");
    EXPECT_EQ(client.Next().body, "127.0.0.1") << "the client's address, on a later request of the connection too";
    EXPECT_EQ(client.Next().body, "c");
}

TEST_F(ConnectionTest, ReadsRequestsThatArriveInPieces) {
    Start();
    Client client(port_);
    const std::string request = Request("/echo?text=trickled", "X-Filler: " + std::string(6000, 'x') + "\r\n");
    // One byte at a time for the request line, then pieces.
    size_t at = 0;
    for (; at < 40; ++at) {
        ASSERT_TRUE(client.Send(request.substr(at, 1)));
        usleep(1000);
    }
    for (; at < request.size(); at += 1500) {
        ASSERT_TRUE(client.Send(request.substr(at, 1500)));
        usleep(1000);
    }
    const auto reply = client.Next();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "trickled");
}

TEST_F(ConnectionTest, SendsLargeRepliesWhole) {
    Start();
    Client client(port_);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(client.Send(Request("/big")));
        const auto reply = client.Next();
        ASSERT_EQ(reply.status, 200);
        ASSERT_GE(reply.body.size(), kBig);
        EXPECT_EQ(reply.body.substr(0, 8), "0,1,2,3,");
        EXPECT_EQ(reply.body.back(), ',');
    }
}

// A client that asks before sending its body must get the interim answer
// while the server waits for that body, and only once.
TEST_F(ConnectionTest, SendsContinueOnceBeforeWaitingForTheBody) {
    Start();
    Client client(port_);
    ASSERT_TRUE(client.Send("POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n"
                            "Content-Length: 5\r\nExpect: 100-continue\r\n\r\n"));
    ASSERT_TRUE(client.ReadUntil("HTTP/1.1 100 Continue\r\n\r\n"));
    ASSERT_TRUE(client.Send("hello"));
    ASSERT_TRUE(client.ReadUntil("hello"));
    ASSERT_TRUE(client.Send(Request("/echo?text=next", "Connection: close\r\n")));
    ASSERT_TRUE(client.ReadUntil("next"));
    EXPECT_TRUE(client.Closed());
    EXPECT_EQ(client.Received().find("100 Continue", client.Received().find("100 Continue") + 1), std::string::npos);
}

// The routes see the body whether the library's routing or the handler
// before it answers.
TEST_F(ConnectionTest, HandsTheBodyToTheRoutes) {
    Start();
    Client client(port_);
    ASSERT_TRUE(client.Send("POST /early HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 4\r\n\r\nbody" +
                            Request("/early") +
                            "POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\n\r\nxyz"));
    EXPECT_EQ(client.Next().body, "POST:body");
    EXPECT_EQ(client.Next().body, "GET:");
    EXPECT_EQ(client.Next().body, "xyz");
}

TEST_F(ConnectionTest, ClosesWhenAskedAndAfterTheKeepAliveLimit) {
    auto settings = Settings();
    settings.keepAliveRequests = 3;
    Start(settings);
    {
        Client client(port_);
        ASSERT_TRUE(client.Send(Request("/echo?text=x", "Connection: close\r\n")));
        EXPECT_EQ(client.Next().body, "x");
        EXPECT_TRUE(client.Closed());
    }
    {
        Client client(port_);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(client.Send(Request("/echo?text=y")));
            const auto reply = client.Next();
            EXPECT_EQ(reply.body, "y");
            EXPECT_EQ(reply.head.find("Connection: close") != std::string::npos, i == 2) << i;
        }
        EXPECT_TRUE(client.Closed());
    }
}

// Past the idle wait between requests the connection is closed without a
// word; a client that does not take its reply within the write deadline is
// cut off rather than hold the reply in memory.
TEST_F(ConnectionTest, ClosesIdleConnectionsAndRepliesNobodyReads) {
    auto settings = Settings();
    settings.headTimeoutMs = 60'000;
    settings.keepAliveTimeoutMs = 1000;
    settings.writeTimeoutMs = 1000;
    Start(settings);
    {
        Client idle(port_);
        ASSERT_TRUE(idle.Send(Request("/echo?text=once")));
        EXPECT_EQ(idle.Next().body, "once");
        EXPECT_TRUE(idle.Closed());
        EXPECT_TRUE(idle.Received().empty());
    }
    {
        // More than the kernel buffers on both sides take.
        Client deaf(port_);
        ASSERT_TRUE(deaf.Send(Request("/huge")));
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        EXPECT_TRUE(deaf.Closed());
        EXPECT_LT(deaf.Received().size(), kHuge) << "the reply was cut off";
    }
    EXPECT_EQ(Refusals(), "") << "neither is a refused request";
}

// A client that sends its request and ends its side at once (in the same
// packets) still gets its reply, and the server closes then rather than wait
// out the keep-alive minute.
TEST_F(ConnectionTest, AnswersAClientThatEndsItsSideAfterItsRequest) {
    Start();
    Client client(port_);
    ASSERT_TRUE(client.Send(Request("/echo?text=last")));
    client.EndSending();
    EXPECT_EQ(client.Next().body, "last");
    EXPECT_TRUE(client.Closed());
}

TEST_F(ConnectionTest, DropsClientsThatStallOrLeaveMidRequest) {
    Start();
    {
        // Half a head, then nothing: refused at the head deadline.
        Client stalled(port_);
        ASSERT_TRUE(stalled.Send("GET /echo?text=half HTTP/1.1\r\nHost: 1"));
        const auto reply = stalled.Next();
        EXPECT_EQ(reply.status, 408);
        EXPECT_NE(reply.head.find("Connection: close"), std::string::npos);
        EXPECT_TRUE(stalled.Closed());
    }
    {
        // A head, then half its body.
        Client stalled(port_);
        ASSERT_TRUE(stalled.Send("POST /echo HTTP/1.1\r\nContent-Length: 10\r\n\r\nhalf"));
        EXPECT_EQ(stalled.Next().status, 408);
        EXPECT_TRUE(stalled.Closed());
    }
    {
        Client leaving(port_);
        ASSERT_TRUE(leaving.Send("GET /echo?text=gone HTTP/1.1\r\n"));
    }
    // The server goes on serving.
    Client client(port_);
    ASSERT_TRUE(client.Send(Request("/echo?text=still")));
    EXPECT_EQ(client.Next().body, "still");
    const std::string log = Refusals();
    EXPECT_NE(log.find("127.0.0.1 GET /echo 408\n"), std::string::npos) << log;
    EXPECT_NE(log.find("127.0.0.1 POST /echo 408\n"), std::string::npos) << log;
    EXPECT_NE(log.find("127.0.0.1 GET /echo 499\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("text="), std::string::npos) << "never the query";
}

// A handler that does not return holds its worker only: other connections
// are read, answered and refused meanwhile.
TEST_F(ConnectionTest, ABlockedHandlerHoldsNoOtherConnection) {
    Start();
    Client blocked(port_);
    ASSERT_TRUE(blocked.Send(Request("/blocked")));
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ASSERT_TRUE(changed_.wait_for(lock, std::chrono::seconds(10), [this] { return blocked_; }));
    }
    Client other(port_);
    ASSERT_TRUE(other.Send(Request("/echo?text=meanwhile")));
    EXPECT_EQ(other.Next().body, "meanwhile");
    Client refused(port_);
    ASSERT_TRUE(refused.Send("GET /" + std::string(9000, 'x') + " HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(refused.Next().status, 414);
    Release();
    EXPECT_EQ(blocked.Next().body, "released");
}

// Many clients at once, each on its own connection, some sending a request
// before the last one is answered (bytes that arrive while a worker has the
// connection): every reply is the one asked for, in order.
TEST_F(ConnectionTest, ManyClientsAtOnceGetTheirOwnReplies) {
    Start();
    constexpr int kClients = 8, kRounds = 150;
    std::atomic<int> wrong{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            Client client(port_);
            for (int i = 0; i < kRounds; ++i) {
                const std::string a = std::to_string(c) + "-" + std::to_string(i);
                if (i % 3 == 0) {
                    // Two at once: the second arrives while the first is answered.
                    if (!client.Send(Request("/echo?text=" + a)) || !client.Send(Request("/echo?text=" + a + "b")) ||
                        client.Next().body != a || client.Next().body != a + "b")
                        ++wrong;
                } else if (!client.Send(Request("/echo?text=" + a)) || client.Next().body != a) {
                    ++wrong;
                }
            }
        });
    }
    for (auto &t : clients) t.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(ConnectionTest, StopsWhileClientsHoldIdleConnections) {
    Start();
    std::vector<std::unique_ptr<Client>> idle;
    for (int i = 0; i < 4; ++i) {
        idle.push_back(std::make_unique<Client>(port_));
        ASSERT_TRUE(idle.back()->Send(Request("/echo?text=z")));
        EXPECT_EQ(idle.back()->Next().body, "z");
    }
    // The keep-alive wait is a minute; the stop does not wait it out.
    server_->Stop();
    for (auto &client : idle) EXPECT_TRUE(client->Closed());
    thread_.join();
}

}  // namespace
