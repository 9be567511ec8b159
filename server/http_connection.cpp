#include "server/http_connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <pthread.h>
#include <malloc.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>

#include "server/metrics.h"

namespace scores {
namespace {

constexpr int kSweepMs = 100;              // how often deadlines are looked at
constexpr std::size_t kTrimAfter = 256;    // closed connections before memory is handed back
constexpr std::size_t kKeptBuffer = 4096;  // larger idle buffers are given back
constexpr std::int64_t kNever = INT64_MAX;

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const char *Reason(int status) {
    switch (status) {
    case 400: return "Bad Request";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

std::string RefusalText(int status) {
    switch (status) {
    case 408: return "Request took too long\n";
    case 411: return "Length required\n";
    case 413: return "Request body too large\n";
    case 414: return "Request line too long\n";
    case 431: return "Request head too large\n";
    case 503: return "Too many connections\n";
    default: return "Bad request\n";
    }
}

// A whole reply that ends the connection.
std::string ClosingReply(int status) {
    const std::string text = RefusalText(status);
    std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) +
                        "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                        std::to_string(text.size()) + "\r\nConnection: close\r\n";
    if (status == 503) reply += "Retry-After: 5\r\n";
    return reply + "\r\n" + text;
}

// A reply whose status says the request was not read as sent: what follows
// it on the connection cannot be trusted to start a request.
bool StreamInDoubt(const std::string &reply) {
    if (reply.size() < 12 || reply.compare(0, 5, "HTTP/") != 0) return true;
    const int status = std::atoi(reply.c_str() + 9);
    return status == 400 || status == 408 || status == 411 || status == 413 || status == 414 || status == 431;
}

void Numeric(const sockaddr *addr, socklen_t length, std::string &ip, int &port) {
    char host[NI_MAXHOST] = "";
    char serv[NI_MAXSERV] = "";
    if (getnameinfo(addr, length, host, sizeof host, serv, sizeof serv, NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
        ip.assign(1, '-');  // not a literal: g++ 12 reports a false -Wrestrict overlap for it
        port = 0;
        return;
    }
    ip = host;
    // An IPv4 client on a dual-stack socket is the same client as over IPv4.
    if (ip.rfind("::ffff:", 0) == 0 && ip.find('.') != std::string::npos) ip.erase(0, 7);
    port = std::atoi(serv);
}

int ListenQueue() {
    std::ifstream in("/proc/sys/net/core/somaxconn");
    int n = 0;
    if (in >> n && n > 0) return n;
    return SOMAXCONN;
}

// A request answered from memory: the loop has read it whole already, and
// the reply is gathered to be sent by the loop (or at once by the worker).
class MemoryStream final : public httplib::Stream {
public:
    // `localIp` and `localPort` (-1 until known) are the connection's, kept
    // from one request to the next.
    MemoryStream(std::string_view in, const std::string &ip, int port, int fd, std::string &localIp, int &localPort)
        : in_(in), ip_(ip), port_(port), fd_(fd), localIp_(localIp), localPort_(localPort) {}

    bool is_readable() const override { return true; }
    bool is_writable() const override { return true; }
    ssize_t read(char *ptr, std::size_t size) override {
        const std::size_t n = std::min(size, in_.size() - at_);
        std::memcpy(ptr, in_.data() + at_, n);
        at_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char *ptr, std::size_t size) override {
        // The loop has sent the interim "100 Continue" while it waited for
        // the body; the library's own would be a second one.
        if (out.empty() && std::string_view(ptr, size).rfind("HTTP/1.1 100 ", 0) == 0)
            return static_cast<ssize_t>(size);
        out.append(ptr, size);
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string &ip, int &port) const override {
        ip = ip_;
        port = port_;
    }
    void get_local_ip_and_port(std::string &ip, int &port) const override {
        // Asked on every request; looked up on a connection's first.
        if (localPort_ < 0) {
            sockaddr_storage addr{};
            socklen_t length = sizeof addr;
            localPort_ = 0;
            if (getsockname(fd_, reinterpret_cast<sockaddr *>(&addr), &length) == 0)
                Numeric(reinterpret_cast<sockaddr *>(&addr), length, localIp_, localPort_);
        }
        ip = localIp_;
        port = localPort_;
    }
    int socket() const override { return fd_; }

    std::string out;

private:
    std::string_view in_;
    std::size_t at_ = 0;
    const std::string &ip_;
    int port_, fd_;
    std::string &localIp_;
    int &localPort_;
};

}  // namespace

struct HttpServer::Connection {
    Connection(int descriptor, std::string ip, int p, const RequestLimits &limits)
        : fd(descriptor), address(std::move(ip)), port(p), reader(limits) {}

    // Busy: a worker has the connection and the loop leaves it alone; an
    // event for it meanwhile turns it BusyWoken, which tells the worker to
    // hand it back through the loop rather than straight to Idle.
    enum class Phase { Idle, Reading, Busy, BusyWoken, Writing, Lingering };

    const int fd;
    const std::string address;
    const int port;
    std::atomic<Phase> phase{Phase::Idle};
    std::string in;  // read and not yet handed on: this request, maybe later ones
    RequestReader reader;
    std::string out;
    std::size_t sent = 0;
    std::atomic<std::int64_t> deadline{kNever};
    std::size_t requests = 0, drained = 0;
    bool readable = true, writable = true;  // until a call says otherwise (edge-triggered)
    bool hungUp = false;      // the client ended its side (or the connection broke)
    std::uint32_t missed = 0;  // events that came while a worker had it (the loop's alone)
    std::string localIp;       // the workers' alone
    int localPort = -1;
    bool closeAfter = false, bodyTimed = false, continued = false;
};

HttpServer::HttpServer(const ConnectionSettings &settings) : settings_(settings) {
    set_payload_max_length(settings_.request.maxBody);
    set_keep_alive_max_count(settings_.keepAliveRequests);
    set_keep_alive_timeout(std::max(1, settings_.keepAliveTimeoutMs / 1000));
    // Once per process, before any worker exists.
    [[maybe_unused]] static const bool warm = WarmUp();
}

// Debian builds cpp-httplib as a shared library, and its request parsing
// keeps function-local statics (the set of known methods, the patterns of a
// Range header) that the first request to reach them builds. Whichever
// worker gets there first builds them while others may already be parsing;
// C++ makes that safe, but the check that skips the building is an inline
// atomic load inside the library, which ThreadSanitizer cannot see, so it
// reports the first reads on other workers as races with the building.
// One request parsed here, before the workers start (and before any
// handler or logger is set, so it reaches no route and no log), builds
// them all on one thread, and starting the workers orders it before every
// later read.
bool HttpServer::WarmUp() {
    static constexpr std::string_view kRequest = "GET / HTTP/1.1\r\nHost: -\r\nRange: bytes=0-0, 1-1\r\n\r\n";
    const std::string peer(1, '-');
    std::string localIp;
    int localPort = 0;
    MemoryStream stream(kRequest, peer, 0, -1, localIp, localPort);
    bool closed = false;
    process_request(stream, true, closed, nullptr);
    return true;
}

HttpServer::~HttpServer() {
    for (auto &c : connections_) {
        if (c) ::close(c->fd);
    }
    svr_sock_ = INVALID_SOCKET;  // ours to close, not the library's
    if (listen_ >= 0) ::close(listen_);
    if (epoll_ >= 0) ::close(epoll_);
    if (wake_ >= 0) ::close(wake_);
}

int HttpServer::Bind(const std::string &host, int port, std::string &error) {
    // Every connection is a descriptor: take all the process may have, and
    // keep the connection limit inside it.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        if (files.rlim_cur < files.rlim_max) {
            files.rlim_cur = files.rlim_max;
            setrlimit(RLIMIT_NOFILE, &files);
            getrlimit(RLIMIT_NOFILE, &files);
        }
        constexpr rlim_t kSpare = 64;  // the store, the log, the loop's own
        if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur > kSpare &&
            settings_.maxConnections > files.rlim_cur - kSpare)
            settings_.maxConnections = files.rlim_cur - kSpare;
    }

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
        error = "cannot resolve " + host;
        return 0;
    }
    for (addrinfo *a = found; a && listen_ < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        const int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, ListenQueue()) == 0) {
            listen_ = fd;
            // The library writes a reply from a content provider only while
            // it believes its own listening socket is open; this one is it.
            svr_sock_ = fd;
        } else {
            ::close(fd);
        }
    }
    freeaddrinfo(found);
    if (listen_ < 0) {
        error = "cannot listen on " + host + ":" + std::to_string(port) + " (" + std::strerror(errno) + ")";
        return 0;
    }
    sockaddr_storage addr{};
    socklen_t length = sizeof addr;
    getsockname(listen_, reinterpret_cast<sockaddr *>(&addr), &length);
    std::string ip;
    int bound = 0;
    Numeric(reinterpret_cast<sockaddr *>(&addr), length, ip, bound);

    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (epoll_ < 0 || wake_ < 0) {
        error = std::string("cannot set up the connection loop: ") + std::strerror(errno);
        return 0;
    }
    epoll_event listenEvent{EPOLLIN, {}};
    listenEvent.data.fd = listen_;
    epoll_event wakeEvent{EPOLLIN, {}};
    wakeEvent.data.fd = wake_;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, listen_, &listenEvent);
    epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &wakeEvent);
    listening_ = true;
    return bound;
}

