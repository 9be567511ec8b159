// Address settings and X-Forwarded-For from outside. The input is lines:
// network settings, then the connection's address, then the header.
//  - A setting the server accepts is an address the system's own parser
//    reads, with a prefix in range; a network holds exactly the addresses
//    that agree with it in the prefix's bits (each bit flipped in turn),
//    written in either form an IPv4 client may come as.
//  - A list holds an address when one of its networks does.
//  - The client's address is the connection's, or an entry of the header
//    that only trusted proxies stand to the right of; and once it is an
//    address no trusted proxy has, nothing a client writes further left
//    changes it.
#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "server/networks.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

std::vector<std::string> Split(std::string_view text, char by) {
    std::vector<std::string> out;
    while (true) {
        const std::size_t at = text.find(by);
        out.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos) return out;
        text.remove_prefix(at + 1);
    }
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

constexpr std::uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

// The system's reading of an address, as 16 bytes with IPv4 mapped.
bool Address(const std::string &text, std::array<std::uint8_t, 16> &bytes) {
    // The system's parser stops at a zero byte; the text must not.
    if (text.find('\0') != std::string::npos) return false;
    in_addr a4{};
    if (inet_pton(AF_INET, text.c_str(), &a4) == 1) {
        std::memcpy(bytes.data(), kMapped, 12);
        std::memcpy(bytes.data() + 12, &a4, 4);
        return true;
    }
    in6_addr a6{};
    if (inet_pton(AF_INET6, text.c_str(), &a6) != 1) return false;
    std::memcpy(bytes.data(), &a6, 16);
    return true;
}

bool IsMapped(const std::array<std::uint8_t, 16> &bytes) { return std::memcmp(bytes.data(), kMapped, 12) == 0; }

// Every way the address may be written by a client: IPv6 text, and for a
// mapped one its IPv4 text too.
std::vector<std::string> Texts(const std::array<std::uint8_t, 16> &bytes) {
    std::vector<std::string> out;
    char text[INET6_ADDRSTRLEN];
    if (inet_ntop(AF_INET6, bytes.data(), text, sizeof text)) out.emplace_back(text);
    if (IsMapped(bytes) && inet_ntop(AF_INET, bytes.data() + 12, text, sizeof text)) out.emplace_back(text);
    return out;
}

// A setting the server accepted: its address and how many leading bits of
// the 16 bytes it fixes (an IPv4 prefix counts from the mapped part).
void CheckNetwork(const std::string &setting) {
    const std::size_t slash = setting.find('/');
    std::array<std::uint8_t, 16> bytes{};
    Check(Address(setting.substr(0, slash), bytes));
    const bool v4 = IsMapped(bytes);
    int bits = 128;
    if (slash != std::string::npos) {
        // Decimal digits only (no sign, no space), within the family's width.
        const std::string prefix = setting.substr(slash + 1);
        Check(!prefix.empty() && prefix.find_first_not_of("0123456789") == std::string::npos);
        int n = 0;
        for (const char c : prefix) n = std::min(1000, n * 10 + (c - '0'));
        Check(n <= (v4 ? 32 : 128));
        bits = v4 ? 96 + n : n;
    }
    const scores::NetworkList one({setting});
    for (const std::string &text : Texts(bytes)) Check(one.Contains(text));
    for (int bit = 0; bit < 128; ++bit) {
        std::array<std::uint8_t, 16> other = bytes;
        other[static_cast<std::size_t>(bit / 8)] ^= static_cast<std::uint8_t>(0x80 >> (bit % 8));
        for (const std::string &text : Texts(other)) Check(one.Contains(text) == (bit >= bits));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::vector<std::string> lines = Split(std::string_view(reinterpret_cast<const char *>(data), size), '\n');
    if (lines.size() < 3 || lines.size() > 10) return 0;
    const std::string &peer = lines[lines.size() - 2], &forwarded = lines.back();

    std::vector<std::string> settings;
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
        if (!scores::ValidNetwork(lines[i])) continue;
        CheckNetwork(lines[i]);
        settings.push_back(lines[i]);
    }
    const scores::NetworkList trusted(settings);
    Check(trusted.Empty() == settings.empty());
    const auto listed = [&](std::string_view address) {
        bool any = false;
        for (const std::string &s : settings) any = any || scores::NetworkList({s}).Contains(address);
        return any;
    };
    Check(trusted.Contains(peer) == listed(peer));

    const std::string client = scores::ClientAddress(peer, forwarded, trusted);
    if (forwarded.empty() || !trusted.Contains(peer)) {
        Check(client == peer);
        return 0;
    }
    // Where the client came from: the connection itself (position n) or
    // entry p of the header. Every entry right of it is an address a
    // trusted proxy has, and the scan stopped there for a reason: the
    // entry left of it is unreadable, or it is no proxy's, or it is the
    // first entry.
    const std::vector<std::string> items = Split(forwarded, ',');
    const std::size_t n = items.size();
    std::array<std::uint8_t, 16> bytes{};
    const auto readable = [&](std::size_t i) { return Address(std::string(Trim(items[i])), bytes); };
    bool explained = false;
    for (std::size_t p = n + 1; p-- > 0 && !explained;) {
        bool believed = true;
        for (std::size_t i = p + 1; i < n && believed; ++i)
            believed = readable(i) && trusted.Contains(Trim(items[i]));
        if (!believed) continue;
        if (p == n)
            explained = client == peer && !readable(n - 1);
        else
            explained = Trim(items[p]) == client && readable(p) &&
                        (!trusted.Contains(client) || p == 0 || !readable(p - 1));
    }
    Check(explained);
    // An address no proxy has is a client that proxies vouched for: what
    // anyone wrote further left cannot move the answer.
    if (!trusted.Contains(client)) {
        Check(scores::ClientAddress(peer, "6.6.6.6, " + forwarded, trusted) == client);
        Check(scores::ClientAddress(peer, "junk," + forwarded, trusted) == client);
    }
    return 0;
}
