// Lists of client addresses and networks from the settings ("127.0.0.0/8",
// "::1", "10.1.2.3"): who may read the metrics, whose X-Forwarded-For is
// believed. An IPv4 client reaching an IPv6 socket ("::ffff:10.1.2.3") is
// matched as the IPv4 address it is.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scores {

// An address or a network in the forms above.
bool ValidNetwork(const std::string &text);

class NetworkList {
public:
    NetworkList() = default;
    explicit NetworkList(const std::vector<std::string> &entries);  // entries already validated
    bool Contains(std::string_view address) const;
    bool Empty() const { return nets_.empty(); }

private:
    struct Net {
        std::array<std::uint8_t, 16> bytes{};
        int bits = 0;  // prefix length within the 16 bytes (an IPv4 network is mapped)
    };
    std::vector<Net> nets_;
};

// The address a request comes from: the connection's, unless that is a
// trusted proxy, when it is the last address in X-Forwarded-For that is not
// itself a trusted proxy (the proxies nearest the server append; anything
// further left a client may have written). `forwarded` is every
// X-Forwarded-For header value joined with ",". An unreadable entry makes
// the proxy's own address count.
std::string ClientAddress(const std::string &peer, const std::string &forwarded, const NetworkList &trusted);

}  // namespace scores
