// c_HttpRequest in the browser: one fetch through the page's own HTTP stack
// on the main thread instead of a socket and a worker thread. The request's
// interface and its promises are the desktop ones: the handler runs once per
// send, on the main thread, on a later update than the send; a body past the
// size limit or a request older than its deadline ends as a failed request
// (status -1, empty text).
//
// The request goes to the page's own origin: the path and query of the
// address are kept and the scheme, host and port dropped, because a page may
// only talk to the server it came from (unless that server allows others),
// and the server that serves the page is the score server. A page hosted
// elsewhere names its score server in Module.scoreOrigin.
#include <emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/net/http.h"

// The page's side, in web/library_plimwick.js: a malloc'd copy of the
// origin the page names for its score server, empty for its own.
extern "C" char *plim_web_score_origin();

namespace {

using Clock = std::chrono::steady_clock;

// The fetches that have ended but whose requests have not yet been told, in
// the order they ended. One event source delivers them at the next update.
class FetchCompletions : public c_IAsyncEventSource {
public:
    struct Ended {
        c_HttpRequest *request;
        emscripten_fetch_t *fetch;  // null: the fetch could not even start
    };
    std::vector<Ended> ended;
    // Requests whose fetch is in flight or whose completion waits above.
    std::vector<c_HttpRequest *> busy;
    bool registered = false;

    int p_UpdateAsyncEvents() override;
};

FetchCompletions &Completions() {
    static auto *completions = new FetchCompletions;
    return *completions;
}

// Success or not (an HTTP error status is a reply too), the fetch has ended.
void OnEnded(emscripten_fetch_t *fetch) {
    auto *request = static_cast<c_HttpRequest *>(fetch->userData);
    Completions().ended.push_back({request, fetch});
}

bool Busy(const c_HttpRequest *request) {
    const auto &busy = Completions().busy;
    return std::find(busy.begin(), busy.end(), request) != busy.end();
}

// The origin the page names for its score server, "" for its own.
std::string ScoreOrigin() {
    char *origin = plim_web_score_origin();
    std::string out = origin ? origin : "";
    std::free(origin);
    return out;
}

}  // namespace

c_HttpRequest::c_HttpRequest() = default;

c_HttpRequest::~c_HttpRequest() {
    // The owner deletes a request only once it is idle; should one go while
    // its fetch runs, the fetch is cancelled and never reports.
    auto &c = Completions();
    std::erase_if(c.ended, [this](const FetchCompletions::Ended &e) {
        if (e.request != this) return false;
        emscripten_fetch_close(e.fetch);
        return true;
    });
    std::erase(c.busy, this);
    delete m__url;
    delete m__data;
    delete m__wbuf;
    delete m__rbuf;
}

c_HttpRequest *c_HttpRequest::m_new() { return this; }

int c_HttpRequest::p_Open(String method, String url, c_IOnHttpRequestComplete *onComplete) {
    m__req = method;
    delete m__url;
    m__url = (new c_Url)->m_new(url, "http", 80);
    m__onComplete = onComplete;
    delete m__data;
    m__data = nullptr;
    m__dataLength = 0;
    m__status = -1;
    m__response.reset();
    m__responseText = String();
    m__bytesReceived = 0;
    m__started = Clock::now();
    m__header.clear();
    return 0;
}

