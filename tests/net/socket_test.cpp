/*
 * Exercises BBSocket and the address helpers against plain POSIX sockets on loopback: name
 * resolution into sockaddr_in, BBSocketAddress's deferred validation, opening by protocol number,
 * stream and datagram exchange with buffer range checks, and the ways connect, send and receive
 * fail or give up. Connected pairs a BBSocket client with an accepted POSIX peer, while
 * RefusingPort and backlog-0 listeners supply refused and hanging connects. Bounds are set low
 * where a test waits for a call to give up.
 */
#include <gtest/gtest.h>

#include "tests/net/printers.h"
#include <netinet/tcp.h>

#include <memory>
#include <thread>

#include "engine/net/socket.h"
#include "tests/net/loopback.h"

namespace {

using nettest::LoopbackSocket;
using nettest::RefusingPort;

// Formats the address part of addr as dotted IPv4 text.
std::string Dotted(const sockaddr_in &addr) {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text);
    return text;
}

// A stream socket connected to a plain POSIX peer on loopback.
struct Connected {
    // The connect completes through the listener's backlog before accept runs, so both calls
    // finish on this thread; ok is false if any step fails.
    Connected() {
        listener = LoopbackSocket(4, &port);
        ok = listener >= 0 && sock.Open(1) && sock.Connect("127.0.0.1", port);
        peer = ok ? ::accept(listener, nullptr, nullptr) : -1;
        ok = ok && peer >= 0;
    }
    ~Connected() {
        ClosePeer();
        if (listener >= 0) ::close(listener);
    }
    // Closing the peer lets a test see a reset or end of stream; the descriptor is then marked
    // gone so the destructor does not close it twice.
    void ClosePeer() {
        if (peer >= 0) ::close(peer);
        peer = -1;
    }
    int port = 0, listener = -1, peer = -1;
    bool ok = false;
    BBSocket sock;
};

// A data buffer of length bytes owned by the test.
std::unique_ptr<c_DataBuffer> Buffer(int length) { return std::unique_ptr<c_DataBuffer>((new c_DataBuffer)->m_new(length)); }

TEST(SocketAddress, ResolvesHostsToTheirFirstIpv4Address) {
    struct Case {
        String host;
        int port;
        const char *address;
        int hostPort;
    } cases[] = {
        {"127.0.0.1", 80, "127.0.0.1", 80},
        {"127.1.2.3", 65535, "127.1.2.3", 65535},
        {"localhost", 8080, "127.0.0.1", 8080},
        {"", 80, "0.0.0.0", 80},
        {"scores.invalid", 80, "0.0.0.0", 80},             // does not resolve
        {String(std::u16string(1024, u'1')), 1, "0.0.0.0", 1},  // too long to look up
        {"127.0.0.1", 65536 + 81, "127.0.0.1", 81},        // the port's low 16 bits
        // Each character is narrowed to its low byte: U+0131 becomes "1".
        {String(u"\u0131" u"27.0.0.9"), 7, "127.0.0.9", 7},
        {String(std::u16string(u"127.0.0.1\0x", 11)), 7, "0.0.0.0", 7},  // a NUL is not part of any name
    };
    for (const Case &c : cases) {
        sockaddr_in addr;
        // Filling with 0xAB first shows that every field, sin_zero included, is written.
        std::memset(&addr, 0xAB, sizeof addr);
        setsockaddr(&addr, c.host, c.port);
        EXPECT_EQ(addr.sin_family, AF_INET);
        EXPECT_EQ(Dotted(addr), c.address) << c.host.ToUtf8().substr(0, 40);
        EXPECT_EQ(ntohs(addr.sin_port), c.hostPort);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(addr.sin_zero), 8), std::string(8, '\0'));
    }
}

// Set only records a host and port; Validate turns them into _host text and a host-order _port,
// and any later Set, from text or from another address, clears _valid until the next Validate.
TEST(SocketAddress, ValidatesIntoDottedTextAndHostOrderPort) {
    BBSocketAddress addr;
    EXPECT_FALSE(addr._valid);
    addr.Set("192.0.2.7", 8080);
    EXPECT_FALSE(addr._valid);
    addr.Validate();
    EXPECT_TRUE(addr._valid);
    EXPECT_EQ(addr._host, String("192.0.2.7"));
    EXPECT_EQ(addr._port, 8080);

    BBSocketAddress copy;
    copy.Set(&addr);
    EXPECT_FALSE(copy._valid);
    copy.Validate();
    EXPECT_EQ(copy._host, String("192.0.2.7"));
    copy.Set("10.0.0.1", 1);
    copy.Validate();
    EXPECT_EQ(copy._host, String("10.0.0.1")) << "a new address is validated afresh";
}

