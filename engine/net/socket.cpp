/*
 * Implements blocking IPv4 TCP and UDP sockets over POSIX calls, with host names resolved through
 * getaddrinfo. Every call that touches a descriptor holds a Use guard on the socket's
 * BBSocketHandle. The guard counts the callers inside, so Close from any thread can shut the
 * connection down at once while the final close waits for the last caller to leave. Connect makes
 * the descriptor non-blocking only while it waits, and Send and Receive wait with poll, so each
 * blocking step is bounded by the socket's atomic connect or I/O timeout. Failures come back as
 * false, -1 or null; some are also reported as warnings, but only while the socket is still open.
 */
#include "engine/net/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Users are counted in units of bit 33, so adding or subtracting kUser changes the count without
// touching the descriptor or the open bit.
constexpr std::uint64_t kOpen = std::uint64_t{1} << 32;
constexpr std::uint64_t kUser = std::uint64_t{1} << 33;
// The low 32 bits hold the descriptor: a word of kOpen | 2*kUser | 7 is open descriptor 7 with two
// callers inside.
constexpr std::uint64_t kFdMask = kOpen - 1;

// Masks off the open bit and the user count; narrowing through 32 bits gives back the non-negative
// descriptor that Set stored.
int FdOf(std::uint64_t word) { return static_cast<int>(static_cast<std::uint32_t>(word & kFdMask)); }
// Dividing by kUser shifts out the descriptor and the open bit, leaving only the number of callers
// inside.
std::uint64_t UsersOf(std::uint64_t word) { return word / kUser; }

// One counted use of a handle for the length of a call; fd is -1 when the
// handle is closed.
struct Use {
    // A failed Acquire leaves fd at -1, and then the destructor releases nothing, so the count
    // stays balanced.
    explicit Use(BBSocketHandle &handle) : handle(handle), fd(handle.Acquire()) {}
    ~Use() {
        if (fd >= 0) handle.Release();
    }
    // A copy would release the single counted use a second time.
    Use(const Use &) = delete;
    Use &operator=(const Use &) = delete;

    BBSocketHandle &handle;
    const int fd;
};

// The system's words for an error number; safe on the worker threads.
String ErrorText(int error) {
    char buffer[128];
    return String(strerror_r(error, buffer, sizeof buffer));
}

// Clamped at zero, because poll would take a negative timeout as a wait for ever; a deadline
// already passed makes poll return at once.
int MillisLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until fd is ready for events (or has failed); false when the bound
// passes first. A negative bound waits for ever.
bool WaitFor(int fd, short events, int boundMillis, Clock::time_point start = Clock::now()) {
    // With a negative bound this deadline is never used, because poll is given -1.
    const auto deadline = start + std::chrono::milliseconds(boundMillis < 0 ? 0 : boundMillis);
    for (;;) {
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, boundMillis < 0 ? -1 : MillisLeft(deadline));
        // Ready also covers an error or hang-up reported by poll, so the caller still has to check
        // the outcome.
        if (r > 0) return true;
        if (r == 0) return false;
        // After a signal, poll is retried with only the time left to the same deadline, so retries
        // do not stretch the bound; any other poll error counts as not ready.
        if (errno != EINTR) return false;
    }
}

socklen_t AddrLen() { return static_cast<socklen_t>(sizeof(sockaddr_in)); }

// The socket's own or its peer's address; the family alone when there is none.
void QueryAddress(BBSocketHandle &handle, BBSocketAddress *addr, int (*query)(int, sockaddr *, socklen_t *)) {
    sockaddr_in found{};
    socklen_t length = AddrLen();
    Use use(handle);
    if (use.fd < 0 || query(use.fd, reinterpret_cast<sockaddr *>(&found), &length) != 0) found = sockaddr_in{};
    // Set after the zeroing in every case, so the family is always IPv4.
    found.sin_family = AF_INET;
    addr->Set(found);
}

}  // namespace