void HttpServer::Stop() {
    stopping_.store(true);
    const std::uint64_t one = 1;
    if (wake_ >= 0) [[maybe_unused]]
        ssize_t n = ::write(wake_, &one, sizeof one);
}

void HttpServer::Run() {
    if (epoll_ < 0) return;
    for (int i = 0; i < std::max(1, settings_.workers); ++i) workers_.emplace_back([this] { Work(); });

    constexpr int kBatch = 256;
    epoll_event events[kBatch];
    std::int64_t now = NowMs(), nextSweep = now + kSweepMs;
    while (!stopping_.load()) {
        const int n = epoll_wait(epoll_, events, kBatch, static_cast<int>(std::max<std::int64_t>(0, nextSweep - now)));
        now = NowMs();
        for (int i = 0; i < n; ++i) {
            const int fd = events[i].data.fd;
            const std::uint32_t what = events[i].events;
            if (fd == listen_) {
                Accept(now);
            } else if (fd == wake_) {
                std::uint64_t count = 0;
                [[maybe_unused]] ssize_t r = ::read(wake_, &count, sizeof count);
                Completed(now);
            } else if (fd >= 0 && static_cast<std::size_t>(fd) < connections_.size() && connections_[fd]) {
                Connection &c = *connections_[fd];
                Connection::Phase phase = c.phase.load(std::memory_order_acquire);
                if (phase == Connection::Phase::Busy || phase == Connection::Phase::BusyWoken) {
                    // Whichever comes first: the worker handing it straight
                    // back to Idle (then the event is handled here as usual),
                    // or this mark, which makes it come back through the loop.
                    if (phase == Connection::Phase::BusyWoken ||
                        c.phase.compare_exchange_strong(phase, Connection::Phase::BusyWoken,
                                                        std::memory_order_acq_rel)) {
                        c.missed |= what;
                        continue;
                    }
                }
                if (what & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) c.readable = true;
                if (what & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) c.hungUp = true;
                if (what & (EPOLLOUT | EPOLLHUP | EPOLLERR)) c.writable = true;
                Advance(c, now);
            }
        }
        if (now >= nextSweep) {
            Sweep(now);
            nextSweep = now + kSweepMs;
        }
    }

    // Stopping: no new connections or requests; what the workers hold is
    // finished, and its replies get one try at going out.
    svr_sock_ = INVALID_SOCKET;
    ::close(listen_);
    listen_ = -1;
    {
        std::lock_guard<std::mutex> lock(jobsMutex_);
        jobs_.clear();
        workersStop_ = true;
    }
    jobsReady_.notify_all();
    for (auto &w : workers_) w.join();
    workers_.clear();
    for (Done &d : done_) {
        if (d.sent < d.reply.size())
            [[maybe_unused]] ssize_t r = ::send(d.connection->fd, d.reply.data() + d.sent, d.reply.size() - d.sent,
                                                MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    done_.clear();
    for (auto &c : connections_) {
        if (c) Close(*c);
    }
}

void HttpServer::Accept(std::int64_t now) {
    for (int i = 0; i < 256; ++i) {
        sockaddr_storage addr{};
        socklen_t length = sizeof addr;
        const int fd = accept4(listen_, reinterpret_cast<sockaddr *>(&addr), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors: stop taking connections until the next
                // sweep rather than be woken for them in a tight loop.
                epoll_ctl(epoll_, EPOLL_CTL_DEL, listen_, nullptr);
                listening_ = false;
            }
            return;
        }
        std::string ip;
        int port = 0;
        Numeric(reinterpret_cast<sockaddr *>(&addr), length, ip, port);
        std::size_t &fromThere = perAddress_[ip];
        if (open_.load(std::memory_order_relaxed) >= settings_.maxConnections ||
            (settings_.connectionsPerAddress > 0 && fromThere >= settings_.connectionsPerAddress)) {
            if (fromThere == 0) perAddress_.erase(ip);
            static const std::string busy = ClosingReply(503);
            [[maybe_unused]] ssize_t r = ::send(fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            // A request that came with the connection is read and dropped,
            // so the close does not reset the reply; later bytes may.
            ::shutdown(fd, SHUT_WR);
            char sink[4096];
            r = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
            ::close(fd);
            if (refusalLog_) refusalLog_(ip, "-", "-", 503, RefusalText(503).size());
            continue;
        }
        ++fromThere;
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (static_cast<std::size_t>(fd) >= connections_.size()) connections_.resize(static_cast<std::size_t>(fd) + 64);
        connections_[fd] = std::make_unique<Connection>(fd, std::move(ip), port, settings_.request);
        Connection &c = *connections_[fd];
        c.deadline = now + settings_.headTimeoutMs;
        open_.fetch_add(1, std::memory_order_relaxed);
        CountConnectionOpened();
        epoll_event event{EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET, {}};
        event.data.fd = fd;
        if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) Close(c);
    }
}

void HttpServer::Advance(Connection &c, std::int64_t now) {
    while (true) {
        switch (c.phase.load(std::memory_order_acquire)) {
        case Connection::Phase::Busy:
        case Connection::Phase::BusyWoken:
            return;

        case Connection::Phase::Writing:
            while (c.sent < c.out.size()) {
                if (!c.writable) return;
                const ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0) {
                    c.sent += static_cast<std::size_t>(n);
                } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    c.writable = false;
                } else if (!(n < 0 && errno == EINTR)) {
                    return Close(c);  // the client left: nothing more to say to it
                }
            }
            if (c.out.capacity() > kKeptBuffer) std::string().swap(c.out);
            c.out.clear();
            c.sent = 0;
            if (c.closeAfter) return Linger(c, now);
            c.phase = Connection::Phase::Idle;
            c.deadline = now + settings_.keepAliveTimeoutMs;
            break;

        case Connection::Phase::Idle:
        case Connection::Phase::Reading:
            if (!c.in.empty()) {
                const RequestReader::Status status = c.reader.Scan(c.in);
                if (status == RequestReader::Status::Ready) return Dispatch(c, now);
                if (status == RequestReader::Status::Refused) {
                    Refuse(c, c.reader.Refusal(), now);
                    break;
                }
                if (c.phase == Connection::Phase::Idle) {
                    // The first request's head is timed from the connection's
                    // start; a later one's from its first byte.
                    if (c.requests > 0) c.deadline = now + settings_.headTimeoutMs;
                    c.phase = Connection::Phase::Reading;
                }
                if (c.reader.HeadDone() && !c.bodyTimed) {
                    c.bodyTimed = true;
                    c.deadline = now + settings_.bodyTimeoutMs;
                    if (c.reader.ExpectsContinue() && !c.continued) {
                        c.continued = true;
                        static constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
                        [[maybe_unused]] ssize_t r =
                            ::send(c.fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                    }
                }
            }
            if (!ReadMore(c, now)) return;
            break;

        case Connection::Phase::Lingering: {
            char sink[kReadChunk];
            while (c.readable) {
                const ssize_t n = ::recv(c.fd, sink, sizeof sink, 0);
                if (n > 0) {
                    c.drained += static_cast<std::size_t>(n);
                    if (c.drained > kLingerBytes) return Close(c);
                } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    c.readable = false;
                } else if (!(n < 0 && errno == EINTR)) {
                    return Close(c);  // the client closed too (or is gone)
                }
            }
            return;
        }
        }
    }
}

