// Replays: what recording costs inside the game's update (the two hooks of
// a play update, against the play update itself), how many bytes a minute of
// play takes, and what verifying costs: CPU per minute of play and replays
// verified per second on one core.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/uzar.h"
#include "game/replay_format.h"
#include "game/replay_recorder.h"
#include "game/tower.h"
#include "tools/sim/bot.h"
#include "tools/sim/host.h"
#include "tools/sim/verify.h"

namespace {

constexpr double kUpdatesPerMinute = 60.0 * 60.0;

std::unique_ptr<plimsim::Host> Playing(int type, int seed) {
    auto host = std::make_unique<plimsim::Host>(plimsim::Host::DataBesideExecutable(), seed);
    host->Start();
    host->FinishLoading();
    host->ChooseDifficulty(type);
    host->Update();
    return host;
}

// Whole games played by the plain bot, recorded through the real update.
std::vector<std::vector<std::uint8_t>> &Games() {
    static std::vector<std::vector<std::uint8_t>> games = [] {
        std::vector<std::vector<std::uint8_t>> out;
        for (int seed : {3, 8, 31}) {
            auto host = Playing(3, seed);
            plimsim::Bot bot(false);
            int held = 0;
            for (int i = 0; i < 200000 && bb_uzar_UZAR_GameMode == kModePlaying; ++i) {
                const int key = bb_uzar_UZAR_EndofGame ? 0 : bot.Choose();
                if (key != held) {
                    if (held) host->KeyUp(held);
                    if (key) host->KeyDown(key);
                    held = key;
                }
                host->Update();
            }
            for (int i = 0; i < 10; ++i) host->Update();
            out.push_back(replay::LastRecorded());
        }
        return out;
    }();
    return games;
}

// The recorder's two hooks in a play update, alone.
void BM_RecorderHooksPerUpdate(benchmark::State &state) {
    auto host = Playing(3, 77);
    for (int i = 0; i < 300; ++i) host->Update();
    for (auto _ : state) {
        bb_game_ReplayAfterControls();
        bb_game_ReplayAfterScreens();
    }
}
BENCHMARK(BM_RecorderHooksPerUpdate);

// The whole update of the same play, hooks included, for comparison.
void BM_PlayUpdateWithRecorder(benchmark::State &state) {
    auto host = Playing(3, 77);
    for (int i = 0; i < 300; ++i) host->Update();
    for (auto _ : state) host->Update();
}
BENCHMARK(BM_PlayUpdateWithRecorder)->Unit(benchmark::kMicrosecond);

// Verifying recorded games: CPU per minute of play and replays a second.
void BM_VerifyGame(benchmark::State &state) {
    const std::vector<std::uint8_t> &game = Games()[static_cast<std::size_t>(state.range(0))];
    replay::Replay r;
    replay::Decode(game, r);
    for (auto _ : state) {
        const plimsim::Verdict v = plimsim::Verify(game);
        if (v.kind != plimsim::VerdictKind::Reproduces) state.SkipWithError("does not reproduce");
    }
    const double minutes = static_cast<double>(r.inputs.size()) / kUpdatesPerMinute;
    state.counters["minutes"] = minutes;
    state.counters["bytes_per_minute"] = static_cast<double>(game.size()) / minutes;
    state.counters["replays_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ms_per_minute"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * minutes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VerifyGame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
