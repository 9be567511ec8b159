// The score server's parts without HTTP: reading one report as the game
// sends it, and recording reports in the SQLite store, for new players and
// for players reporting the same bests again, from one thread (every report
// its own commit) and from 16 (reports waiting together share a commit),
// with and without the ranking index; and pages of a large table (200 000
// players) near the top and far down, by place (offset) and by key, with
// the index and without it (as before SQLite kept one). Shows what the
// store alone can take, apart from the network side.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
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

bool RunSql(const std::string &path, const char *sql) {
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK;
    sqlite3_busy_timeout(db, 10000);
    ok = ok && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

void RecordReports(benchmark::State &state, const std::string &synchronous, bool returning, bool index = true) {
    static std::unique_ptr<scores::Store> store;
    static std::string folder;
    static std::atomic<int> next{0};
    static double cpuBefore = 0;
    if (state.thread_index() == 0) {
        char pattern[] = "/tmp/plim-store-bench-XXXXXX";
        folder = mkdtemp(pattern) ? pattern : "";
        std::string error;
        store = folder.empty() ? nullptr : scores::OpenSqliteStore(folder + "/scores.db", synchronous, error);
        // The store keeps the index from the next statement it prepares on.
        if (store && !index && !RunSql(folder + "/scores.db", "DROP INDEX best_rank")) store.reset();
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
void BM_SqliteNewPlayersNoIndex(benchmark::State &state) { RecordReports(state, "normal", false, false); }
void BM_SqliteReturningPlayersNoIndex(benchmark::State &state) { RecordReports(state, "normal", true, false); }
BENCHMARK(BM_SqliteNewPlayers)->Threads(1)->Threads(16)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteReturningPlayers)->Threads(1)->Threads(16)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteFullSyncNewPlayers)->Threads(16)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteNewPlayersNoIndex)->Threads(16)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteReturningPlayersNoIndex)->Threads(16)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A store of kPlayers players with a best in Easy, written straight into
// the file (far quicker than reports), opened once for all the page runs.
constexpr int kPlayers = 200'000;

struct BigStore {
    std::string folder, path;
    std::unique_ptr<scores::Store> store;
    bool indexed = true;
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
    // Without the index the store sorts the whole table for a page, as it
    // did before it kept one.
    bool Indexed(bool want) {
        if (want == indexed) return true;
        indexed = want;
        return RunSql(path, want ? "CREATE INDEX best_rank ON best (game_type, score DESC, achieved, player_id)"
                                 : "DROP INDEX best_rank");
    }
};

BigStore &Big() {
    static BigStore big;
    return big;
}

// Arg: the place the page starts after (past the 100 kept in memory).
void Page(benchmark::State &state, bool indexed, bool byKey) {
    BigStore &big = Big();
    if (!big.store || !big.Indexed(indexed)) {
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
void BM_SqlitePageByOffsetNoIndex(benchmark::State &state) { Page(state, false, false); }
void BM_SqlitePageByOffset(benchmark::State &state) { Page(state, true, false); }
void BM_SqlitePageByKey(benchmark::State &state) { Page(state, true, true); }
BENCHMARK(BM_SqlitePageByOffsetNoIndex)->Arg(1000)->Arg(100'000)->Arg(199'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlitePageByOffset)->Arg(1000)->Arg(100'000)->Arg(199'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlitePageByKey)->Arg(1000)->Arg(100'000)->Arg(199'000)->Unit(benchmark::kMillisecond);

}  // namespace
