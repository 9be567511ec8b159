// Replay files from outside through the reader: it never reads past the
// bytes it was given, never holds more updates than a replay may, and what
// it accepts it writes back to a file that reads the same.
#include <cstdint>
#include <cstdlib>

#include "game/replay_format.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    replay::Replay r;
    if (replay::Decode(data, size, r) != replay::ReadError::None) return 0;
    Check(!r.inputs.empty() && r.inputs.size() <= replay::kMaxUpdates);
    Check(r.difficulty >= 1 && r.difficulty <= 3);
    Check(r.playerId.size() == replay::kIdLength && r.name.size() == replay::kNameLength);
    for (const replay::ScreenChange &c : r.screens) Check(c.from <= r.inputs.size());
    replay::Replay again;
    Check(replay::Decode(replay::Encode(r), again) == replay::ReadError::None);
    Check(again.inputs == r.inputs && again.screens == r.screens && again.seed == r.seed && again.score == r.score);
    return 0;
}