int c_HttpRequest::p_Send() {
    // One fetch per request at a time: a send while one is under way waits
    // for nothing and reports nothing, as a desktop send on a busy socket.
    if (Busy(this)) return 0;
    auto &c = Completions();
    if (!c.registered) {
        c.registered = true;
        bb_asyncevent_AddAsyncEventSource(&c);
    }
    m__started = Clock::now();
    m__status = -1;
    m__response.reset();
    m__responseText = String();

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    const std::string method = m__req.ToUtf8().substr(0, sizeof attr.requestMethod - 1);
    std::strcpy(attr.requestMethod, method.c_str());
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;
    attr.userData = this;
    attr.onsuccess = OnEnded;
    attr.onerror = OnEnded;
    attr.timeoutMSecs = m__deadline >= 0 ? static_cast<unsigned long>(m__deadline) : 0;
    std::vector<std::string> headerText;
    for (const String &line : m__header) {
        const std::string text = line.ToUtf8();
        const auto colon = text.find(": ");
        if (colon == std::string::npos) continue;
        headerText.push_back(text.substr(0, colon));
        headerText.push_back(text.substr(colon + 2));
    }
    std::vector<const char *> headers;
    for (const std::string &h : headerText) headers.push_back(h.c_str());
    headers.push_back(nullptr);
    attr.requestHeaders = headers.data();
    if (m__data && m__dataLength > 0) {
        attr.requestData = reinterpret_cast<const char *>(m__data->ReadPointer());
        attr.requestDataSize = static_cast<std::size_t>(m__dataLength);
    }
    // One leading "/": two would make the rest a host name ("//host/...").
    std::string path = m__url->p_FullPath().ToUtf8();
    path.erase(0, path.find_first_not_of('/'));
    const std::string target = ScoreOrigin() + "/" + path;
    c.busy.push_back(this);
    if (!emscripten_fetch(&attr, target.c_str())) {
        // Could not even start: fails like a refused connection, later.
        c.ended.push_back({this, nullptr});
    }
    return 0;
}

int c_HttpRequest::p_Send2(String data, String mimeType, String encoding) {
    delete m__data;
    m__data = (new c_DataBuffer)->m_new(data.Length() * 3);
    m__dataLength = m__data->p_PokeString(0, data, encoding);
    if (!mimeType.Empty()) m__header.push_back(String("Content-Type: ") + mimeType);
    return p_Send();
}

bool c_HttpRequest::p_Idle() const { return !Busy(this) && bb_asyncevent__current != &Completions(); }

int FetchCompletions::p_UpdateAsyncEvents() {
    // Handlers may send again (adding to the lists); only what had ended
    // before this update is delivered now.
    std::vector<Ended> now;
    now.swap(ended);
    for (const Ended &e : now) {
        std::erase(busy, e.request);
        // A reply of any status carries its body; no reply at all (status
        // 0: refused, timed out, aborted) is a failure.
        const int status = e.fetch ? e.fetch->status : 0;
        const auto length = e.fetch ? static_cast<long long>(e.fetch->numBytes) : 0;
        const auto *body = e.fetch ? reinterpret_cast<const unsigned char *>(e.fetch->data) : nullptr;
        // A body too large for an int is past any size limit.
        e.request->p_OnWholeReply(status, body, length > INT_MAX ? -1 : static_cast<int>(length));
        if (e.fetch) emscripten_fetch_close(e.fetch);
    }
    return 0;
}

int c_HttpRequest::p_OnWholeReply(int status, const unsigned char *body, int bodyBytes) {
    m__bytesReceived = 0;
    if (status <= 0 || bodyBytes < 0 || PastDeadline() || !BodyFits(bodyBytes)) return Fail();
    m__status = status;
    m__response.emplace();
    if (bodyBytes > 0) {
        auto *buffer = (new c_DataBuffer)->m_new(bodyBytes);
        std::memcpy(buffer->WritePointer(), body, static_cast<std::size_t>(bodyBytes));
        AddBody(buffer->p_PeekString(0, bodyBytes, "utf8"), bodyBytes);
        delete buffer;
    }
    return p_Finish();
}

int c_HttpRequest::p_Finish() { return DeliverReply(); }

// The socket side of the desktop request has nothing to do here.
int c_HttpRequest::p_OnConnectComplete(bool, c_Socket *) { return 0; }
int c_HttpRequest::p_OnSendComplete(c_DataBuffer *, int, int, c_Socket *) { return 0; }
int c_HttpRequest::p_OnReceiveComplete(c_DataBuffer *, int, int, c_Socket *) { return 0; }
