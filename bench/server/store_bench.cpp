// The score server's parts without HTTP: reading one report as the game
// sends it, and recording reports in the SQLite store (each its own
// transaction), for new players and for players reporting the same bests
// again. Shows what the store alone can take, apart from the network side.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "server/report.h"
#include "server/store.h"
#include "tests/server/encode.h"

namespace {

void BM_DecodeReport(benchmark::State &state) {
    const scores::ReportDecoder decoder(scorestest::kKeyword, 513, {1}, scores::Limits{});
    const std::string query =
        scorestest::Query(scorestest::Payload(scorestest::PlayerId(7), "Hopper Jo    ", {{{1200, 300}, {0, 0}, {45, 12}}}));
    scores::Report report;
    for (auto _ : state) benchmark::DoNotOptimize(decoder.Decode(query, report));
}
BENCHMARK(BM_DecodeReport);

void RecordReports(benchmark::State &state, const std::string &synchronous, bool returning) {
    char folder[] = "/tmp/plim-store-bench-XXXXXX";
    if (!mkdtemp(folder)) return state.SkipWithError("no temporary folder");
    std::string error;
    {
        auto store = scores::OpenSqliteStore(std::string(folder) + "/scores.db", synchronous, error);
        if (!store) return state.SkipWithError(error.c_str());
        scores::Report report;
        report.name = "Bench        ";
        report.version = 1;
        int n = 0;
        for (auto _ : state) {
            const int player = returning ? n % 1000 : n;
            ++n;
            report.id = scorestest::PlayerId(player);
            report.best = {{{1000 + player % 5000, 100}, {0, 0}, {700 + player % 300, 70}}};
            scores::Outcome outcome;
            if (!store->Record(report, n, outcome)) return state.SkipWithError("record failed");
        }
        state.SetItemsProcessed(state.iterations());
    }
    std::filesystem::remove_all(folder);
}

void BM_SqliteNewPlayers(benchmark::State &state) { RecordReports(state, "normal", false); }
void BM_SqliteReturningPlayers(benchmark::State &state) { RecordReports(state, "normal", true); }
void BM_SqliteFullSyncNewPlayers(benchmark::State &state) { RecordReports(state, "full", false); }
BENCHMARK(BM_SqliteNewPlayers)->Iterations(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteReturningPlayers)->Iterations(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteFullSyncNewPlayers)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