// False when there is nothing to read now, or the connection ended.
bool HttpServer::ReadMore(Connection &c, std::int64_t now) {
    if (!c.readable) return false;
    // Never more than the request can still use: an overlong head is refused
    // at its limit, and a body is read to its end and not past it.
    char chunk[kReadChunk];
    const std::size_t want = std::min(sizeof chunk, c.reader.Wanted(c.in.size()));
    const ssize_t n = ::recv(c.fd, chunk, want, 0);
    if (n > 0) {
        c.in.append(chunk, static_cast<std::size_t>(n));
        // A short read emptied the socket: the next bytes come with an event
        // of their own, so no call is spent to hear that nothing is there.
        // Unless the client has ended its side, which is told only once.
        if (static_cast<std::size_t>(n) < want && !c.hungUp) c.readable = false;
        return true;
    }
    if (n < 0 && errno == EINTR) return true;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        c.readable = false;
        return false;
    }
    // The client ended its side or the connection broke: a request it had
    // begun is logged as given up.
    (void)now;
    if (!c.in.empty()) LogRefusal(c, 499, 0);
    Close(c);
    return false;
}

void HttpServer::Dispatch(Connection &c, std::int64_t now) {
    (void)now;
    const std::size_t size = c.reader.Size();
    Job job{&c, c.in.substr(0, size), c.reader.HeadSize(), ++c.requests >= settings_.keepAliveRequests};
    c.in.erase(0, size);
    if (c.in.empty() && c.in.capacity() > kKeptBuffer) std::string().swap(c.in);
    c.reader.Reset();
    c.bodyTimed = c.continued = false;
    c.phase = Connection::Phase::Busy;
    c.deadline = kNever;  // the server's own time, not the client's
    {
        std::lock_guard<std::mutex> lock(jobsMutex_);
        jobs_.push_back(std::move(job));
    }
    jobsReady_.notify_one();
}

