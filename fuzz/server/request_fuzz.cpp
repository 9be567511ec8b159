// Request heads from outside, arriving in pieces of any size: the reader
// comes to the same verdict whatever the pieces, never asks to hold more of
// an unfinished head than its limit, frames a request only where its head
// really ends (with a body no larger than allowed), refuses only with the
// statuses it has, and describes any bytes for the log without the query.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/request_reader.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

struct Verdict {
    scores::RequestReader::Status status;
    std::size_t size, head;
    int refusal;
};

// Feeds `bytes` growing by the piece sizes the seed draws, as a connection
// reads them, and stops at the first verdict.
// `seed` 0: each read takes all the reader wants.
Verdict Feed(const scores::RequestLimits &limits, std::string_view bytes, std::uint32_t seed) {
    scores::RequestReader reader(limits);
    std::size_t have = 0;
    while (true) {
        const std::size_t want = reader.Wanted(have);
        Check(want > 0);
        std::size_t piece = want;
        if (seed != 0) {
            seed = seed * 1103515245u + 12345u;
            piece = 1 + (seed >> 16) % 97;
        }
        have = std::min(bytes.size(), have + std::min(piece, want));
        const auto status = reader.Scan(bytes.substr(0, have));
        if (status == scores::RequestReader::Status::NeedMore) {
            if (!reader.HeadDone()) Check(have <= limits.maxHead);
            if (have == bytes.size()) return {status, 0, 0, 0};
            continue;
        }
        return {status, reader.Size(), reader.HeadSize(), reader.Refusal()};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2) return 0;
    // The first two bytes pick small limits, so inputs reach every one.
    scores::RequestLimits limits;
    limits.maxLine = 16 + data[0] % 64;
    limits.maxHead = limits.maxLine + data[1] % 256;
    limits.maxHeaders = 1 + data[0] % 8;
    limits.maxBody = data[1] % 64;
    std::string_view bytes(reinterpret_cast<const char *>(data) + 2, size - 2);

    // Requests one after another on one connection.
    for (int request = 0; request < 64 && !bytes.empty(); ++request) {
        const Verdict whole = Feed(limits, bytes, 0);
        const Verdict pieces = Feed(limits, bytes, static_cast<std::uint32_t>(size * 7919u + request) | 1u);
        Check(whole.status == pieces.status && whole.size == pieces.size && whole.refusal == pieces.refusal);

        std::string method, path;
        scores::RequestReader::Describe(bytes, method, path);
        Check(!method.empty() && !path.empty() && method.size() <= 128 && path.size() <= 128);
        Check(path.find('?') == std::string::npos);

        if (whole.status == scores::RequestReader::Status::Refused) {
            const int r = whole.refusal;
            Check(r == 400 || r == 411 || r == 413 || r == 414 || r == 431);
            return 0;
        }
        if (whole.status == scores::RequestReader::Status::NeedMore) return 0;
        // Framed: the head ends in an empty line, within its limit; the body
        // is within its own.
        Check(whole.head >= 4 && whole.head <= limits.maxHead);
        Check(whole.size <= bytes.size() && whole.size >= whole.head);
        Check(bytes.substr(whole.head - 4, 4) == "\r\n\r\n");
        Check(whole.size - whole.head <= limits.maxBody);
        bytes.remove_prefix(whole.size);
    }
    return 0;
}
