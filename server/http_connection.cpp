#include "server/http_connection.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace scores {
namespace {

void Address(int fd, bool peer, std::string &ip, int &port) {
    sockaddr_storage addr{};
    socklen_t length = sizeof addr;
    const int rc = peer ? getpeername(fd, reinterpret_cast<sockaddr *>(&addr), &length)
                        : getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &length);
    if (rc != 0) return;
    char host[NI_MAXHOST];
    if (getnameinfo(reinterpret_cast<sockaddr *>(&addr), length, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0)
        return;
    ip = host;
    if (addr.ss_family == AF_INET) port = ntohs(reinterpret_cast<sockaddr_in *>(&addr)->sin_port);
    if (addr.ss_family == AF_INET6) port = ntohs(reinterpret_cast<sockaddr_in6 *>(&addr)->sin6_port);
}

int Slices(int seconds) { return std::max(1, seconds * 1000 / Connection::kWaitSliceMs); }

}  // namespace

Connection::Connection(int fd, const std::atomic<int> &listening, int keepAliveSeconds, int readTimeoutSeconds)
    : fd_(fd), listening_(listening), keepAliveSlices_(Slices(keepAliveSeconds)), readSlices_(Slices(readTimeoutSeconds)) {
    // Once per connection: the library asks for the addresses on every
    // request.
    Address(fd_, true, remoteIp_, remotePort_);
    Address(fd_, false, localIp_, localPort_);
}

bool Connection::is_readable() const {
    if (inStart_ < inEnd_) return true;
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, readSlices_ * kWaitSliceMs) > 0;
}

bool Connection::is_writable() const { return true; }  // writes are gathered

ssize_t Connection::Fill() {
    // The reply so far goes out before waiting on the client, who may be
    // waiting for it.
    if (!Flush()) return -1;
    inStart_ = inEnd_ = 0;
    const int limit = awaiting_ ? keepAliveSlices_ : readSlices_;
    for (int waited = 0;;) {
        const ssize_t n = ::recv(fd_, in_, sizeof in_, 0);
        if (n > 0) {
            inEnd_ = static_cast<std::size_t>(n);
            awaiting_ = false;
            return n;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && listening_.load(std::memory_order_relaxed) >= 0 &&
            ++waited < limit)
            continue;
        broken_ = true;
        return n < 0 ? -1 : 0;
    }
}

ssize_t Connection::read(char *ptr, std::size_t size) {
    // The library reads a request's head one byte per call.
    if (size == 1 && inStart_ < inEnd_) {
        *ptr = in_[inStart_++];
        return 1;
    }
    if (inStart_ == inEnd_) {
        const ssize_t n = Fill();
        if (n <= 0) return n;
    }
    const std::size_t n = std::min(size, inEnd_ - inStart_);
    std::memcpy(ptr, in_ + inStart_, n);
    inStart_ += n;
    return static_cast<ssize_t>(n);
}

ssize_t Connection::write(const char *ptr, std::size_t size) {
    out_.append(ptr, size);
    if (out_.size() >= kMaxGathered && !Flush()) return -1;
    return static_cast<ssize_t>(size);
}

bool Connection::Flush() {
    std::size_t done = 0;
    while (done < out_.size()) {
        // The send timeout set on the socket bounds each call.
        const ssize_t n = ::send(fd_, out_.data() + done, out_.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            out_.clear();
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    out_.clear();
    return true;
}

void Connection::get_remote_ip_and_port(std::string &ip, int &port) const {
    ip = remoteIp_;
    port = remotePort_;
}

void Connection::get_local_ip_and_port(std::string &ip, int &port) const {
    ip = localIp_;
    port = localPort_;
}

bool HttpServer::process_and_close_socket(int sock) {
    // Blocking, with each receive bounded by the wait slice and each send by
    // the write timeout; no delay on small replies.
    const int flags = fcntl(sock, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK)) fcntl(sock, F_SETFL, flags & ~O_NONBLOCK);
    timeval slice{0, Connection::kWaitSliceMs * 1000};
    timeval write{static_cast<time_t>(write_timeout_sec_), static_cast<suseconds_t>(write_timeout_usec_)};
    setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &slice, sizeof slice);
    setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &write, sizeof write);
    const int one = 1;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    bool ok = false;
    {
        Connection connection(sock, svr_sock_, static_cast<int>(keep_alive_timeout_sec_),
                              static_cast<int>(read_timeout_sec_));
        for (std::size_t left = keep_alive_max_count_; left > 0 && svr_sock_ >= 0; --left) {
            connection.AwaitRequest();
            bool closed = false;
            ok = process_request(connection, left == 1, closed, nullptr);
            ok = connection.Flush() && ok;
            if (!ok || closed || connection.Broken()) break;
        }
    }
    shutdown(sock, SHUT_RDWR);
    close(sock);
    return ok;
}

}  // namespace scores
