#include "engine/net/url.h"

c_Url *c_Url::m_new(String url, String defaultScheme, int defaultPort) {
    m__defaultScheme = defaultScheme;
    m__defaultPort = defaultPort;
    p_Set2(url);
    return this;
}

int c_Url::p_Set2(String url) {
    m__url = url;
    m__scheme = m__defaultScheme;
    m__username = String();
    m__password = String();
    m__domain = String();
    m__port = m__defaultPort;
    m__path = "/";
    m__query = String();
    m__fragment = String();

    const int length = url.Length();
    int q = url.Find("?");
    int h = url.Find("#");
    // A "?" after the "#" belongs to the fragment.
    if (q >= 0 && h >= 0 && q > h) q = -1;
    const int end = q >= 0 ? q : h >= 0 ? h : length;

    // The searches run over the whole text; marks at or past the end of the
    // address part do not count.
    auto find = [&](const char *mark, int from) {
        int at = url.Find(mark, from);
        return at >= 0 && at < end ? at : -1;
    };

    int a = 0;
    if (int s = find("://", 0); s >= 0) {
        m__scheme = url.Slice(0, s);
        a = s + 3;
    }
    // User information ends at a "@" before the first "/": one inside the
    // path belongs to the path.
    const int slash = url.Find("/", a);
    if (int t = find("@", a); t >= 0 && (slash < 0 || t < slash)) {
        int c = url.Find(":", a);
        if (c >= 0 && c < t) {
            m__username = url.Slice(a, c);
            m__password = url.Slice(c + 1, t);
        } else {
            m__username = url.Slice(a, t);
        }
        a = t + 1;
    }
    const int c = find(":", a);
    const int p = find("/", a);
    if (p >= 0 && c >= 0 && c < p) {
        m__domain = url.Slice(a, c);
        m__port = url.Slice(c + 1, p).ToInt();
        m__path = url.Slice(p, end);
    } else if (p >= 0) {
        m__domain = url.Slice(a, p);
        m__path = url.Slice(p, end);
    } else if (c >= 0) {
        m__domain = url.Slice(a, c);
        m__port = url.Slice(c + 1, end).ToInt();
    } else {
        m__domain = url.Slice(a, end);
    }

    if (q >= 0) m__query = url.Slice(q + 1, h >= 0 ? h : length);
    if (h >= 0) m__fragment = url.Slice(h + 1, length);
    return 0;
}

String c_Url::p_FullPath() const {
    String path = m__path;
    if (!m__query.Empty()) path += String("?") + m__query;
    if (!m__fragment.Empty()) path += String("#") + m__fragment;
    return path;
}
