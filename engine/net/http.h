// One HTTP/1.0 request over an asynchronous stream socket. The reply head is
// read line by line up to the empty line; the body is everything after it
// until the server closes. The handler runs once per send, on the main
// thread, on a later update than the send.
#pragma once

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

    c_HttpRequest();
    c_HttpRequest(const c_HttpRequest &) = delete;
    c_HttpRequest &operator=(const c_HttpRequest &) = delete;
    // Only once p_Idle: queued operations use the request and its buffers.
    // A send while an earlier send's operations are outstanding moves to new
    // buffers, so the two never share bytes.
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
    // Whether no operation of the current socket is still outstanding.
    bool p_Idle() const;

    int p_OnConnectComplete(bool connected, c_Socket *source) override;
    int p_OnSendComplete(c_DataBuffer *data, int offset, int count, c_Socket *source) override;
    int p_OnReceiveComplete(c_DataBuffer *data, int offset, int count, c_Socket *source) override;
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
    // Buffers replaced while an operation of an earlier socket may still use
    // them, kept until that socket is idle.
    struct Retired {
        c_Socket *sock;
        c_DataBuffer *buffer;
    };
    std::vector<Retired> m__retired;

private:
    // Frees buffer, or keeps it while the current socket's operations may
    // still use it.
    void Release(c_DataBuffer *buffer);
    void FreeRetired(bool all);
    void SetBody(c_DataBuffer *data);
    int ReceiveMore(int offset);
    // Reads the reply head from the bytes at [offset, offset + count).
    int ReadHead(int offset, int count);
};
