#include "engine/net/http.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Whether a socket can be let go: nothing queued, running or awaiting its
// completion, no worker still inside one of its queues, and not the source
// whose completions are being delivered right now (its update is still on
// the stack).
bool SocketIdle(c_Socket *sock) {
    if (!sock) return true;
    if (sock->p_Pending() || bb_asyncevent__current == sock) return false;
    for (c_AsyncQueue *queue : {sock->m__rqueue, sock->m__wqueue}) {
        if (queue && queue->IsRunning()) return false;
    }
    return true;
}

// Takes an idle socket out of the event sources and frees it with its
// platform socket and queues. The walk over the sources is not inside this
// socket's update (SocketIdle), so at worst another source waits one update.
void FreeSocket(c_Socket *sock) {
    std::erase(bb_asyncevent__sources, static_cast<c_IAsyncEventSource *>(sock));
    delete sock->m__sock;
    delete sock->m__rqueue;
    delete sock->m__wqueue;
    sock->m__sock = nullptr;
    sock->m__rqueue = nullptr;
    sock->m__wqueue = nullptr;
    delete sock;
}

}  // namespace

c_HttpRequest::c_HttpRequest() = default;

c_HttpRequest::~c_HttpRequest() {
    delete m__url;
    delete m__data;
    delete m__wbuf;
    delete m__rbuf;
    FreeRetired(true);
    FreeMadeSockets(true);
}

c_HttpRequest *c_HttpRequest::m_new() {
    if (!m__wbuf) m__wbuf = (new c_DataBuffer)->m_new(kHeadBytes);
    if (!m__rbuf) m__rbuf = (new c_DataBuffer)->m_new(kReceiveBytes);
    return this;
}

void c_HttpRequest::Release(c_DataBuffer *buffer) {
    if (!buffer) return;
    if (p_Idle()) {
        delete buffer;
    } else {
        m__retired.push_back({m__sock, buffer});
    }
}

void c_HttpRequest::FreeRetired(bool all) {
    std::erase_if(m__retired, [all](const Retired &r) {
        if (!all && !SocketIdle(r.sock)) return false;
        delete r.buffer;
        return true;
    });
}

void c_HttpRequest::FreeMadeSockets(bool all) {
    std::erase_if(m__made, [this, all](c_Socket *sock) {
        if (!all && !SocketIdle(sock)) return false;
        // The buffers kept for this socket go with it (it may have become
        // idle only since they were last looked at).
        std::erase_if(m__retired, [sock](const Retired &r) {
            if (r.sock != sock) return false;
            delete r.buffer;
            return true;
        });
        if (sock == m__sock) m__sock = nullptr;
        FreeSocket(sock);
        return true;
    });
}

void c_HttpRequest::SetBody(c_DataBuffer *data) {
    Release(m__data);
    m__data = data;
}

int c_HttpRequest::p_Open(String method, String url, c_IOnHttpRequestComplete *onComplete) {
    m__req = method;
    delete m__url;
    m__url = (new c_Url)->m_new(url, "http", 80);
    m__onComplete = onComplete;
    SetBody(nullptr);
    m__dataLength = 0;
    m__status = -1;
    m__response.reset();
    m__responseText = String();
    m__bytesReceived = 0;
    m__started = Clock::now();
    // The target is " /" + the full path, which has its own leading "/".
    m__header = {method + " /" + m__url->p_FullPath() + " HTTP/1.0", String("Host: ") + m__url->p_Domain()};
    return 0;
}

int c_HttpRequest::p_Send() {
    FreeRetired(false);
    if (!SocketIdle(m__sock)) {
        Release(m__wbuf);
        Release(m__rbuf);
        m__wbuf = (new c_DataBuffer)->m_new(kHeadBytes);
        m__rbuf = (new c_DataBuffer)->m_new(kReceiveBytes);
    }
    FreeMadeSockets(false);
    m__started = Clock::now();
    m__sock = (new c_Socket)->m_new("stream");
    m__made.push_back(m__sock);
    m__sock->m__sock->SetTimeouts(Bounded(m__connectTimeout), Bounded(m__ioTimeout));
    m__sock->p_ConnectAsync(m__url->p_Domain(), m__url->p_Port(), this);
    return 0;
}

int c_HttpRequest::p_Send2(String data, String mimeType, String encoding) {
    SetBody((new c_DataBuffer)->m_new(data.Length() * 3));
    m__dataLength = m__data->p_PokeString(0, data, encoding);
    if (!mimeType.Empty()) m__header.push_back(String("Content-Type: ") + mimeType);
    m__header.push_back(String("Content-Length: ") + String(m__dataLength));
    return p_Send();
}

