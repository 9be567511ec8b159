#include "engine/net/async.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

int Next(int index) { return (index + 1) % c_AsyncQueue::kSize; }

}  // namespace

c_AsyncQueue *c_AsyncQueue::m_new(c_Socket *source) {
    m__source = source;
    return this;
}

int c_AsyncQueue::p_Enqueue(c_AsyncOp *op) {
    const int put = m__put.load(std::memory_order_relaxed);
    // Checked before the operation is published, so a worker never sees the
    // one that does not fit.
    if (Next(put) == m__get) bbError("AsyncQueue queue overflow!");
    m__queue[put] = op;
    // Release: the worker that sees the new index also sees the operation.
    m__put.store(Next(put), std::memory_order_release);
    Start();
    return 0;
}

void c_AsyncQueue::Run__UNSAFE__() {
    int run = m__run.load(std::memory_order_relaxed);
    while (run != m__put.load(std::memory_order_acquire)) {
        m__queue[run]->p_Execute__UNSAFE__(m__source);
        run = Next(run);
        // Release: the main thread that sees the new index also sees the
        // operation's results.
        m__run.store(run, std::memory_order_release);
    }
}

int c_AsyncQueue::p_UpdateAsyncEvents() {
    // A worker that was ending when the last operation was queued did not
    // take it; start another.
    if (m__run.load(std::memory_order_acquire) != m__put.load(std::memory_order_relaxed)) Start();
    while (m__get != m__run.load(std::memory_order_acquire)) {
        std::unique_ptr<c_AsyncOp> op(m__queue[m__get]);
        m__queue[m__get] = nullptr;
        m__get = Next(m__get);
        op->p_Complete(m__source);
    }
    return 0;
}

bool c_AsyncQueue::p_Pending() const { return m__get != m__put.load(std::memory_order_relaxed); }

c_AsyncConnectOp *c_AsyncConnectOp::m_new(BBSocket *socket, String host, int port, c_IOnConnectComplete *onComplete) {
    m__socket = socket;
    m__host = host;
    m__port = port;
    m__onComplete = onComplete;
    return this;
}

int c_AsyncConnectOp::p_Execute__UNSAFE__(c_Socket *) {
    // Connect narrows its own copy of the host text before the lookup.
    m__connected = m__socket->Connect(m__host, m__port);
    return 0;
}

int c_AsyncConnectOp::p_Complete(c_Socket *source) {
    // A socket closed while the connect ran stays closed.
    if (m__connected && source->p_IsOpen()) source->m__state |= c_Socket::kConnected;
    m__onComplete->p_OnConnectComplete(m__connected, source);
    return 0;
}

c_AsyncSocketIoOp *c_AsyncSocketIoOp::m_new(BBSocket *socket, c_DataBuffer *data, int offset, int count) {
    m__socket = socket;
    m__data = data;
    m__offset = offset;
    m__count = count;
    return this;
}

c_AsyncSendOp *c_AsyncSendOp::m_new(BBSocket *socket, c_DataBuffer *data, int offset, int count,
                                    c_IOnSendComplete *onComplete) {
    c_AsyncSocketIoOp::m_new(socket, data, offset, count);
    m__onComplete = onComplete;
    return this;
}

int c_AsyncSendOp::p_Execute__UNSAFE__(c_Socket *) {
    m__count = m__socket->Send(m__data, m__offset, m__count);
    return 0;
}

int c_AsyncSendOp::p_Complete(c_Socket *source) {
    m__onComplete->p_OnSendComplete(m__data, m__offset, m__count, source);
    return 0;
}

c_AsyncReceiveOp *c_AsyncReceiveOp::m_new(BBSocket *socket, c_DataBuffer *data, int offset, int count,
                                          c_IOnReceiveComplete *onComplete) {
    c_AsyncSocketIoOp::m_new(socket, data, offset, count);
    m__onComplete = onComplete;
    return this;
}

int c_AsyncReceiveOp::p_Execute__UNSAFE__(c_Socket *) {
    m__count = m__socket->Receive(m__data, m__offset, m__count);
    return 0;
}

int c_AsyncReceiveOp::p_Complete(c_Socket *source) {
    m__onComplete->p_OnReceiveComplete(m__data, m__offset, m__count, source);
    return 0;
}

c_Socket *c_Socket::m_new(String protocol) {
    int proto = 0;
    if (protocol == String("stream")) {
        proto = 1;
    } else if (protocol == String("server")) {
        proto = 2;
    } else if (protocol == String("datagram")) {
        proto = 3;
    } else {
        bbError("Illegal socket protocol");
    }
    auto *sock = new BBSocket();
    // A socket the system will not give (out of descriptors, say) fails the
    // operations asked of it, not the program: it stays closed, and a
    // connect asked of it completes as failed.
    const bool opened = sock->Open(proto);
    if (!opened) {
        const int error = errno;
        static bbWarning cannotOpen("net");
        cannotOpen.Report([&] {
            char buffer[128];
            return "cannot open a socket: " + String(strerror_r(error, buffer, sizeof buffer)) + "; its requests fail";
        });
    }
    m__sock = sock;
    m__proto = proto;
    m__state = opened ? kOpen : 0;
    m__openFailed = !opened;
    p_Start();
    return this;
}

c_Socket *c_Socket::m_new2(BBSocket *sock, int proto, int state) {
    m__sock = sock;
    m__proto = proto;
    m__state = state;
    p_Start();
    return this;
}

int c_Socket::p_Start() {
    m__rqueue = (new c_AsyncQueue)->m_new(this);
    m__wqueue = (new c_AsyncQueue)->m_new(this);
    bb_asyncevent_AddAsyncEventSource(this);
    return 0;
}

int c_Socket::p_ConnectAsync(String host, int port, c_IOnConnectComplete *onComplete) {
    // On a socket that never opened the connect runs all the same: it fails
    // on the worker and completes like any failed connect, so the caller
    // hears of it at the end of an update.
    if (!m__openFailed && (!p_IsOpen() || p_IsConnected() || p_IsListening())) return 0;
    m__rqueue->p_Enqueue((new c_AsyncConnectOp)->m_new(m__sock, host, port, onComplete));
    return 0;
}

int c_Socket::p_SendAsync(c_DataBuffer *data, int offset, int count, c_IOnSendComplete *onComplete) {
    if (!p_IsConnected()) return 0;
    m__wqueue->p_Enqueue((new c_AsyncSendOp)->m_new(m__sock, data, offset, count, onComplete));
    return 0;
}

int c_Socket::p_ReceiveAsync(c_DataBuffer *data, int offset, int count, c_IOnReceiveComplete *onComplete) {
    if (!p_IsConnected()) return 0;
    m__rqueue->p_Enqueue((new c_AsyncReceiveOp)->m_new(m__sock, data, offset, count, onComplete));
    return 0;
}

int c_Socket::p_UpdateAsyncEvents() {
    m__rqueue->p_UpdateAsyncEvents();
    m__wqueue->p_UpdateAsyncEvents();
    return 0;
}

int c_Socket::p_Close() {
    if (m__sock) m__sock->Close();
    m__state = 0;
    return 0;
}

bool c_Socket::p_Pending() const {
    return (m__rqueue && m__rqueue->p_Pending()) || (m__wqueue && m__wqueue->p_Pending());
}
