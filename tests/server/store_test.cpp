// The SQLite store under reports from many threads at once, as the HTTP
// threads send them: reports that arrive together share a commit, yet each
// one stands alone. A trigger the test adds to the file makes SQLite itself
// refuse some reports half-way (after the player row was written), and
// those must leave nothing behind while the reports around them are stored.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "server/store.h"
#include "tests/server/encode.h"
#include "tests/server/harness.h"

using namespace scorestest;

namespace {

constexpr std::int64_t kRefusedScore = 13;

// Runs SQL on the store's file through a connection of the test's own.
class RawConnection {
public:
    explicit RawConnection(const std::string &path) { sqlite3_open(path.c_str(), &db_); }
    ~RawConnection() { sqlite3_close(db_); }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;
    bool Exec(const char *sql) {
        sqlite3_busy_timeout(db_, 10000);
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    sqlite3 *db_ = nullptr;
};

scores::Report MakeReport(const std::string &id, std::int64_t easy) {
    scores::Report report;
    report.id = id;
    report.name = "Batch        ";
    report.version = 1;
    report.best = {{{easy, easy}, {0, 0}, {0, 0}}};
    return report;
}

TEST(SqliteStore, ReportsCommittedTogetherStandAlone) {
    TempDir dir;
    const std::string path = dir.path() + "/scores.db";
    std::string error;
    auto store = scores::OpenSqliteStore(path, "normal", error);
    ASSERT_TRUE(store) << error;
    RawConnection raw(path);
    ASSERT_TRUE(raw.Exec("CREATE TRIGGER refuse BEFORE INSERT ON best WHEN NEW.score = 13 "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END"));

    // The test holds the write lock while the threads start, so reports
    // queue up behind the first one and go in together once it is let go.
    ASSERT_TRUE(raw.Exec("BEGIN IMMEDIATE"));
    constexpr int kThreads = 8, kEach = 60;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const int n = t * kEach + i;
                // Every fifth report is refused; every thread also raises one
                // shared player, so reports for one player meet in a batch.
                const std::int64_t score = n % 5 == 0 ? kRefusedScore : 100 + n;
                scores::Outcome outcome;
                const bool stored = store->Record(MakeReport(PlayerId(n), score), 1000 + n, outcome);
                if (stored != (score != kRefusedScore) || (stored && outcome.raised[0] != score)) ++wrong;
                scores::Outcome shared;
                if (!store->Record(MakeReport(PlayerId(9999), 1000 + n), 1000 + n, shared)) ++wrong;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(raw.Exec("COMMIT"));
    for (auto &t : threads) t.join();
    EXPECT_EQ(wrong, 0) << "a report was answered with the wrong result";

    constexpr int kAll = kThreads * kEach, kRefused = kAll / 5;
    std::int64_t players = 0, reports = 0;
    ASSERT_TRUE(store->Totals(players, reports));
    EXPECT_EQ(players, kAll - kRefused + 1) << "a refused report left its player row";
    EXPECT_EQ(reports, (kAll - kRefused) + kAll);
    scores::GameBest best;
    for (int n = 0; n < kAll; ++n) {
        SCOPED_TRACE(n);
        if (n % 5 == 0) {
            EXPECT_FALSE(store->Best(PlayerId(n), 1, best));
        } else {
            ASSERT_TRUE(store->Best(PlayerId(n), 1, best));
            EXPECT_EQ(best.score, 100 + n);
        }
    }
    ASSERT_TRUE(store->Best(PlayerId(9999), 1, best));
    EXPECT_EQ(best.score, 1000 + kAll - 1) << "the shared player keeps the highest of all its reports";

    // Closed and opened again, the file holds the same.
    store.reset();
    store = scores::OpenSqliteStore(path, "full", error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->Totals(players, reports));
    EXPECT_EQ(players, kAll - kRefused + 1);
}

}  // namespace