bool c_HttpRequest::p_Idle() const {
    return SocketIdle(m__sock) && std::all_of(m__made.begin(), m__made.end(), SocketIdle);
}

int c_HttpRequest::Bounded(int millis) const {
    if (m__deadline < 0) return millis;
    const auto age = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m__started).count();
    const int left = static_cast<int>(std::clamp<long long>(m__deadline - age, 0, m__deadline));
    return millis < 0 ? left : std::min(millis, left);
}

// Completions from the socket of an earlier send of this request are stale:
// that send has already finished.

int c_HttpRequest::p_OnConnectComplete(bool connected, c_Socket *source) {
    if (source != m__sock) return 0;
    if (!connected) return p_Finish();
    if (PastDeadline()) return Fail();
    m__header.emplace_back();
    m__header.emplace_back();
    std::u16string head;
    for (std::size_t i = 0; i < m__header.size(); ++i) {
        if (i) head += u"\r\n";
        head += m__header[i].Units();
    }
    m__header.clear();
    const int length = m__wbuf->p_PokeString(0, String(std::move(head)), "ascii");
    // A head that does not fit is never sent cut short.
    if (length > m__wbuf->Length()) return p_Finish();
    m__sock->p_SendAsync(m__wbuf, 0, length, this);
    return ReceiveMore(0);
}

int c_HttpRequest::p_OnSendComplete(c_DataBuffer *, int, int, c_Socket *source) {
    if (source != m__sock || m__dataLength == 0) return 0;
    m__sock->p_SendAsync(m__data, 0, m__dataLength, this);
    m__dataLength = 0;
    return 0;
}

int c_HttpRequest::p_OnReceiveComplete(c_DataBuffer *data, int offset, int count, c_Socket *source) {
    if (source != m__sock) return 0;
    // Past the deadline whatever came; and a receive whose wait the deadline
    // cut short fails too, even when it came back a moment early.
    if (PastDeadline() || (count < 0 && m__receiveCut)) return Fail();
    // End of stream, a failed receive (error or time-out), or a range that is
    // not inside the receive buffer: the reply is over.
    if (count <= 0 || data != m__rbuf || !m__rbuf->Holds(offset, count)) return p_Finish();
    if (m__response) {
        if (!BodyFits(count)) return Fail();
        AddBody(m__rbuf->p_PeekString(offset, count, "utf8"), count);
        return ReceiveMore(0);
    }
    return ReadHead(offset, count);
}

int c_HttpRequest::ReadHead(int offset, int count) {
    const unsigned char *bytes = m__rbuf->ReadPointer();
    const int end = offset + count;
    int start = 0;  // the bytes before offset are an unfinished line
    for (int i = offset; i < end; ++i) {
        if (bytes[i] != '\n') continue;
        String line = m__rbuf->p_PeekString(start, i - start, "ascii").Trim();
        start = i + 1;
        if (!line.Empty()) {
            m__header.push_back(line);
            continue;
        }
        if (m__header.empty()) return p_Finish();
        Array<String> parts = m__header[0].ToUpper().Split(" ");
        if (parts.Length() <= 2 || !parts[0].StartsWith("HTTP/")) return p_Finish();
        m__status = parts[1].ToInt();
        m__response.emplace();
        if (!BodyFits(end - start)) return Fail();
        if (start < end) AddBody(m__rbuf->p_PeekString(start, end - start, "utf8"), end - start);
        return ReceiveMore(0);
    }
    // No empty line yet: keep the unfinished line at the front. When it fills
    // the whole buffer the next receive asks for nothing, gets 0 and ends the
    // request.
    const int tail = end - start;
    if (start > 0) m__rbuf->p_CopyBytes(start, m__rbuf, 0, tail);
    return ReceiveMore(tail);
}

int c_HttpRequest::ReceiveMore(int offset) {
    // The receive waits no longer than the deadline leaves.
    const int wait = Bounded(m__ioTimeout);
    m__receiveCut = wait != m__ioTimeout;
    if (m__sock->m__sock) m__sock->m__sock->SetTimeouts(Bounded(m__connectTimeout), wait);
    return m__sock->p_ReceiveAsync(m__rbuf, offset, m__rbuf->Length() - offset, this);
}

int c_HttpRequest::p_Finish() {
    if (m__sock) m__sock->p_Close();
    return DeliverReply();
}

// The socket's reads deliver the reply in pieces (p_OnReceiveComplete).
int c_HttpRequest::p_OnWholeReply(int, const unsigned char *, int) { return 0; }