void HttpServer::Refuse(Connection &c, int status, std::int64_t now) {
    std::string reply = ClosingReply(status);
    LogRefusal(c, status, RefusalText(status).size());
    std::string().swap(c.in);
    c.reader.Reset();
    StartWriting(c, std::move(reply), 0, true, now);
}

void HttpServer::StartWriting(Connection &c, std::string reply, std::size_t sent, bool close, std::int64_t now) {
    c.out = std::move(reply);
    c.sent = sent;
    c.closeAfter = close;
    c.phase = Connection::Phase::Writing;
    c.deadline = now + settings_.writeTimeoutMs;
}

void HttpServer::Linger(Connection &c, std::int64_t now) {
    // Ending our side first lets the client read every reply before it
    // closes; what it still sends is read and dropped until then.
    ::shutdown(c.fd, SHUT_WR);
    std::string().swap(c.in);
    std::string().swap(c.out);
    c.phase = Connection::Phase::Lingering;
    c.deadline = now + kLingerMs;
    Advance(c, now);
}

void HttpServer::Close(Connection &c) {
    const int fd = c.fd;
    auto at = perAddress_.find(c.address);
    if (at != perAddress_.end() && --at->second == 0) perAddress_.erase(at);
    ::close(fd);
    open_.fetch_sub(1, std::memory_order_relaxed);
    CountConnectionClosed();
    ++closedSinceTrim_;
    connections_[fd].reset();
}