void setsockaddr(sockaddr_in *addr, String host, int port) {
    std::memset(addr, 0, sizeof *addr);
    addr->sin_family = AF_INET;
    // Only the low 16 bits are kept: port 65537 becomes port 1.
    addr->sin_port = htons(static_cast<std::uint16_t>(port & 0xFFFF));
    addr->sin_addr.s_addr = htonl(INADDR_ANY);
    if (host.Empty() || host.Length() > 1023) return;
    // Our own narrowed copy: the caller's text may change meanwhile.
    std::string name = host.ToBytes();
    // A NUL inside the bytes would cut the name short at c_str, so such a host is refused.
    if (name.find('\0') != std::string::npos) return;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    // getaddrinfo is thread-safe, unlike the shared result of gethostbyname.
    if (const int error = ::getaddrinfo(name.c_str(), nullptr, &hints, &found); error != 0) {
        static bbWarning unresolved("net");
        unresolved.Report([&] { return "cannot resolve " + host + ": " + String(::gai_strerror(error)); });
        return;
    }
    for (addrinfo *a = found; a; a = a->ai_next) {
        // Only an IPv4 entry of full size is copied, and the first one wins; if none qualifies,
        // the address stays 0.0.0.0.
        if (a->ai_family == AF_INET && a->ai_addr && a->ai_addrlen >= AddrLen()) {
            addr->sin_addr = reinterpret_cast<const sockaddr_in *>(a->ai_addr)->sin_addr;
            break;
        }
    }
    ::freeaddrinfo(found);
}

BBSocketAddress::BBSocketAddress() {
    // Addr reinterprets this byte array as a sockaddr_in, so the two must match in size and
    // alignment.
    static_assert(sizeof(sockaddr_in) == sizeof _addr && alignof(sockaddr_in) <= 8);
    BBSocket::InitSockets();
    ::new (static_cast<void *>(_addr)) sockaddr_in{};
    Addr().sin_family = AF_INET;
}

// std::launder is needed because the sockaddr_in was made by placement new inside the byte array.
sockaddr_in &BBSocketAddress::Addr() { return *std::launder(reinterpret_cast<sockaddr_in *>(_addr)); }
const sockaddr_in &BBSocketAddress::Addr() const {
    return *std::launder(reinterpret_cast<const sockaddr_in *>(_addr));
}

void BBSocketAddress::Set(String host, int port) {
    setsockaddr(&Addr(), host, port);
    // Clearing _valid makes the next Validate rebuild _host and _port from the new address.
    _valid = false;
}

void BBSocketAddress::Set(BBSocketAddress *other) { Set(other->Addr()); }

void BBSocketAddress::Set(const sockaddr_in &addr) {
    Addr() = addr;
    _valid = false;
}

void BBSocketAddress::Validate() {
    if (_valid) return;
    const auto *b = reinterpret_cast<const unsigned char *>(&Addr().sin_addr.s_addr);
    _host = String(b[0]) + "." + String(b[1]) + "." + String(b[2]) + "." + String(b[3]);
    _port = ntohs(Addr().sin_port);
    _valid = true;
}

bool BBSocketHandle::Set(int fd) {
    std::uint64_t expected = 0;
    // Succeeds only on the all-zero word. A handle that is open, or closed with callers still
    // inside, refuses a new descriptor, and so does a negative fd.
    return fd >= 0 && _word.compare_exchange_strong(expected, kOpen | static_cast<std::uint32_t>(fd),
                                                    std::memory_order_acq_rel);
}

int BBSocketHandle::Get() const {
    std::uint64_t w = _word.load(std::memory_order_acquire);
    return (w & kOpen) ? FdOf(w) : -1;
}

int BBSocketHandle::Acquire() {
    std::uint64_t w = _word.load(std::memory_order_acquire);
    do {
        if (!(w & kOpen)) return -1;
    } while (!_word.compare_exchange_weak(w, w + kUser, std::memory_order_acq_rel));
    return FdOf(w);
}

void BBSocketHandle::Release() {
    // fetch_sub returns the old word; subtracting kUser again gives the word as it is after this
    // release.
    std::uint64_t w = _word.fetch_sub(kUser, std::memory_order_acq_rel) - kUser;
    // Closed while we were inside, and we were the last one out.
    if (!(w & kOpen) && UsersOf(w) == 0) {
        ::close(FdOf(w));
        // Back to zero, so Set can adopt a new descriptor.
        _word.store(0, std::memory_order_release);
    }
}

