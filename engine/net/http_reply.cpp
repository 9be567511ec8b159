// The parts of c_HttpRequest that do not depend on how the bytes travel: the
// request's bounds, the checks every reply passes (its age, its body's size),
// and handing the finished reply to its handler. The desktop reads replies
// from a socket (http.cpp), the browser gets them whole from its fetch
// (http_fetch.cpp); both end here.
#include "engine/net/http.h"

#include <string>

c_HttpRequest *c_HttpRequest::m_new2(String method, String url, c_IOnHttpRequestComplete *onComplete) {
    m_new();
    p_Open(method, url, onComplete);
    return this;
}

int c_HttpRequest::p_SetTimeouts(int connectMillis, int ioMillis) {
    m__connectTimeout = connectMillis;
    m__ioTimeout = ioMillis;
    return 0;
}

int c_HttpRequest::p_SetLimits(int maxBodyBytes, int deadlineMillis) {
    m__maxBody = maxBodyBytes;
    m__deadline = deadlineMillis;
    return 0;
}

bool c_HttpRequest::PastDeadline() const {
    return m__deadline >= 0 && std::chrono::steady_clock::now() - m__started >= std::chrono::milliseconds(m__deadline);
}

bool c_HttpRequest::BodyFits(long long bytes) const {
    return m__maxBody < 0 || bytes <= static_cast<long long>(m__maxBody) - m__bytesReceived;
}

void c_HttpRequest::AddBody(String piece, int bytes) {
    m__bytesReceived += bytes;
    m__response->push_back(std::move(piece));
}

int c_HttpRequest::Fail() {
    m__status = -1;
    m__response.reset();
    return p_Finish();
}

int c_HttpRequest::DeliverReply() {
    if (m__response) {
        std::u16string text;
        for (const String &piece : *m__response) text += piece.Units();
        m__responseText = String(std::move(text));
    }
    if (m__onComplete) m__onComplete->p_OnHttpRequestComplete(this);
    return 0;
}
