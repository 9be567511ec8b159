// The stores on their own, under reports from many threads at once as the
// HTTP threads send them. In SQLite reports that arrive together share a
// commit, in PostgreSQL each report's statements go out together; either
// way each report stands alone: a trigger the test adds makes the database
// itself refuse some reports half-way (after the player row was written),
// and those leave nothing behind while the reports around them are stored.
// The tables and places the SQLite store keeps in memory always equal what
// SQL ranks from the file, also after the file was changed behind its back.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/sql.h"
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
    bool Exec(const std::string &sql) {
        sqlite3_busy_timeout(db_, 10000);
        return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // The tables as SQL ranks them from the file.
    scores::Tables Ranked(int limit) {
        scores::Tables tables;
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db_, scores::sql::kTop, -1, &s, nullptr);
        for (int t = 0; t < scores::kGameTypes; ++t) {
            sqlite3_reset(s);
            sqlite3_bind_int(s, 1, t + 1);
            sqlite3_bind_int(s, 2, limit);
            while (sqlite3_step(s) == SQLITE_ROW) {
                tables[static_cast<size_t>(t)].push_back(
                    {reinterpret_cast<const char *>(sqlite3_column_text(s, 0)),
                     reinterpret_cast<const char *>(sqlite3_column_text(s, 1)), sqlite3_column_int64(s, 2),
                     sqlite3_column_int64(s, 3)});
            }
        }
        sqlite3_finalize(s);
        return tables;
    }

private:
    sqlite3 *db_ = nullptr;
};

scores::Report MakeReport(const std::string &id, std::int64_t easy, std::int64_t normal = 0, std::int64_t hard = 0,
                          const std::string &name = "Batch        ") {
    scores::Report report;
    report.id = id;
    report.name = name;
    report.version = 1;
    report.best = {{{easy, easy}, {normal, normal + 1}, {hard, hard + 2}}};
    return report;
}

void ExpectSameTables(const scores::Tables &got, const scores::Tables &want) {
    for (size_t t = 0; t < got.size(); ++t) {
        SCOPED_TRACE("game type " + std::to_string(t + 1));
        ASSERT_EQ(got[t].size(), want[t].size());
        for (size_t i = 0; i < got[t].size(); ++i) {
            SCOPED_TRACE("place " + std::to_string(i + 1));
            EXPECT_EQ(got[t][i].id, want[t][i].id);
            EXPECT_EQ(got[t][i].name, want[t][i].name);
            EXPECT_EQ(got[t][i].score, want[t][i].score);
            EXPECT_EQ(got[t][i].events, want[t][i].events);
        }
    }
}