void BBSocketHandle::Close() {
    std::uint64_t w = _word.load(std::memory_order_acquire);
    do {
        if (!(w & kOpen)) return;
    } while (!_word.compare_exchange_weak(w, w & ~kOpen, std::memory_order_acq_rel));
    int fd = FdOf(w);
    ::shutdown(fd, SHUT_RDWR);
    // With no caller inside, the descriptor is closed now; otherwise the last Release closes it.
    if (UsersOf(w) == 0) {
        ::close(fd);
        _word.store(0, std::memory_order_release);
    }
}

void BBSocket::InitSockets() {
    // POSIX sockets need no start-up call; the flag only records the first use.
    static std::atomic<bool> started{false};
    started.store(true, std::memory_order_relaxed);
}

BBSocket::BBSocket() { InitSockets(); }

BBSocket::BBSocket(int sock) {
    InitSockets();
    _sock.Set(sock);
}

BBSocket::~BBSocket() {
    Close();
    // A connection that Accepted never handed over is still owned here.
    if (_acceptedSock >= 0) ::close(_acceptedSock);
}

bool BBSocket::Open(int proto) {
    if (_sock.Get() >= 0 || proto <= 0) return false;
    int fd = -1;
    if (proto == 1 || proto == 2) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
        int one = 1;
        // Protocols 1 and 2 both turn Nagle's delay off, so small writes go out at once; a failed
        // setsockopt is ignored. Any other protocol number leaves fd at -1 and Open returns false.
        if (fd >= 0) ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    } else if (proto == 3) {
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    }
    if (fd < 0) return false;
    // Set fails while an earlier descriptor is still waiting for its callers to leave; the new
    // descriptor is then closed so it is not leaked.
    if (!_sock.Set(fd)) {
        ::close(fd);
        return false;
    }
    _proto = proto;
    return true;
}

void BBSocket::Close() { _sock.Close(); }

bool BBSocket::Bind(String host, int port) {
    sockaddr_in addr;
    setsockaddr(&addr, host, port);
    Use use(_sock);
    return use.fd >= 0 && ::bind(use.fd, reinterpret_cast<sockaddr *>(&addr), AddrLen()) == 0;
}

