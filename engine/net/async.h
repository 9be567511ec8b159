// Asynchronous socket operations. Each blocking call (connect with its name
// lookup, send, receive) becomes an operation that a queue runs on a worker
// thread; its completion is delivered later on the main thread by the
// event-source update, which the game calls at the end of every update.
#pragma once

#include <atomic>
#include <vector>

#include "engine/net/databuffer.h"
#include "engine/net/socket.h"
#include "engine/net/thread.h"

class c_Socket;

class c_IAsyncEventSource {
public:
    virtual ~c_IAsyncEventSource() = default;
    virtual int p_UpdateAsyncEvents() = 0;
};

class c_IOnConnectComplete {
public:
    virtual ~c_IOnConnectComplete() = default;
    virtual int p_OnConnectComplete(bool connected, c_Socket *source) = 0;
};

class c_IOnSendComplete {
public:
    virtual ~c_IOnSendComplete() = default;
    virtual int p_OnSendComplete(c_DataBuffer *data, int offset, int count, c_Socket *source) = 0;
};

class c_IOnReceiveComplete {
public:
    virtual ~c_IOnReceiveComplete() = default;
    virtual int p_OnReceiveComplete(c_DataBuffer *data, int offset, int count, c_Socket *source) = 0;
};

// One queued operation. The queue owns it from Enqueue until its completion
// has been delivered, then deletes it.
class c_AsyncOp : public Object {
public:
    // Main thread.
    virtual int p_Complete(c_Socket *source) = 0;
    // Worker thread: touches only this operation's fields and the platform
    // socket.
    virtual int p_Execute__UNSAFE__(c_Socket *source) = 0;
};

// Runs its operations one at a time, in order, on a worker thread started on
// demand, and hands their completions to the main thread through a ring whose
// indices each have one writer: m__put and m__get the main thread, m__run the
// worker.
class c_AsyncQueue : public c_Thread, public c_IAsyncEventSource {
public:
    static constexpr int kSize = 256;

    c_AsyncQueue *m_new(c_Socket *source);
    // Main thread. 255 operations may be outstanding; one more is the runtime
    // error "AsyncQueue queue overflow!".
    int p_Enqueue(c_AsyncOp *op);
    // Main thread: starts a worker if operations wait, then delivers the
    // completions of every operation executed so far, in queue order.
    int p_UpdateAsyncEvents() override;
    // Main thread: whether any operation is waiting, running or awaiting its
    // completion.
    bool p_Pending() const;
    void Run__UNSAFE__() override;

    c_Socket *m__source = nullptr;
    c_AsyncOp *m__queue[kSize] = {};
    std::atomic<int> m__put{0};
    std::atomic<int> m__run{0};
    int m__get = 0;
};

class c_AsyncConnectOp : public c_AsyncOp {
public:
    c_AsyncConnectOp *m_new(BBSocket *socket, String host, int port, c_IOnConnectComplete *onComplete);
    int p_Complete(c_Socket *source) override;
    int p_Execute__UNSAFE__(c_Socket *source) override;

    BBSocket *m__socket = nullptr;
    String m__host;
    int m__port = 0;
    c_IOnConnectComplete *m__onComplete = nullptr;
    bool m__connected = false;
};

class c_AsyncSocketIoOp : public c_AsyncOp {
public:
    c_AsyncSocketIoOp *m_new(BBSocket *socket, c_DataBuffer *data, int offset, int count);

    BBSocket *m__socket = nullptr;
    c_DataBuffer *m__data = nullptr;
    int m__offset = 0;
    // Bytes requested; after execution the platform's result.
    int m__count = 0;
};

class c_AsyncSendOp : public c_AsyncSocketIoOp {
public:
    c_AsyncSendOp *m_new(BBSocket *socket, c_DataBuffer *data, int offset, int count, c_IOnSendComplete *onComplete);
    int p_Complete(c_Socket *source) override;
    int p_Execute__UNSAFE__(c_Socket *source) override;

    c_IOnSendComplete *m__onComplete = nullptr;
};

class c_AsyncReceiveOp : public c_AsyncSocketIoOp {
public:
    c_AsyncReceiveOp *m_new(BBSocket *socket, c_DataBuffer *data, int offset, int count,
                            c_IOnReceiveComplete *onComplete);
    int p_Complete(c_Socket *source) override;
    int p_Execute__UNSAFE__(c_Socket *source) override;

    c_IOnReceiveComplete *m__onComplete = nullptr;
};

// An asynchronous socket. Once started it stays registered as an event
// source, and so alive, for the rest of the run.
class c_Socket : public Object, public c_IAsyncEventSource {
public:
    static constexpr int kOpen = 1;
    static constexpr int kConnected = 2 | 4;
    static constexpr int kListening = 8;

    // "stream", "server" or "datagram"; anything else is the runtime error
    // "Illegal socket protocol". A socket the system cannot open is reported
    // once as a warning and stays closed; a connect asked of it completes as
    // failed, so the request fails and the program goes on.
    c_Socket *m_new(String protocol);
    c_Socket *m_new2(BBSocket *sock, int proto, int state);
    int p_Start();

    // Each call is dropped, without a completion, in the wrong state: connect
    // needs an open socket that is neither connected nor listening (or one
    // that could not be opened, see m_new); send and
    // receive need a connected one. Buffers must stay untouched until the
    // completion arrives.
    virtual int p_ConnectAsync(String host, int port, c_IOnConnectComplete *onComplete);
    virtual int p_SendAsync(c_DataBuffer *data, int offset, int count, c_IOnSendComplete *onComplete);
    virtual int p_ReceiveAsync(c_DataBuffer *data, int offset, int count, c_IOnReceiveComplete *onComplete);

    int p_UpdateAsyncEvents() override;
    int p_Close();
    bool p_IsOpen() const { return (m__state & 1) != 0; }
    bool p_IsConnected() const { return (m__state & 4) != 0; }
    bool p_IsListening() const { return (m__state & 8) != 0; }
    // Whether either queue still holds an operation that has not completed.
    bool p_Pending() const;

    BBSocket *m__sock = nullptr;
    int m__proto = 0;
    int m__state = 0;
    bool m__openFailed = false;  // the system gave no socket at m_new
    c_AsyncQueue *m__rqueue = nullptr;
    c_AsyncQueue *m__wqueue = nullptr;
};

// The event sources, in registration order, and the one being updated.
// Never destroyed: sources live until the process ends.
extern std::vector<c_IAsyncEventSource *> &bb_asyncevent__sources;
extern c_IAsyncEventSource *bb_asyncevent__current;

// A source registered twice is the runtime error "Async event source is
// already active".
int bb_asyncevent_AddAsyncEventSource(c_IAsyncEventSource *source);
// Updates every source in order (sources added meanwhile included). Does
// nothing when called from inside an update, such as a completion handler.
int bb_asyncevent_UpdateAsyncEvents();