// Protocols 1 and 2 open stream sockets with TCP_NODELAY on and 3 a datagram socket; 0, -1 and 4
// open nothing. Opening again fails and keeps the handle, and Close may be called twice.
TEST(Socket, OpensStreamsAndDatagramsOnly) {
    struct Case {
        int proto;
        bool opens;
        int type;
    } cases[] = {{0, false, 0}, {-1, false, 0}, {4, false, 0}, {1, true, SOCK_STREAM}, {2, true, SOCK_STREAM},
                 {3, true, SOCK_DGRAM}};
    for (const Case &c : cases) {
        BBSocket sock;
        EXPECT_EQ(sock.Handle(), -1);
        ASSERT_EQ(sock.Open(c.proto), c.opens) << c.proto;
        if (!c.opens) continue;
        EXPECT_EQ(sock._proto, c.proto);
        int type = 0, nodelay = 0;
        socklen_t n = sizeof type;
        ::getsockopt(sock.Handle(), SOL_SOCKET, SO_TYPE, &type, &n);
        EXPECT_EQ(type, c.type);
        if (c.type == SOCK_STREAM) {
            n = sizeof nodelay;
            ::getsockopt(sock.Handle(), IPPROTO_TCP, TCP_NODELAY, &nodelay, &n);
            EXPECT_EQ(nodelay, 1);
        }
        int handle = sock.Handle();
        EXPECT_FALSE(sock.Open(c.proto)) << "already open";
        EXPECT_EQ(sock.Handle(), handle) << "and stays open";
        sock.Close();
        EXPECT_EQ(sock.Handle(), -1);
        sock.Close();  // closing a closed socket does nothing
        EXPECT_EQ(sock.Handle(), -1);
    }
}

// The server listens on a port chosen at bind time and read back from its local address; the
// client connects by name.
TEST(Socket, ServesAndConnectsStreamsOnLoopback) {
    BBSocket server;
    ASSERT_TRUE(server.Open(2));
    ASSERT_TRUE(server.Bind("127.0.0.1", 0));
    ASSERT_TRUE(server.Listen(4));
    BBSocketAddress local;
    server.GetLocalAddress(&local);
    local.Validate();
    ASSERT_GT(local._port, 0);

    BBSocket client;
    ASSERT_TRUE(client.Open(1));
    ASSERT_TRUE(client.Connect("localhost", local._port));
    EXPECT_EQ(server.Accepted(), nullptr) << "nothing accepted yet";
    ASSERT_TRUE(server.Accept());
    // The test takes ownership of the accepted socket.
    std::unique_ptr<BBSocket> peer(server.Accepted());
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(server.Accepted(), nullptr) << "a connection is handed over once";

    BBSocketAddress remote;
    client.GetRemoteAddress(&remote);
    remote.Validate();
    EXPECT_EQ(remote._host, String("127.0.0.1"));
    EXPECT_EQ(remote._port, local._port);

    auto out = Buffer(8), in = Buffer(8);
    out->p_PokeString(0, "abcdefgh", "ascii");
    // Bytes 2 to 6 of out, cdefg, go out and land at offset 1 of in; the receive asks for 7 and
    // gets the 5 sent.
    EXPECT_EQ(client.Send(out.get(), 2, 5), 5);
    EXPECT_EQ(peer->Receive(in.get(), 1, 7), 5);
    EXPECT_EQ(in->p_PeekString(1, 5, "ascii"), String("cdefg"));

    // Ranges outside the buffer are refused, not read or written.
    EXPECT_EQ(client.Send(out.get(), 6, 3), -1);
    EXPECT_EQ(client.Send(out.get(), -1, 2), -1);
    EXPECT_EQ(peer->Receive(in.get(), 7, 2), -1);
    // An empty range at the buffer's end is allowed and sends nothing.
    EXPECT_EQ(client.Send(out.get(), 8, 0), 0);

    client.Close();
    EXPECT_EQ(peer->Receive(in.get(), 0, 8), 0) << "end of stream";
    EXPECT_EQ(client.Send(out.get(), 0, 1), -1) << "closed";
    BBSocketAddress none;
    client.GetLocalAddress(&none);
    none.Validate();
    EXPECT_EQ(none._host, String("0.0.0.0"));
    EXPECT_EQ(none._port, 0);
}

TEST(Socket, ExchangesDatagrams) {
    BBSocket a, b;
    ASSERT_TRUE(a.Open(3));
    ASSERT_TRUE(b.Open(3));
    ASSERT_TRUE(a.Bind("127.0.0.1", 0));
    ASSERT_TRUE(b.Bind("127.0.0.1", 0));
    BBSocketAddress to, bAddr;
    a.GetLocalAddress(&to);
    b.GetLocalAddress(&bAddr);
    bAddr.Validate();

    auto buf = Buffer(16);
    buf->p_PokeString(0, "ping", "ascii");
    EXPECT_EQ(b.SendTo(buf.get(), 0, 4, &to), 4);
    BBSocketAddress from;
    from.Set("10.0.0.1", 1);
    from.Validate();
    EXPECT_EQ(a.ReceiveFrom(buf.get(), 8, 8, &from), 4);
    EXPECT_FALSE(from._valid);
    from.Validate();
    EXPECT_EQ(from._host, String("127.0.0.1"));
    EXPECT_EQ(from._port, bAddr._port);
    EXPECT_EQ(buf->p_PeekString(8, 4, "ascii"), String("ping"));

    BBSocketAddress nowhere;
    nowhere.Set("scores.invalid", to._port);
    EXPECT_EQ(b.SendTo(buf.get(), 0, 4, &nowhere), -1) << "an unresolved address is not this machine";
}

