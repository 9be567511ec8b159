// One HTTP/1.0 request over an asynchronous stream socket. The reply head is
// read line by line up to the empty line; the body is everything after it
// until the server closes. The handler runs once per send, on the main
// thread, on a later update than the send. A reply is bounded: a body past
// the size limit, or a request older than its deadline, ends as a failed
// request (status -1, empty text).
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "engine/net/async.h"
#include "engine/net/url.h"

class c_HttpRequest;

class c_IOnHttpRequestComplete {
public:
    virtual ~c_IOnHttpRequestComplete() = default;
    virtual int p_OnHttpRequestComplete(c_HttpRequest *request) = 0;
};

class c_HttpRequest : public Object,
                      public c_IOnConnectComplete,
                      public c_IOnSendComplete,
                      public c_IOnReceiveComplete {
public:
    static constexpr int kHeadBytes = 4096;
    static constexpr int kReceiveBytes = 16384;
    static constexpr int kMaxBodyBytes = 1 << 20;
    static constexpr int kDeadlineMillis = 30000;

    c_HttpRequest();
    c_HttpRequest(const c_HttpRequest &) = delete;
    c_HttpRequest &operator=(const c_HttpRequest &) = delete;
    // Only once p_Idle: queued operations use the request and its buffers.
    // A send while an earlier send's operations are outstanding moves to new
    // buffers, so the two never share bytes. Frees the sockets its sends made.
    ~c_HttpRequest() override;

    c_HttpRequest *m_new();
    c_HttpRequest *m_new2(String method, String url, c_IOnHttpRequestComplete *onComplete);
    int p_Open(String method, String url, c_IOnHttpRequestComplete *onComplete);
    int p_Send();
    int p_Send2(String data, String mimeType, String encoding);
    String p_ResponseText() const { return m__responseText; }
    int p_Status() const { return m__status; }
    // Bounds for the sockets of later sends, in milliseconds: a connect that
    // has not completed, and a send or receive without progress, fail like
    // any other failed operation, which finishes the request with status -1.
    int p_SetTimeouts(int connectMillis, int ioMillis);
    // Bounds of the reply: the body's size in bytes, and the request's age
    // in milliseconds from its send (or its opening, before a send) until it
    // finishes. Past either the request finishes with status -1 and no text.
    // A negative value lifts that bound. Read at every completion, so they
    // can be changed while a request is under way.
    int p_SetLimits(int maxBodyBytes, int deadlineMillis);
    // Whether nothing of the request is outstanding: no operation of its
    // current socket or of a socket its sends made is waiting, running or
    // awaiting its completion, and none of them is being updated right now.
    // Only then may the request be deleted; its finished sockets are freed
    // with it, or by its next send.
    bool p_Idle() const;

    int p_OnConnectComplete(bool connected, c_Socket *source) override;
    int p_OnSendComplete(c_DataBuffer *data, int offset, int count, c_Socket *source) override;
    int p_OnReceiveComplete(c_DataBuffer *data, int offset, int count, c_Socket *source) override;
    // A whole reply handed over at once by a transport that reads it in one
    // piece (the browser's fetch): its status (0 for none: refused, timed
    // out, aborted) and body. The same bounds apply as to a reply read from
    // a socket; the handler runs before this returns.
    int p_OnWholeReply(int status, const unsigned char *body, int bodyBytes);
    int p_Finish();

    String m__req;
    c_Url *m__url = nullptr;
    c_IOnHttpRequestComplete *m__onComplete = nullptr;
    c_DataBuffer *m__data = nullptr;
    int m__dataLength = 0;
    int m__status = -1;
    // Body pieces; empty until the end of the reply head was reached.
    std::optional<std::vector<String>> m__response;
    String m__responseText;
    int m__bytesReceived = 0;
    std::vector<String> m__header;
    c_Socket *m__sock = nullptr;
    c_DataBuffer *m__wbuf = nullptr;
    c_DataBuffer *m__rbuf = nullptr;
    int m__connectTimeout = BBSocket::kConnectTimeoutMillis;
    int m__ioTimeout = BBSocket::kIoTimeoutMillis;
    int m__maxBody = kMaxBodyBytes;
    int m__deadline = kDeadlineMillis;
    std::chrono::steady_clock::time_point m__started = std::chrono::steady_clock::now();
    // Whether the deadline shortened the wait of the receive in flight.
    bool m__receiveCut = false;
    // Buffers replaced while an operation of an earlier socket may still use
    // them, kept until that socket is idle.
    struct Retired {
        c_Socket *sock;
        c_DataBuffer *buffer;
    };
    std::vector<Retired> m__retired;
    // Sockets made by p_Send and not yet freed: the current one and earlier
    // ones whose operations were still outstanding at the next send.
    std::vector<c_Socket *> m__made;

private:
    // Frees buffer, or keeps it while the current socket's operations may
    // still use it.
    void Release(c_DataBuffer *buffer);
    void FreeRetired(bool all);
    // Frees the made sockets that are idle (all of them when all is set).
    void FreeMadeSockets(bool all);
    // A bound of the socket's blocking calls cut to the time left before the
    // deadline.
    int Bounded(int millis) const;
    bool PastDeadline() const;
    // Whether bytes more of body stay within the size limit.
    bool BodyFits(long long bytes) const;
    // Keeps a piece of body (bytes long as received).
    void AddBody(String piece, int bytes);
    // Ends the request as failed: status -1, no text.
    int Fail();
    // The reply's text from its pieces, then the handler.
    int DeliverReply();
    void SetBody(c_DataBuffer *data);
    int ReceiveMore(int offset);
    // Reads the reply head from the bytes at [offset, offset + count).
    int ReadHead(int offset, int count);
};
