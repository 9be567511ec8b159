// The server's own connection loop under cpp-httplib, in this process on
// loopback with a few plain handlers: keep-alive, several requests in one
// packet, requests that trickle in, the interim "100 Continue", replies
// larger than what is gathered before sending, the client's address on every
// request, the keep-alive limit and "Connection: close", a client that goes
// quiet or leaves mid-request, and a stop while clients hold idle
// connections.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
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
    void SetUp() override {
        server_.Get("/echo", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content(req.get_param_value("text"), "text/plain");
        });
        server_.Get("/peer", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content(req.remote_addr, "text/plain");
        });
        server_.Get("/big", [](const httplib::Request &, httplib::Response &res) {
            std::string body;
            for (int i = 0; body.size() < 3 * scores::Connection::kMaxGathered; ++i) body += std::to_string(i) + ",";
            res.set_content(body, "text/plain");
        });
        server_.Post("/echo", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content(req.body, "text/plain");
        });
        server_.set_read_timeout(1, 0);
        server_.set_keep_alive_max_count(1000);
        server_.set_keep_alive_timeout(60);
    }
    void Start() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    void TearDown() override {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    scores::HttpServer server_;
    std::thread thread_;
    int port_ = 0;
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
    // One byte at a time for the request line, then pieces that straddle
    // the connection's read buffer.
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
        ASSERT_GE(reply.body.size(), 3 * scores::Connection::kMaxGathered);
        EXPECT_EQ(reply.body.substr(0, 8), "0,1,2,3,");
        const std::string tail = reply.body.substr(reply.body.size() - 16);
        EXPECT_EQ(tail.back(), ',');
    }
}

// A client that asks before sending its body must get the interim answer
// while the server waits for that body: it is not held back with the rest.
TEST_F(ConnectionTest, SendsContinueBeforeWaitingForTheBody) {
    Start();
    Client client(port_);
    ASSERT_TRUE(client.Send("POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n"
                            "Content-Length: 5\r\nExpect: 100-continue\r\n\r\n"));
    ASSERT_TRUE(client.ReadUntil("HTTP/1.1 100 Continue\r\n\r\n"));
    ASSERT_TRUE(client.Send("hello"));
    ASSERT_TRUE(client.ReadUntil("hello"));
}

TEST_F(ConnectionTest, ClosesWhenAskedAndAfterTheKeepAliveLimit) {
    server_.set_keep_alive_max_count(3);
    Start();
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

TEST_F(ConnectionTest, DropsClientsThatStallOrLeaveMidRequest) {
    Start();
    {
        // Half a request, then nothing: dropped after the read timeout.
        Client stalled(port_);
        ASSERT_TRUE(stalled.Send("GET /echo?text=half HTTP/1.1\r\nHost: 1"));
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
}

TEST_F(ConnectionTest, StopsWhileClientsHoldIdleConnections) {
    Start();
    std::vector<std::unique_ptr<Client>> idle;
    for (int i = 0; i < 4; ++i) {
        idle.push_back(std::make_unique<Client>(port_));
        ASSERT_TRUE(idle.back()->Send(Request("/echo?text=z")));
        EXPECT_EQ(idle.back()->Next().body, "z");
    }
    // The keep-alive wait is a minute; the stop does not wait it out: the
    // idle clients see their connections closed long before.
    server_.stop();
    for (auto &client : idle) EXPECT_TRUE(client->Closed());
    thread_.join();
}

}  // namespace
