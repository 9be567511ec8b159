// The score server's parts without HTTP: reading one report as the game
// sends it, and recording reports in the SQLite store, for new players and
// for players reporting the same bests again, from one thread (every report
// its own commit) and from 16 (reports waiting together share a commit);
// pages of a large table (200 000 players) near the top and far down, by
// place (offset) and by key, and a player's place with the rows around it;
// opening that store (every best read and ranked); and a new best moving
// through a ranking of a million players. Shows what the store alone can
// take, apart from the network side.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <random>

#include "server/ranking.h"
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

// A store of kPlayers players with a best in Easy, written straight into
// the file (far quicker than reports), opened once for all the page runs.
constexpr int kPlayers = 200'000;

struct BigStore {
    std::string folder, path;
    std::unique_ptr<scores::Store> store;
    BigStore() {
        char pattern[] = "/tmp/plim-page-bench-XXXXXX";
        folder = mkdtemp(pattern) ? pattern : "";
        if (folder.empty()) return;
        path = folder + "/scores.db";
        std::string error;
        store = scores::OpenSqliteStore(path, "normal", error);  // the tables
        store.reset();
        sqlite3 *db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *player = nullptr, *best = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO players VALUES (?1, 'Page Bench   ', 1, ?2, ?2)", -1, &player, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO best VALUES (?1, 1, ?2, 10, ?3)", -1, &best, nullptr);
        for (int n = 0; n < kPlayers; ++n) {
            const std::string id = scorestest::PlayerId(n);
            sqlite3_bind_text(player, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(player, 2, n);
            sqlite3_step(player);
            sqlite3_reset(player);
            sqlite3_bind_text(best, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(best, 2, 1 + (n * 7919LL) % 1'000'000);
            sqlite3_bind_int64(best, 3, n);
            sqlite3_step(best);
            sqlite3_reset(best);
        }
        sqlite3_finalize(player);
        sqlite3_finalize(best);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        store = scores::OpenSqliteStore(path, "normal", error);
    }
    ~BigStore() {
        store.reset();
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }
};

BigStore &Big() {
    static BigStore big;
    return big;
}

// Arg: the place the page starts after (past the 100 kept in memory).
void Page(benchmark::State &state, bool byKey) {
    BigStore &big = Big();
    if (!big.store) {
        state.SkipWithError("cannot set up the store");
        return;
    }
    const int offset = static_cast<int>(state.range(0));
    std::vector<scores::Ranked> rows;
    scores::RankKey key{INT64_MAX, 0, 0};
    if (byKey) {
        // The key of the row before the page, as a client holds it.
        if (!big.store->Range(1, offset - 1, 1, rows) || rows.empty()) {
            state.SkipWithError("no such row");
            return;
        }
        key = scores::KeyAfter(scores::RankKey{}, rows);
    }
    for (auto _ : state) {
        const bool ok = byKey ? big.store->RangeFrom(1, key, 20, rows) : big.store->Range(1, offset, 20, rows);
        if (!ok || rows.size() != 20) {
            state.SkipWithError("page read failed");
            break;
        }
    }
}
void BM_SqlitePageByOffset(benchmark::State &state) { Page(state, false); }
void BM_SqlitePageByKey(benchmark::State &state) { Page(state, true); }
BENCHMARK(BM_SqlitePageByOffset)->Arg(1000)->Arg(100'000)->Arg(199'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlitePageByKey)->Arg(1000)->Arg(100'000)->Arg(199'000)->Unit(benchmark::kMillisecond);

// What /api/player asks for one difficulty: the player's place and the five
// above and below. Arg: the player's place.
void BM_SqlitePlayerStanding(benchmark::State &state) {
    BigStore &big = Big();
    std::vector<scores::Ranked> rows, above, below;
    if (!big.store || !big.store->Range(1, static_cast<int>(state.range(0)) - 1, 1, rows) || rows.empty()) {
        state.SkipWithError("cannot set up the store");
        return;
    }
    const std::string id = rows.front().id;
    for (auto _ : state) {
        scores::Ranked row;
        std::int64_t place = 0;
        if (!big.store->Standing(id, 1, row, place) || place != state.range(0) ||
            !big.store->Around(1, row, 5, above, below)) {
            state.SkipWithError("standing read failed");
            break;
        }
    }
}
BENCHMARK(BM_SqlitePlayerStanding)->Arg(1000)->Arg(199'000)->Unit(benchmark::kMillisecond);

// Opening the 200 000-player store: every best read and ranked before the
// server answers.
void BM_SqliteOpenLargeStore(benchmark::State &state) {
    BigStore &big = Big();
    if (!big.store) {
        state.SkipWithError("cannot set up the store");
        return;
    }
    big.store.reset();
    for (auto _ : state) {
        std::string error;
        big.store = scores::OpenSqliteStore(big.path, "normal", error);
        if (!big.store) {
            state.SkipWithError("cannot open the store");
            break;
        }
    }
}
BENCHMARK(BM_SqliteOpenLargeStore)->Iterations(3)->Unit(benchmark::kMillisecond);

// A new best of a random player in a ranking of a million, the writer's
// cost per raised best beside its commit.
void BM_RankingRaise(benchmark::State &state) {
    constexpr int kRanked = 1'000'000;
    std::mt19937 random(11);
    std::array<std::vector<scores::Ranking::Entry>, scores::kGameTypes> start;
    std::vector<scores::Ranking::Entry> best(kRanked);
    const std::size_t heapBefore = mallinfo2().uordblks;
    for (int n = 0; n < kRanked; ++n) {
        scores::Ranking::MakeEntry(scorestest::PlayerId(n), 1 + random() % 1'000'000, n, 10, best[static_cast<size_t>(n)]);
        start[0].push_back(best[static_cast<size_t>(n)]);
    }
    scores::Ranking ranking;
    ranking.Reset(scores::Ranking::Build(std::move(start)));
    std::int64_t now = kRanked;
    for (auto _ : state) {
        scores::Ranking::Entry &entry = best[random() % kRanked];
        scores::Ranking::Entry raised = entry;
        raised.score += 1 + random() % 1000;
        raised.achieved = ++now;
        ranking.Raise(1, &entry, raised);
        entry = raised;
    }
    // The heap the ranking holds, spare room in its blocks included, after
    // all the raises.
    state.counters["heap_bytes_per_entry"] =
        static_cast<double>(mallinfo2().uordblks - heapBefore) / static_cast<double>(kRanked);
}
BENCHMARK(BM_RankingRaise);

}  // namespace
