// The digest of the rules a replay was recorded under, kept apart from the
// file format so that the format's reader needs nothing of the game.
#include <cstring>

#include "game/layouts.h"
#include "game/replay_format.h"

namespace replay {

namespace {

// Raised by hand whenever the play's rules change in a way that changes
// where a game goes: replays recorded under the old rules then read as
// "rules version unknown" instead of failing to reproduce.
constexpr const char *kRulesVersion = "plimwick rules 1";

std::uint64_t Fnv(std::uint64_t h, const void *data, std::size_t size) {
    const auto *p = static_cast<const std::uint8_t *>(data);
    for (std::size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace

std::uint64_t RulesDigest() {
    static const std::uint64_t digest = [] {
        std::uint64_t h = 14695981039346656037ull;
        h = Fnv(h, kRulesVersion, std::strlen(kRulesVersion));
        for (int n = 0; n < bb_levs_Count; ++n) {
            const std::string cells = bb_levs_GetLevDat(n).ToUtf8();
            h = Fnv(h, cells.data(), cells.size());
        }
        return h;
    }();
    return digest;
}

}  // namespace replay
