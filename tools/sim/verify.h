// Judges a replay by playing it through the game's own update code,
// headless: the verifier's one code path, used by `plimwick-sim --replay`
// and by the score server's verifier program alike.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "game/replay_format.h"
#include "game/replay_play.h"

namespace plimsim {

enum class VerdictKind { Reproduces, DoesNotReproduce, RulesUnknown, Damaged };

// The words the verdicts are known by.
const char *VerdictText(VerdictKind kind);

struct Verdict {
    VerdictKind kind = VerdictKind::Damaged;
    std::string detail;             // why, when it is not Reproduces
    replay::Replay replay;          // as read (header fields valid unless Damaged)
    replay::Final final;            // what the play reached
    std::uint64_t updatesPlayed = 0;
};

// Plays at most maxUpdates updates; a replay holding more is refused unplayed.
Verdict Verify(const std::vector<std::uint8_t> &bytes, std::uint32_t maxUpdates = replay::kMaxUpdates);

// One line of "key=value" fields (verdict first, its words with "-" for
// spaces), for programs.
void PrintVerdictLine(const Verdict &verdict, std::ostream &out);
// The verdict and the final state for people.
void PrintVerdict(const Verdict &verdict, std::ostream &out);

}  // namespace plimsim
