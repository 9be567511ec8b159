// Blocking IPv4 sockets, IPv4 addresses and name resolution. Every operation
// reports failure through its result (false, -1, null), never as an error.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/net/databuffer.h"
#include "engine/runtime/runtime.h"

// The platform's IPv4 address (<netinet/in.h>): complete only in the socket
// layer's own sources, so no platform header reaches the layers above.
struct sockaddr_in;

// Port from the low 16 bits of port; address from host's first IPv4 address.
// An empty host, one longer than 1023 characters, one holding a NUL once
// narrowed to bytes, or a name that does not resolve leaves 0.0.0.0.
void setsockaddr(sockaddr_in *addr, String host, int port);

class BBSocketAddress : public Object {
public:
    BBSocketAddress();
    void Set(String host, int port);
    void Set(BBSocketAddress *other);
    void Set(const sockaddr_in &addr);
    // Makes _host (dotted decimal) and _port (host order) from the address.
    void Validate();
    sockaddr_in &Addr();
    const sockaddr_in &Addr() const;

    bool _valid = false;
    String _host;
    int _port = 0;

private:
    // One sockaddr_in, made in place by the constructor (its size and
    // alignment are checked where the type is complete).
    alignas(8) unsigned char _addr[16];
};

// A socket descriptor that one thread may close while others are inside a
// call on it. Close shuts the connection down at once, which wakes blocked
// calls; the descriptor itself is released by whoever leaves it last, so its
// number cannot be handed to a new socket while a worker still holds it.
class BBSocketHandle {
public:
    // Adopts fd; fails while a handle is open or still being released.
    bool Set(int fd);
    // The descriptor, or -1 when closed.
    int Get() const;
    // The descriptor with one use counted, or -1 when closed; pair with Release.
    int Acquire();
    void Release();
    void Close();

private:
    // Bits 0..31 descriptor, bit 32 open, bits 33.. users.
    std::atomic<std::uint64_t> _word{0};
};

class BBSocket : public Object {
public:
    // Bounds of the blocking operations: a connect (name lookup included)
    // that has not completed, and a send or receive that has made no progress.
    static constexpr int kConnectTimeoutMillis = 10000;
    static constexpr int kIoTimeoutMillis = 15000;

    BBSocket();
    // Wraps an existing handle (an accepted connection).
    explicit BBSocket(int sock);
    BBSocket(const BBSocket &) = delete;
    BBSocket &operator=(const BBSocket &) = delete;
    ~BBSocket() override;

    static void InitSockets();

    // 1 stream, 2 server (both TCP with no-delay), 3 datagram (UDP).
    bool Open(int proto);
    void Close();
    bool Bind(String host, int port);
    // Refuses an address that did not resolve instead of reaching 0.0.0.0,
    // which the platform takes for this machine.
    bool Connect(String host, int port);
    bool Listen(int backlog);
    bool Accept();
    // Hands the last accepted connection over (once), or null.
    BBSocket *Accepted();
    // Ranges outside the buffer fail with -1. Send keeps sending until all
    // bytes are out, the peer fails, or no progress is made within the I/O
    // bound; it returns the bytes sent (-1 if none).
    int Send(BBDataBuffer *buf, int offset, int count);
    // Bytes received, 0 at end of stream, -1 on error or when nothing arrives
    // within the I/O bound.
    int Receive(BBDataBuffer *buf, int offset, int count);
    int SendTo(BBDataBuffer *buf, int offset, int count, BBSocketAddress *to);
    int ReceiveFrom(BBDataBuffer *buf, int offset, int count, BBSocketAddress *from);
    void GetLocalAddress(BBSocketAddress *addr);
    void GetRemoteAddress(BBSocketAddress *addr);

    // Milliseconds; a negative bound waits for ever.
    void SetTimeouts(int connectMillis, int ioMillis);
    // The platform handle, -1 when not open.
    int Handle() const { return _sock.Get(); }

    int _proto = 0;
    int _acceptedSock = -1;

private:
    BBSocketHandle _sock;
    std::atomic<int> _connectTimeout{kConnectTimeoutMillis};
    std::atomic<int> _ioTimeout{kIoTimeoutMillis};
};
