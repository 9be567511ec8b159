/*
 * Judges a recorded replay by playing it again: the cheap checks come first (decoding, the rules
 * digest, the length) and only then is a host built and the inputs stepped through it. A played
 * game reproduces only when no fault arose, the game is no longer playing and its final score,
 * events, end reason and levels all equal the recorded ones. The result can be printed as a single
 * line of key=value fields or as a few readable lines.
 */
#include "tools/sim/verify.h"

#include "framework/uzar.h"
#include "tools/sim/host.h"

namespace plimsim {

namespace {

// No asset is needed to judge a game; a folder that holds none keeps the
// loader from decoding images.
constexpr const char *kNoData = "/nonexistent-plimwick-data";

// Turns a verdict into one token for the key=value line, e.g. "does not reproduce" becomes
// "does-not-reproduce".
std::string Dashed(const char *text) {
    std::string s = text;
    for (char &c : s)
        if (c == ' ') c = '-';
    return s;
}

}  // namespace

const char *VerdictText(VerdictKind kind) {
    switch (kind) {
        case VerdictKind::Reproduces: return "reproduces";
        case VerdictKind::DoesNotReproduce: return "does not reproduce";
        case VerdictKind::RulesUnknown: return "rules version unknown";
        case VerdictKind::Damaged: return "damaged";
    }
    // A value outside the four kinds prints as damaged.
    return "damaged";
}

Verdict Verify(const std::vector<std::uint8_t> &bytes, std::uint32_t maxUpdates) {
    Verdict v;
    const replay::ReadError error = replay::Decode(bytes, v.replay);
    if (error != replay::ReadError::None) {
        v.kind = VerdictKind::Damaged;
        v.detail = replay::Describe(error);
        return v;
    }
    if (v.replay.rules != replay::RulesDigest()) {
        v.kind = VerdictKind::RulesUnknown;
        v.detail = "recorded under other rules";
        return v;
    }
    // The length is judged before any host exists, so an over-long recording is refused as damaged
    // without being played.
    if (v.replay.inputs.size() > maxUpdates) {
        v.kind = VerdictKind::Damaged;
        v.detail = "longer than the verifier plays (" + std::to_string(maxUpdates) + " updates)";
        return v;
    }

    // Built only after every check passes; the game's state is global, so this host must be the
    // only one alive while it plays.
    Host host(kNoData, 0);
    host.Start();
    host.FinishLoading();
    replay::Playback playback(v.replay);
    playback.Begin();
    while (!playback.Finished()) {
        // A false step ends the playback early; the played count then shows how far it got and the
        // fault, if set, decides the verdict.
        if (!playback.Step(false)) break;
    }
    v.updatesPlayed = playback.Played();
    v.final = replay::ReadFinal();
    // The order matters: a playback fault wins over a recording that stops while the game is still
    // playing, and both win over a mismatch in the compared fields.
    if (!playback.Fault().empty()) {
        v.kind = VerdictKind::DoesNotReproduce;
        v.detail = playback.Fault();
    } else if (bb_uzar_UZAR_GameMode == kModePlaying) {
        v.kind = VerdictKind::DoesNotReproduce;
        v.detail = "the recording ends before the game does";
    } else if (v.final.score != v.replay.score || v.final.events != v.replay.events ||
               v.final.endReason != v.replay.endReason || v.final.levels != v.replay.levels) {
        v.kind = VerdictKind::DoesNotReproduce;
        v.detail = "the game ends otherwise than the replay says";
    } else {
        v.kind = VerdictKind::Reproduces;
    }
    return v;
}

void PrintVerdictLine(const Verdict &v, std::ostream &out) {
    out << "verdict=" << Dashed(VerdictText(v.kind));
    // A damaged replay prints only its verdict, since its decoded fields cannot be relied on.
    if (v.kind != VerdictKind::Damaged) {
        out << " player=" << v.replay.playerId << " difficulty=" << v.replay.difficulty << " score=" << v.replay.score
            << " events=" << v.replay.events << " end=" << v.replay.endReason << " levels=" << v.replay.levels
            << " updates=" << v.replay.inputs.size() << " played=" << v.updatesPlayed << " final_score=" << v.final.score
            << " final_events=" << v.final.events << " final_end=" << v.final.endReason;
    }
    out << "\n";
    out.flush();
}

void PrintVerdict(const Verdict &v, std::ostream &out) {
    out << VerdictText(v.kind);
    if (!v.detail.empty()) out << ": " << v.detail;
    out << "\n";
    // Nothing was played for these two kinds, so only the verdict line is printed.
    if (v.kind == VerdictKind::Damaged || v.kind == VerdictKind::RulesUnknown) {
        out.flush();
        return;
    }
    out << "player " << v.replay.playerId << " \"" << v.replay.name << "\" difficulty " << v.replay.difficulty
        << " seed " << v.replay.seed << " updates " << v.replay.inputs.size() << "\n";
    out << "recorded score " << v.replay.score << " events " << v.replay.events << " end " << v.replay.endReason
        << " levels " << v.replay.levels << "\n";
    out << "played   score " << v.final.score << " events " << v.final.events << " end " << v.final.endReason
        << " levels " << v.final.levels << " after " << v.updatesPlayed << " updates\n";
    out.flush();
}

}  // namespace plimsim
