// How the server holds its client connections. One thread waits on every
// connection at once with epoll and does nothing but read and write them:
// an idle or slow client costs a file descriptor and a few hundred bytes,
// never a thread. The loop frames each request itself (server/
// request_reader.h), with a deadline for the whole head and for the body and
// every size limit checked as bytes arrive; only a whole request goes to the
// pool of worker threads, where cpp-httplib reads it from memory, runs the
// routes and writes its reply into memory. A slow store therefore holds a
// worker, never the reading or writing of other connections. The worker
// sends the reply itself when the socket takes it whole, and then, if
// nothing more waits on the connection, hands it straight back to waiting
// for its next request; anything else (a reply to finish, pipelined bytes,
// a close) goes back through the loop.
//
// Refusals the loop makes itself (408, 411, 413, 414, 431, and 503 when the
// connection limits are reached) and clients leaving mid-request (logged as
// 499) go to the refusal log; requests that reach the routes go to the
// library's logger as before. A connection whose stream is in doubt after a
// refusal, or that reached its request limit, is closed gracefully: the
// reply goes out, the server ends its side and reads (and drops) what the
// client still sends for a short while, so the client's own close never
// resets replies it has not read yet.
#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/request_reader.h"

namespace scores {

struct ConnectionSettings {
    RequestLimits request;
    int headTimeoutMs = 10'000;      // the whole head, from its first byte (or the connection's start)
    int bodyTimeoutMs = 10'000;      // the whole body, from the end of the head
    int keepAliveTimeoutMs = 5'000;  // idle between two requests
    int writeTimeoutMs = 10'000;     // a whole reply, from its first byte sent
    std::size_t keepAliveRequests = 1000;
    std::size_t maxConnections = 10'000;
    std::size_t connectionsPerAddress = 64;  // 0: no limit
    int workers = 16;
};

// Lines the loop logs itself: address, method, path ("-" where not known),
// status, reply size.
using RefusalLogger =
    std::function<void(std::string_view address, std::string_view method, std::string_view path, int status,
                       std::size_t bytes)>;

// cpp-httplib's server with the connection loop above. Handlers, the
// pre-routing handler, the logger and the exception handler are set on it as
// on any httplib::Server; its own listen functions are not used.
class HttpServer final : public httplib::Server {
public:
    explicit HttpServer(const ConnectionSettings &settings);
    ~HttpServer() override;
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    void SetRefusalLogger(RefusalLogger logger) { refusalLog_ = std::move(logger); }
    // Listens on `host`:`port` (port 0: a free one) with the system's
    // largest listen queue; the port, or 0 with `error` set.
    int Bind(const std::string &host, int port, std::string &error);
    // Serves until Stop; requests being answered are finished first.
    void Run();
    // From any thread or a signal watcher.
    void Stop();

    // How many connections are open now (for tests and the operator).
    std::size_t OpenConnections() const { return open_.load(std::memory_order_relaxed); }

    // Largest single read from a socket.
    static constexpr std::size_t kReadChunk = 16 << 10;
    // How long a closing connection's late bytes are read and dropped, and
    // how many at most, before it is closed anyway.
    static constexpr int kLingerMs = 2'000;
    static constexpr std::size_t kLingerBytes = 1 << 20;

private:
    struct Connection;
    struct Job {
        Connection *connection;
        std::string request;
        std::size_t headSize;
        bool last;  // the connection closes after this reply
    };
    struct Done {
        Connection *connection;
        std::string reply;
        std::size_t sent;
        bool close;
    };

    void Accept(std::int64_t now);
    void Advance(Connection &c, std::int64_t now);
    bool ReadMore(Connection &c, std::int64_t now);
    void Dispatch(Connection &c, std::int64_t now);
    void Refuse(Connection &c, int status, std::int64_t now);
    void StartWriting(Connection &c, std::string reply, std::size_t sent, bool close, std::int64_t now);
    void Linger(Connection &c, std::int64_t now);
    void Close(Connection &c);
    void Sweep(std::int64_t now);
    void Completed(std::int64_t now);
    void Work();
    // True when the connection went straight back to waiting for a request.
    bool Answer(Job &job, Done &done);
    void LogRefusal(const Connection &c, int status, std::size_t bytes) const;
    bool WarmUp();

    ConnectionSettings settings_;
    RefusalLogger refusalLog_;
    int listen_ = -1, epoll_ = -1, wake_ = -1;
    bool listening_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> open_{0};
    std::vector<std::unique_ptr<Connection>> connections_;  // by descriptor
    std::unordered_map<std::string, std::size_t> perAddress_;
    std::size_t closedSinceTrim_ = 0;

    std::mutex jobsMutex_;
    std::condition_variable jobsReady_;
    std::deque<Job> jobs_;
    bool workersStop_ = false;
    std::mutex doneMutex_;
    std::vector<Done> done_;
    std::vector<std::thread> workers_;
};

}  // namespace scores
