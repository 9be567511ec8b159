// The score server's parts without HTTP: reading one report as the game
// sends it, and recording reports in the SQLite store, for new players and
// for players reporting the same bests again, from one thread (every report
// its own commit) and from 16 (reports waiting together share a commit).
// Shows what the store alone can take, apart from the network side.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>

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

// Reports come from several threads at once, as from the HTTP threads, and
// share commits the way they do in the server. The process's CPU time per
// report is the figure to watch: it includes the writer and checkpoint
// threads, which the calling threads' own time would leave out.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void RecordReports(benchmark::State &state, const std::string &synchronous, bool returning) {
    static std::unique_ptr<scores::Store> store;
    static std::string folder;
    static std::atomic<int> next{0};
    static double cpuBefore = 0;
    if (state.thread_index() == 0) {
        char pattern[] = "/tmp/plim-store-bench-XXXXXX";
        folder = mkdtemp(pattern) ? pattern : "";
        std::string error;
        store = folder.empty() ? nullptr : scores::OpenSqliteStore(folder + "/scores.db", synchronous, error);
        next = 0;
        cpuBefore = CpuSeconds();
    }
    scores::Report report;
    report.name = "Bench        ";
    report.version = 1;
    for (auto _ : state) {
        if (!store) {
            state.SkipWithError("cannot open the store");
            break;
        }
        const int n = next++;
        const int player = returning ? n % 1000 : n;
        report.id = scorestest::PlayerId(player);
        report.best = {{{1000 + player % 5000, 100}, {0, 0}, {700 + player % 300, 70}}};
        scores::Outcome outcome;
        if (!store->Record(report, n, outcome)) {
            state.SkipWithError("record failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        const int reports = next;
        state.counters["cpu_us_per_report"] = reports > 0 ? (CpuSeconds() - cpuBefore) * 1e6 / reports : 0;
        store.reset();
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }
}

void BM_SqliteNewPlayers(benchmark::State &state) { RecordReports(state, "normal", false); }
void BM_SqliteReturningPlayers(benchmark::State &state) { RecordReports(state, "normal", true); }
void BM_SqliteFullSyncNewPlayers(benchmark::State &state) { RecordReports(state, "full", false); }
BENCHMARK(BM_SqliteNewPlayers)->Threads(1)->Threads(16)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteReturningPlayers)->Threads(1)->Threads(16)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteFullSyncNewPlayers)->Threads(16)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