void HttpServer::Sweep(std::int64_t now) {
    for (auto &slot : connections_) {
        if (!slot) continue;
        Connection &c = *slot;
        const Connection::Phase phase = c.phase.load(std::memory_order_acquire);
        if (phase == Connection::Phase::Busy || phase == Connection::Phase::BusyWoken || c.deadline.load() > now)
            continue;
        if (phase == Connection::Phase::Reading) {
            Refuse(c, 408, now);
            Advance(c, now);
        } else {
            // Idle past the keep-alive wait, a reply the client would not
            // take in time, or a closing client that keeps sending.
            Close(c);
        }
    }
    if (!listening_ && listen_ >= 0) {
        epoll_event event{EPOLLIN, {}};
        event.data.fd = listen_;
        listening_ = epoll_ctl(epoll_, EPOLL_CTL_ADD, listen_, &event) == 0;
    }
    // After a wave of connections, hand the memory their buffers took back
    // to the system instead of keeping it for the next wave.
    if (closedSinceTrim_ >= kTrimAfter) {
        closedSinceTrim_ = 0;
        malloc_trim(0);
    }
}

void HttpServer::Completed(std::int64_t now) {
    std::vector<Done> done;
    {
        std::lock_guard<std::mutex> lock(doneMutex_);
        done.swap(done_);
    }
    for (Done &d : done) {
        Connection &c = *d.connection;
        if (c.missed & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) c.readable = true;
        if (c.missed & (EPOLLOUT | EPOLLHUP | EPOLLERR)) c.writable = true;
        if (c.missed & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) c.hungUp = true;
        c.missed = 0;
        StartWriting(c, std::move(d.reply), d.sent, d.close, now);
        Advance(c, now);
    }
}

