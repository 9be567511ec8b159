/*
 * Turns address and network texts into one 16-byte form, with IPv4 mapped as ::ffff:a.b.c.d, so
 * that a NetworkList can match any client address against any network by comparing prefix bits.
 * ParseNetwork adds 96 to an IPv4 prefix so that both families count bits across the same 16
 * bytes. ClientAddress uses a NetworkList of trusted proxies and walks X-Forwarded-For from its
 * right end.
 */
#include "server/networks.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>

namespace scores {
namespace {

// An address as 16 bytes, IPv4 mapped into IPv6 (::ffff:a.b.c.d).
bool Parse(std::string_view text, std::array<std::uint8_t, 16> &out, bool &v4) {
    // The system's parser stops at a zero byte: "10.0.0.1\0junk" would pass
    // as 10.0.0.1 and then be kept, and logged, as the longer text.
    if (text.size() > 45 || text.find('\0') != std::string_view::npos) return false;
    // inet_pton needs a zero-terminated string, so the view is copied.
    const std::string s(text);
    in_addr a4{};
    if (inet_pton(AF_INET, s.c_str(), &a4) == 1) {
        out.fill(0);
        // Bytes 10 and 11 set to 0xff, with the rest zero, give the ::ffff:0:0/96 mapped form that
        // IPv6 sockets report for IPv4 clients.
        out[10] = out[11] = 0xff;
        std::memcpy(out.data() + 12, &a4, 4);
        v4 = true;
        return true;
    }
    in6_addr a6{};
    if (inet_pton(AF_INET6, s.c_str(), &a6) == 1) {
        std::memcpy(out.data(), &a6, 16);
        static const std::uint8_t mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        v4 = std::memcmp(out.data(), mapped, 12) == 0;
        return true;
    }
    return false;
}

bool ParseNetwork(const std::string &text, std::array<std::uint8_t, 16> &bytes, int &bits) {
    const size_t slash = text.find('/');
    bool v4 = false;
    // With no slash, substr(0, npos) takes the whole text, and the prefix stays at the family's
    // full length.
    if (!Parse(std::string_view(text).substr(0, slash), bytes, v4)) return false;
    const int most = v4 ? 32 : 128;
    int prefix = most;
    if (slash != std::string::npos) {
        const char *b = text.data() + slash + 1, *e = text.data() + text.size();
        // Digits only: from_chars would also take "-0".
        if (b == e || *b < '0' || *b > '9') return false;
        auto [end, ec] = std::from_chars(b, e, prefix);
        if (ec != std::errc() || end != e || prefix > most) return false;
    }
    bits = v4 ? prefix + 96 : prefix;
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

bool ValidNetwork(const std::string &text) {
    std::array<std::uint8_t, 16> bytes{};
    int bits = 0;
    return ParseNetwork(text, bytes, bits);
}

NetworkList::NetworkList(const std::vector<std::string> &entries) {
    for (const std::string &e : entries) {
        Net n;
        if (ParseNetwork(e, n.bytes, n.bits)) nets_.push_back(n);
    }
}

bool NetworkList::Contains(std::string_view address) const {
    std::array<std::uint8_t, 16> a{};
    bool v4 = false;
    if (!Parse(address, a, v4)) return false;
    for (const Net &n : nets_) {
        // For example, bits 100 gives whole 12 and rest 4: twelve bytes are compared outright,
        // then the top four bits of byte 12 under mask 0xf0. Bits 0 compares nothing and matches
        // every address.
        const int whole = n.bits / 8, rest = n.bits % 8;
        if (std::memcmp(a.data(), n.bytes.data(), static_cast<size_t>(whole)) != 0) continue;
        if (rest != 0) {
            const auto mask = static_cast<std::uint8_t>(0xff << (8 - rest));
            if ((a[static_cast<size_t>(whole)] & mask) != (n.bytes[static_cast<size_t>(whole)] & mask)) continue;
        }
        return true;
    }
    return false;
}

std::string ClientAddress(const std::string &peer, const std::string &forwarded, const NetworkList &trusted) {
    // The header is ignored unless the connection itself comes from a trusted proxy.
    if (forwarded.empty() || trusted.Empty() || !trusted.Contains(peer)) return peer;
    std::string_view rest(forwarded);
    std::string client = peer;
    // From the right: each hop a trusted proxy vouches for the one before.
    while (!rest.empty()) {
        const size_t comma = rest.rfind(',');
        const std::string_view item = Trim(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
        std::array<std::uint8_t, 16> bytes{};
        bool v4 = false;
        if (!Parse(item, bytes, v4)) return client;  // garbled: stop at the last hop believed
        client = std::string(item);
        if (!trusted.Contains(item)) return client;
    }
    return client;
}

}  // namespace scores