bool BBSocket::Connect(String host, int port) {
    if (_sock.Get() < 0) return false;  // never opened, or closed: no lookup
    // Timed from before the lookup, so resolving the name counts against the connect bound.
    const auto start = Clock::now();
    sockaddr_in addr;
    setsockaddr(&addr, host, port);
    if (addr.sin_addr.s_addr == htonl(INADDR_ANY)) return false;
    Use use(_sock);
    if (use.fd < 0) return false;
    const int flags = ::fcntl(use.fd, F_GETFL);
    // Non-blocking only for the connect, so its wait can be bounded by poll; the original flags
    // are put back afterwards whatever the outcome.
    if (flags < 0 || ::fcntl(use.fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
    bool connected = ::connect(use.fd, reinterpret_cast<sockaddr *>(&addr), AddrLen()) == 0;
    int error = connected ? 0 : errno;
    // With EINPROGRESS or EINTR the connection goes on completing in the background. Writability
    // signals that it has finished, and SO_ERROR tells whether it succeeded.
    if (!connected && (error == EINPROGRESS || error == EINTR)) {
        if (WaitFor(use.fd, POLLOUT, _connectTimeout.load(std::memory_order_relaxed), start)) {
            socklen_t length = sizeof error;
            if (::getsockopt(use.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
            connected = error == 0;
        } else {
            error = ETIMEDOUT;
        }
    }
    ::fcntl(use.fd, F_SETFL, flags);
    // A socket closed meanwhile was given up by its owner: nothing to report.
    if (!connected && _sock.Get() >= 0) {
        static bbWarning refused("net");
        refused.Report([&] { return "cannot connect to " + host + ":" + String(port) + ": " + ErrorText(error); });
    }
    return connected;
}

bool BBSocket::Listen(int backlog) {
    Use use(_sock);
    return use.fd >= 0 && ::listen(use.fd, backlog) == 0;
}

bool BBSocket::Accept() {
    Use use(_sock);
    if (_acceptedSock >= 0) ::close(_acceptedSock);  // never handed over
    // On a closed handle the accepted descriptor becomes -1 and Accept returns false.
    _acceptedSock = use.fd >= 0 ? ::accept4(use.fd, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    return _acceptedSock >= 0;
}

BBSocket *BBSocket::Accepted() {
    if (_acceptedSock < 0) return nullptr;
    auto *sock = new BBSocket(_acceptedSock);
    // Ownership moves to the new socket; clearing the field keeps the destructor and the next
    // Accept from closing it.
    _acceptedSock = -1;
    return sock;
}

int BBSocket::Send(BBDataBuffer *buf, int offset, int count) {
    if (!buf || !buf->Holds(offset, count)) return -1;
    Use use(_sock);
    if (use.fd < 0) return -1;
    const unsigned char *p = buf->ReadPointer(offset);
    int sent = 0;
    while (sent < count) {
        // MSG_NOSIGNAL turns a broken pipe into an error instead of a signal. MSG_DONTWAIT makes a
        // full buffer come back as EAGAIN, so each stall waits at most the I/O bound.
        ssize_t n = ::send(use.fd, p + sent, static_cast<std::size_t>(count - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<int>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
                   WaitFor(use.fd, POLLOUT, _ioTimeout.load(std::memory_order_relaxed))) {
            continue;
        } else {
            break;
        }
    }
    // A partial send still reports its count: 100 of 300 bytes gives 100. Nothing sent gives -1,
    // except an empty request, which gives 0.
    return sent > 0 || count == 0 ? sent : -1;
}

int BBSocket::Receive(BBDataBuffer *buf, int offset, int count) {
    if (!buf || !buf->Holds(offset, count)) return -1;
    Use use(_sock);
    if (use.fd < 0) return -1;
    static bbWarning failed("net");
    const int wait = _ioTimeout.load(std::memory_order_relaxed);
    // Waiting first makes a silent peer time out instead of blocking in recv; a zero count skips
    // the wait.
    if (count > 0 && !WaitFor(use.fd, POLLIN, wait)) {
        if (_sock.Get() >= 0)
            failed.Report([&] { return "receive failed: nothing arrived within " + String(wait) + " ms"; });
        return -1;
    }
    for (;;) {
        ssize_t n = ::recv(use.fd, buf->WritePointer(offset), static_cast<std::size_t>(count), 0);
        if (n >= 0) return static_cast<int>(n);
        if (errno == EINTR) continue;
        const int error = errno;
        if (_sock.Get() >= 0) failed.Report([&] { return "receive failed: " + ErrorText(error); });
        return -1;
    }
}

int BBSocket::SendTo(BBDataBuffer *buf, int offset, int count, BBSocketAddress *to) {
    if (!buf || !to || !buf->Holds(offset, count)) return -1;
    // Like Connect: an address that never resolved is not this machine.
    if (to->Addr().sin_addr.s_addr == htonl(INADDR_ANY)) return -1;
    Use use(_sock);
    if (use.fd < 0) return -1;
    ssize_t n = ::sendto(use.fd, buf->ReadPointer(offset), static_cast<std::size_t>(count), MSG_NOSIGNAL,
                         reinterpret_cast<const sockaddr *>(&to->Addr()), AddrLen());
    return n < 0 ? -1 : static_cast<int>(n);
}

int BBSocket::ReceiveFrom(BBDataBuffer *buf, int offset, int count, BBSocketAddress *from) {
    if (!buf || !from || !buf->Holds(offset, count)) return -1;
    Use use(_sock);
    if (use.fd < 0) return -1;
    sockaddr_in addr{};
    socklen_t length = AddrLen();
    ssize_t n = ::recvfrom(use.fd, buf->WritePointer(offset), static_cast<std::size_t>(count), 0,
                           reinterpret_cast<sockaddr *>(&addr), &length);
    if (n < 0) return -1;
    // The sender's address is stored only after a successful receive; on failure from keeps its
    // old value.
    from->Set(addr);
    return static_cast<int>(n);
}

void BBSocket::GetLocalAddress(BBSocketAddress *addr) { QueryAddress(_sock, addr, ::getsockname); }

void BBSocket::GetRemoteAddress(BBSocketAddress *addr) { QueryAddress(_sock, addr, ::getpeername); }

// Each operation reads its bound once when it starts, so a change takes effect from the next call.
void BBSocket::SetTimeouts(int connectMillis, int ioMillis) {
    _connectTimeout.store(connectMillis, std::memory_order_relaxed);
    _ioTimeout.store(ioMillis, std::memory_order_relaxed);
}
