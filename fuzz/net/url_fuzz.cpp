// URL texts from outside: any text parses, the fields keep their shapes, and
// parsing again leaves nothing of the earlier text behind.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/net/http.h"
#include "engine/net/url.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// Odd first byte: the rest is 16-bit units (little-endian pairs); otherwise
// one unit per byte.
String TextOf(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return String();
    if ((data[0] & 1) == 0) return String::FromBytes(data + 1, size - 1);
    std::u16string units;
    for (std::size_t i = 1; i + 1 < size; i += 2) units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    return String(std::move(units));
}

bool Same(const c_Url &a, const c_Url &b) {
    return a.m__url == b.m__url && a.m__scheme == b.m__scheme && a.m__username == b.m__username &&
           a.m__password == b.m__password && a.m__domain == b.m__domain && a.m__port == b.m__port &&
           a.m__path == b.m__path && a.m__query == b.m__query && a.m__fragment == b.m__fragment;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const String text = TextOf(data, size);
    c_Url url;
    url.m_new(text, "http", 80);

    Check(url.m__path.StartsWith("/"));
    for (const char *mark : {"/", "?", "#"}) Check(!url.m__domain.Contains(mark));
    Check(!url.m__query.Contains("#"));
    for (const String *field : {&url.m__username, &url.m__password, &url.m__domain, &url.m__path, &url.m__query,
                                &url.m__fragment}) {
        Check(field->Empty() || *field == String("/") || text.Contains(*field));
    }
    String full = url.m__path;
    if (!url.m__query.Empty()) full += String("?") + url.m__query;
    if (!url.m__fragment.Empty()) full += String("#") + url.m__fragment;
    Check(url.p_FullPath() == full);

    c_Url again;
    again.m_new("ftp://u:p@elsewhere:21/old?q#f", "http", 80);
    again.p_Set2(text);
    Check(Same(url, again));

    // The request head built from it.
    c_HttpRequest request;
    request.m_new2("GET", text, nullptr);
    Check(request.m__header.size() == 2);
    Check(request.m__header[0] == String("GET /") + url.p_FullPath() + " HTTP/1.0");
    return 0;
}