void HttpServer::Work() {
    pthread_setname_np(pthread_self(), "scores-worker");
    while (true) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(jobsMutex_);
            jobsReady_.wait(lock, [this] { return workersStop_ || !jobs_.empty(); });
            if (workersStop_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        Done done{job.connection, {}, 0, false};
        if (Answer(job, done)) continue;  // straight back to Idle
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(doneMutex_);
            wake = done_.empty();
            done_.push_back(std::move(done));
        }
        if (wake) {
            const std::uint64_t one = 1;
            [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
        }
    }
}

bool HttpServer::Answer(Job &job, Done &done) {
    Connection &c = *job.connection;  // the loop leaves it alone while busy
    // The library reads a body only for the routes it dispatches itself,
    // after the handler that runs before them (which answers every request
    // of the score server) has seen the request without it. So the body
    // the loop framed is handed over with the head, as if no length had
    // been sent, and the library finds nothing more to read.
    const std::string_view whole(job.request);
    MemoryStream stream(whole.substr(0, job.headSize), c.address, c.port, c.fd, c.localIp, c.localPort);
    const auto setup = [&](httplib::Request &req) {
        req.body.assign(whole.substr(job.headSize));
        req.headers.erase("Content-Length");
    };
    bool closed = false;
    const bool ok = process_request(stream, job.last, closed, setup);
    done.close = !ok || job.last || closed || StreamInDoubt(stream.out);
    done.reply = std::move(stream.out);
    // Most replies fit the socket's buffer: sent here, the loop only has to
    // take the connection back.
    const ssize_t n = ::send(c.fd, done.reply.data(), done.reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    done.sent = n > 0 ? static_cast<std::size_t>(n) : 0;
    // The usual case, sent whole with nothing more waiting on the socket:
    // the connection goes back to waiting for its next request here, without
    // a round through the loop. The loop reads `readable` and `in` only
    // while it has the connection, and saw the socket empty when it last
    // read (or it would not be false); any bytes since then bring an event,
    // which marks the connection and sends it the long way. After the
    // exchange the connection is the loop's again and is not touched here.
    if (done.sent == done.reply.size() && !done.close && c.in.empty() && !c.readable) {
        c.deadline.store(NowMs() + settings_.keepAliveTimeoutMs);
        Connection::Phase busy = Connection::Phase::Busy;
        if (c.phase.compare_exchange_strong(busy, Connection::Phase::Idle, std::memory_order_acq_rel)) return true;
    }
    return false;
}

void HttpServer::LogRefusal(const Connection &c, int status, std::size_t bytes) const {
    if (!refusalLog_) return;
    std::string method, path;
    RequestReader::Describe(c.in, method, path);
    refusalLog_(c.address, method, path, status, bytes);
}

}  // namespace scores
