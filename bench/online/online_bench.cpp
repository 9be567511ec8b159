// Costs of the online score client's main-thread work: scrambling a report,
// and reading a reply into the online mirror, for a whole table and for a
// hostile megabyte of separators.
#include <benchmark/benchmark.h>

#include <string>

#include "framework/report_keyword.h"
#include "framework/uzar.h"
#include "game/my_game.h"

namespace {

void Init() {
    static bool done = false;
    if (done) return;
    done = true;
    bb_uzar_InitState();
    bb_uzar_SetGameNumber(513);
    bb_uzar_SetKeyword("Plimwick Paints Every Tile While Hoppers Dodge Foes");
}

void BM_ScrambleReport(benchmark::State &state) {
    Init();
    const String report("20240305090702041{Ann Bo       {0513{0001{0000{1500{12{20{3{7000{70{UZAR{");
    for (auto _ : state) benchmark::DoNotOptimize(bb_uzar_Scramble(report));
}
BENCHMARK(BM_ScrambleReport);

String FullReply() {
    std::string reply = "OnlineScores{";
    for (int t = 1; t <= 3; ++t) {
        reply += "type{";
        for (int k = 0; k < 5; ++k) reply += "Player " + std::to_string(k) + "{" + std::to_string(9000 - k) + "{a{b{";
        reply += "end{";
    }
    return String(reply.c_str());
}

void BM_ReadFullTable(benchmark::State &state) {
    Init();
    c_MyGame app;
    const String reply = FullReply();
    for (auto _ : state) app.p_ManageOnline(reply);
}
BENCHMARK(BM_ReadFullTable);

void BM_ReadMegabyteOfSeparators(benchmark::State &state) {
    Init();
    c_MyGame app;
    const String reply = String("OnlineScores") + String(std::u16string(1 << 20, u'{'));
    for (auto _ : state) app.p_ManageOnline(reply);
    state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_ReadMegabyteOfSeparators);

}  // namespace
