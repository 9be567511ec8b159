// HTTP replies from outside, fed to a request as receive completions split in
// every way: the request either finishes exactly once or asks for more
// within its receive buffer, and never reads or writes outside a buffer (the
// sanitizers watch the bytes; the feed socket checks each requested range).
#include <cstdint>
#include <cstdlib>

#include "tests/net/feed_socket.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2) return 0;
    const int mode = data[0];
    std::uint32_t random = data[1] * 2654435761u + 1;
    const std::uint8_t *reply = data + 2;
    const std::size_t length = size - 2;

    nettest::RequestProbe probe;
    nettest::FeedSocket feed;
    c_HttpRequest request;
    request.m_new2("GET", "http://scores.example/Scores.php?Game=3", &probe);
    nettest::ConnectOverFeed(&request, &feed);
    Check(feed.sends.size() == 1);
    if (mode & 1) feed.CompleteSend(0);

    std::size_t at = 0;
    for (std::size_t step = 0; step < length + 4 && probe.calls == 0; ++step) {
        // Neither finished nor reading would leave the request hanging.
        Check(feed.receiving);
        if (at == length) {
            feed.End(mode & 8 ? -1 : 0);
            continue;
        }
        std::size_t chunk = length - at;
        random = random * 1664525u + 1013904223u;
        switch ((mode >> 1) & 3) {
            case 1: chunk = 1; break;
            case 2: chunk = std::min<std::size_t>(chunk, 1 + (random >> 16) % 64); break;
            case 3: chunk = std::min<std::size_t>(chunk, 1 + (random >> 8) % 20000); break;
            default: break;
        }
        at += static_cast<std::size_t>(feed.Feed(reply + at, static_cast<int>(chunk)));
    }
    Check(probe.calls == 1);
    Check(!feed.receiving);
    Check(!feed.p_IsOpen());
    Check(probe.bytes >= 0 && static_cast<std::size_t>(probe.bytes) <= length);
    Check(probe.status != -1 || probe.text.Empty() || request.m__response.has_value());
    // Late completions change nothing.
    feed.CompleteSend(0);
    Check(probe.calls == 1);
    return 0;
}