// SQL run through a PostgreSQL connection of the test's own.
bool PostgresExec(const std::string &conninfo, const std::string &sql) {
    PGconn *c = PQconnectdb(conninfo.c_str());
    PGresult *r = PQexec(c, sql.c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    PQfinish(c);
    return ok;
}

Postgres &SharedPostgres() {
    static Postgres postgres;
    return postgres;
}

class RecordTest : public ::testing::TestWithParam<std::string> {};

// Every fifth report is refused by a trigger after its player row was
// written; every thread also raises one shared player, so reports for one
// player meet in a transaction.
TEST_P(RecordTest, ReportsRecordedAtOnceStandAlone) {
    TempDir dir;
    const std::string path = dir.path() + "/scores.db";
    const bool sqlite = GetParam() == "sqlite";
    std::string conninfo, error;
    std::unique_ptr<scores::Store> store;
    std::unique_ptr<RawConnection> raw;
    if (sqlite) {
        store = scores::OpenSqliteStore(path, "normal", error);
        ASSERT_TRUE(store) << error;
        raw = std::make_unique<RawConnection>(path);
        ASSERT_TRUE(raw->Exec("CREATE TRIGGER refuse BEFORE INSERT ON best WHEN NEW.score = 13 "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        // The test holds the write lock while the threads start, so reports
        // queue up behind the first one and go in together once it is let go.
        ASSERT_TRUE(raw->Exec("BEGIN IMMEDIATE"));
    } else {
        ASSERT_TRUE(SharedPostgres().started()) << "the throwaway PostgreSQL server did not start";
        conninfo = SharedPostgres().NewDatabase();
        store = scores::OpenPostgresStore(conninfo, 4, error);
        ASSERT_TRUE(store) << error;
        ASSERT_TRUE(PostgresExec(conninfo,
                                 "CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN IF NEW.score = 13 THEN "
                                 "RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql; "
                                 "CREATE TRIGGER refuse BEFORE INSERT ON best FOR EACH ROW EXECUTE FUNCTION refuse()"));
    }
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
    if (sqlite) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_TRUE(raw->Exec("COMMIT"));
    }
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

    // Closed and opened again, the store holds the same.
    store.reset();
    store = sqlite ? scores::OpenSqliteStore(path, "full", error) : scores::OpenPostgresStore(conninfo, 1, error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->Totals(players, reports));
    EXPECT_EQ(players, kAll - kRefused + 1);
}

INSTANTIATE_TEST_SUITE_P(Stores, RecordTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto &info) { return info.param; });

// Pages read one after another from each page's key equal the table read
// by places, also through groups of players with the same score reached in
// the same millisecond that are larger than a page and that a page ends in
// the middle of, and past the players a store keeps in memory.
class PagingTest : public ::testing::TestWithParam<std::string> {};

TEST_P(PagingTest, PagesFromKeysEqualPagesByPlace) {
    TempDir dir;
    std::string error;
    std::unique_ptr<scores::Store> store;
    if (GetParam() == "sqlite") {
        store = scores::OpenSqliteStore(dir.path() + "/scores.db", "normal", error);
    } else {
        ASSERT_TRUE(SharedPostgres().started()) << "the throwaway PostgreSQL server did not start";
        store = scores::OpenPostgresStore(SharedPostgres().NewDatabase(), 2, error);
    }
    ASSERT_TRUE(store) << error;
    constexpr int kPlayers = 260;
    for (int n = 0; n < kPlayers; ++n) {
        // Groups of 1 to 9 players with one score and one time.
        const int group = n / 5 + (n % 3 == 0 ? 0 : 1000);
        scores::Outcome outcome;
        ASSERT_TRUE(store->Record(MakeReport(PlayerId(n), 10 * (2000 - group % 1000)), 5000 + group % 7, outcome));
    }
    std::vector<scores::Ranked> all;
    ASSERT_TRUE(store->Range(1, 0, kPlayers + 10, all));
    ASSERT_EQ(all.size(), static_cast<size_t>(kPlayers));
    for (const int limit : {1, 4, 7, 100}) {
        SCOPED_TRACE("pages of " + std::to_string(limit));
        std::vector<scores::Ranked> walked, page;
        scores::RankKey key{INT64_MAX, 0, 0};
        for (int pages = 0; pages <= kPlayers; ++pages) {
            ASSERT_TRUE(store->RangeFrom(1, key, limit, page));
            walked.insert(walked.end(), page.begin(), page.end());
            if (page.size() < static_cast<size_t>(limit)) break;
            key = scores::KeyAfter(key, page);
        }
        ASSERT_EQ(walked.size(), all.size());
        for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(walked[i].id, all[i].id) << "place " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, PagingTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto &info) { return info.param; });

// Many players with equal scores reached at equal times, new bests, lower
// scores, new names, and more players than the store keeps ranked in memory.
TEST(SqliteStore, TablesInMemoryMatchTheFile) {
    TempDir dir;
    const std::string path = dir.path() + "/scores.db";
    std::string error;
    auto store = scores::OpenSqliteStore(path, "normal", error);
    ASSERT_TRUE(store) << error;
    for (int n = 0; n < 900; ++n) {
        const int player = (n * 7) % 160;
        const std::string name = n % 11 == 0 ? "Renamed " + std::to_string(n % 5) + "    " : "Player       ";
        scores::Outcome outcome;
        // Scores in steps of 10 from a small range, so many are equal; the
        // time moves every fourth report, so equal scores often share it.
        ASSERT_TRUE(store->Record(MakeReport(PlayerId(player), 10 * ((n * 13) % 40 + 1), 10 * ((n * 17) % 25),
                                             n % 3 == 0 ? 0 : 10 * ((n * 5) % 30 + 1), name),
                                  1000 + n / 4, outcome));
    }
    RawConnection raw(path);
    scores::Tables tables;
    for (int limit : {5, 20, 100, 1000}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        ASSERT_TRUE(store->Top(limit, tables));
        ExpectSameTables(tables, raw.Ranked(limit));
    }

    // Read back from the file on opening.
    store.reset();
    store = scores::OpenSqliteStore(path, "normal", error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->Top(100, tables));
    ExpectSameTables(tables, raw.Ranked(100));
    ASSERT_TRUE(store->Top(1000, tables));
    ExpectSameTables(tables, raw.Ranked(1000));
    ASSERT_TRUE(store->Top(100, tables));

    // An operator removes the leader of Easy with a connection of their own
    // while reports keep coming; the next report the store takes finds the
    // file changed and reads the ranking again beside the writer, then puts
    // the reports committed meanwhile on top of what it read.
    const std::string leader = tables[0].front().id;
    ASSERT_TRUE(raw.Exec("DELETE FROM best WHERE player_id = '" + leader + "'"));
    scores::Outcome outcome;
    bool caughtUp = false;
    for (int n = 0; n < 400 && !caughtUp; ++n) {
        // New bests that rank, so the reports meanwhile matter.
        ASSERT_TRUE(store->Record(MakeReport(PlayerId(5000 + n % 40), 5 + 3 * n), 5000 + n, outcome));
        ASSERT_TRUE(store->Top(100, tables));
        caughtUp = std::none_of(tables[0].begin(), tables[0].end(),
                                [&](const scores::Ranked &r) { return r.id == leader; });
        if (!caughtUp) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(caughtUp) << "the removed leader is still ranked";
    ExpectSameTables(tables, raw.Ranked(100));
    // Every place, past the rows kept with their names too, and each
    // player's own.
    ASSERT_TRUE(store->Top(1000, tables));
    ExpectSameTables(tables, raw.Ranked(1000));
    for (size_t t = 0; t < tables.size(); ++t) {
        for (size_t i = 0; i < tables[t].size(); i += 7) {
            scores::Ranked row;
            std::int64_t place = 0;
            ASSERT_TRUE(store->Standing(tables[t][i].id, static_cast<int>(t + 1), row, place));
            EXPECT_EQ(place, static_cast<std::int64_t>(i + 1)) << "game type " << t + 1;
        }
    }
}

// Players renamed by reports that share one commit, with and without a new
// best, while others push them out of the ranked rows and back: the names
// kept in memory are the file's, and a report tells of a changed name
// exactly when it renamed a ranked player.
TEST(SqliteStore, RenamesWithinOneCommitMatchTheFile) {
    TempDir dir;
    const std::string path = dir.path() + "/scores.db";
    std::string error;
    auto store = scores::OpenSqliteStore(path, "normal", error);
    ASSERT_TRUE(store) << error;
    // Fill Easy's ranked rows, so newcomers below them stay unranked.
    for (int n = 0; n < 100; ++n) {
        scores::Outcome outcome;
        ASSERT_TRUE(store->Record(MakeReport(PlayerId(n), 1000 + n), 1, outcome));
    }
    RawConnection raw(path);
    ASSERT_TRUE(raw.Exec("BEGIN IMMEDIATE"));  // reports queue up and go in together
    constexpr int kThreads = 8, kEach = 40;
    std::atomic<int> wrong{0};
    // Pages, places and neighbours read all the while, as the API reads
    // them beside the writer: every read answers, in the tables' order.
    std::atomic<bool> writing{true};
    std::thread reader([&] {
        while (writing) {
            scores::Tables all;
            std::vector<scores::Ranked> above, below;
            scores::Ranked row;
            std::int64_t place = 0;
            if (!store->Top(1000, all) || !store->Standing(PlayerId(0), 1, row, place) || place < 1 ||
                !store->Around(1, row, 5, above, below))
                ++wrong;
            for (size_t i = 1; i < all[0].size(); ++i) {
                if (all[0][i - 1].score < all[0][i].score) ++wrong;
            }
        }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Players 0..9 are ranked and report their scores again until
                // players 500..509 rise above them; 600..609 stay below every
                // ranked row.
                const int kind = (t + i) % 3;
                const int player = kind == 0 ? (t * 3 + i) % 10 : kind == 1 ? 500 + (t + i) % 10 : 600 + i % 10;
                const std::int64_t score = kind == 0 ? 1000 : kind == 1 ? 3000 + t * kEach + i : 10 + i;
                const std::string name = "Name " + std::to_string((t * 7 + i) % 3) + "       ";
                scores::Outcome outcome;
                if (!store->Record(MakeReport(PlayerId(player), score, 0, 0, name), 2 + i, outcome)) ++wrong;
                if (kind == 2 && outcome.nameChanged) ++wrong;  // shown nowhere: no name to change
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(raw.Exec("COMMIT"));
    for (auto &t : threads) t.join();
    writing = false;
    reader.join();
    EXPECT_EQ(wrong, 0);
    scores::Tables tables;
    ASSERT_TRUE(store->Top(100, tables));
    ExpectSameTables(tables, raw.Ranked(100));
    // The places of all, with players raised more than once in one commit.
    ASSERT_TRUE(store->Top(1000, tables));
    ExpectSameTables(tables, raw.Ranked(1000));
    ASSERT_TRUE(store->Top(100, tables));

    // One more rename of a ranked player, alone: told as changed; the same
    // name again is not.
    const std::string id = tables[0].back().id;
    const std::int64_t easy = tables[0].back().score;
    scores::Outcome outcome;
    ASSERT_TRUE(store->Record(MakeReport(id, easy, 0, 0, "Fresh Name   "), 10'000, outcome));
    EXPECT_TRUE(outcome.nameChanged);
    ASSERT_TRUE(store->Record(MakeReport(id, easy, 0, 0, "Fresh Name   "), 10'001, outcome));
    EXPECT_FALSE(outcome.nameChanged);
    ASSERT_TRUE(store->Top(100, tables));
    ExpectSameTables(tables, raw.Ranked(100));
    EXPECT_EQ(tables[0].back().name, "Fresh Name   ");
}

}  // namespace