TEST(Socket, ConnectFailsWithoutListenerOrAddress) {
    RefusingPort refusing;
    BBSocket sock;
    ASSERT_TRUE(sock.Open(1));
    EXPECT_FALSE(sock.Connect("127.0.0.1", refusing.Port()));

    // A name that does not resolve must not reach 0.0.0.0, which the platform
    // takes for this machine, even with a listener there.
    int port = 0;
    int listener = LoopbackSocket(4, &port);
    ASSERT_GE(listener, 0);
    BBSocket other;
    ASSERT_TRUE(other.Open(1));
    EXPECT_FALSE(other.Connect("scores.invalid", port));
    // The empty name likewise resolves to nothing usable.
    EXPECT_FALSE(other.Connect("", port));
    EXPECT_TRUE(other.Connect("127.0.0.1", port)) << "the listener is there";
    ::close(listener);

    // A socket that was never opened cannot connect.
    BBSocket closed;
    EXPECT_FALSE(closed.Connect("127.0.0.1", port));
}

// Backlog 0 with one connection already queued leaves the second connect pending; with a 200 ms
// bound it must fail instead of waiting on.
TEST(Socket, ConnectGivesUpAfterItsBound) {
    // A listener with a full backlog leaves further connects hanging.
    int port = 0;
    int listener = LoopbackSocket(0, &port);
    ASSERT_GE(listener, 0);
    BBSocket first;
    ASSERT_TRUE(first.Open(1));
    ASSERT_TRUE(first.Connect("127.0.0.1", port));
    BBSocket second;
    ASSERT_TRUE(second.Open(1));
    second.SetTimeouts(200, 200);
    EXPECT_FALSE(second.Connect("127.0.0.1", port));
    ::close(listener);
}

TEST(Socket, ReceiveAndSendGiveUpWithoutProgress) {
    Connected c;
    ASSERT_TRUE(c.ok);
    BBSocket &sock = c.sock;
    // The 200 ms bounds apply to both directions.
    sock.SetTimeouts(200, 200);

    auto buf = Buffer(1 << 20);
    EXPECT_EQ(sock.Receive(buf.get(), 0, 16), -1) << "silent peer";
    // The peer never reads: the send fills the socket buffers, then stops
    // making progress and reports what went out.
    int total = 0;
    // Each round offers the whole 1 MiB buffer; the first short count, partial or -1, ends the
    // loop, and the total must stay below the 64 MiB a peer that never blocked would take.
    for (int i = 0; i < 64; ++i) {
        int sent = sock.Send(buf.get(), 0, buf->Length());
        if (sent < buf->Length()) {
            EXPECT_GE(sent, -1);
            break;
        }
        total += sent;
    }
    EXPECT_LT(total, 64 * buf->Length());
}

TEST(Socket, SendToAClosedPeerFailsWithoutKillingTheProcess) {
    Connected c;
    ASSERT_TRUE(c.ok);
    BBSocket &sock = c.sock;
    c.ClosePeer();
    auto buf = Buffer(4096);
    int result = 0;
    // With the peer gone, sends go on until one fails; up to 50 tries 2 ms apart give the reset
    // time to arrive, and reaching the check shows the process survived.
    for (int i = 0; i < 50 && result >= 0; ++i) {
        result = sock.Send(buf.get(), 0, 4096);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(result, -1);
}

// A receive blocked on a silent peer in another thread must return 0 or -1 once the main thread
// closes the socket 50 ms later.
TEST(Socket, CloseWakesACallBlockedOnAnotherThread) {
    Connected c;
    ASSERT_TRUE(c.ok);
    BBSocket &sock = c.sock;
    auto buf = Buffer(16);
    std::atomic<int> result{-2};
    std::thread reader([&] { result = sock.Receive(buf.get(), 0, 16); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sock.Close();
    reader.join();
    EXPECT_GE(result.load(), -1);
    EXPECT_LE(result.load(), 0) << "end of stream or failure, well before the 15 s bound";
    // The descriptor is released once the reader has left: a new socket can
    // open and the old one stays closed.
    EXPECT_EQ(sock.Handle(), -1);
    EXPECT_TRUE(sock.Open(1));
}

}  // namespace
