// The shared store: PostgreSQL, so that several server processes (on one
// machine or several) can serve the same tables. Each process keeps a pool
// of connections with its statements prepared on each. Reports are committed
// in groups, one group at a time: the writer thread takes every report
// waiting (writer_queue.h) and sends them as one statement of arrays (one
// more for a player's further reports in the group) in one pipeline, which
// PostgreSQL runs as one transaction ended by one sync point (one round trip
// and one commit for the lot). Every report waits for the commit that holds it.
// Should the group fail, nothing of it was committed, and the reports go in
// again one transaction each, so the one that fails takes nothing else with
// it. Within a group the reports are ordered by player ID, so the groups of
// several processes always take their row locks in the same order and never
// deadlock.
//
// Every call ends by a deadline (pg_connection.h): a database that stops
// answering costs a report at most the store timeout, then a 503.
#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "server/metrics.h"
#include "server/pg_connection.h"
#include "server/problem_log.h"
#include "server/sql.h"
#include "server/store.h"
#include "server/writer_queue.h"

namespace scores {
namespace {

using Clock = std::chrono::steady_clock;

// A whole group of reports in one statement of arrays, one element per
// report: the players' old names (read before the statement changes them),
// the player rows, and every game type's best where a report beats it. $1
// player IDs, $2 names, $3 times in ms; $4..$8 the bests, one element per
// game type played (player ID, game type, score, event count, time). Each
// answer row is one of: (0, ID, old name) for a player already known,
// (game type, ID, NULL) for a best raised, (-1, NULL, players written).
// PostgreSQL's cost is mostly per statement, so one statement for the group
// instead of one per report cuts its CPU per report several times over once
// groups hold more than a few reports. A statement may name each player
// once (a row cannot be changed twice by one statement); a player's second
// report in the same group goes into the next statement of the same
// transaction. The rows are written in the arrays' order, which is by
// player ID: the lock order every group shares.
constexpr const char *kRecord =
    "WITH old AS (SELECT id, name FROM players WHERE id = ANY ($1::text[])), "
    "player AS (INSERT INTO players (id, name, reports, first_seen, last_seen) "
    "SELECT i, n, 1, t, t FROM unnest($1::text[], $2::text[], $3::bigint[]) AS u(i, n, t) "
    "ON CONFLICT (id) DO UPDATE SET name = excluded.name, reports = players.reports + 1, "
    "last_seen = excluded.last_seen RETURNING 1), "
    "raised AS (INSERT INTO best (player_id, game_type, score, events, achieved) "
    "SELECT * FROM unnest($4::text[], $5::integer[], $6::bigint[], $7::bigint[], $8::bigint[]) "
    "ON CONFLICT (player_id, game_type) DO UPDATE SET score = excluded.score, events = excluded.events, "
    "achieved = excluded.achieved WHERE excluded.score > best.score RETURNING player_id, game_type) "
    "SELECT 0, id, name FROM old UNION ALL SELECT game_type, player_id, NULL FROM raised "
    "UNION ALL SELECT -1, NULL, count(*)::text FROM player";

const PgConnection::Statement kStatements[] = {
    {"record", kRecord},
    {"old_name", sql::kOldName}, {"top", sql::kTop},
    {"totals", sql::kTotals},    {"lookup", sql::kLookup}, {"counts", sql::kCounts},   {"range", sql::kRange},
    {"range_from", sql::kRangeFrom},
    {"standing", sql::kStanding}, {"above", sql::kAbove}, {"below", sql::kBelow},
};
constexpr int kStatementCount = static_cast<int>(std::size(kStatements));

// Every statement the pool runs has an index to follow. A plan PostgreSQL
// made while a table was still small (a new database's first minutes) reads
// it whole, and a prepared statement keeps that plan until the table is next
// analysed: with 100 000 players, every group of reports then scanned the
// players table, and two processes on a new database took a third of one's
// reports a second. Never planning a whole-table scan where an index serves
// keeps the plans right whatever the tables' size when they were made.
constexpr const char *kSessionSettings = "SET enable_seqscan = off";

// Serialises the schema set-up of processes that start together.
constexpr long long kSchemaLockKey = 513513;

// After a failed connection attempt, calls fail at once for this long
// instead of each waiting for a database that is not there.
constexpr auto kReconnectPause = std::chrono::seconds(1);
// The health check's own limit, well inside the second a load balancer
// waits.
constexpr auto kHealthBudget = std::chrono::milliseconds(500);
// Reports in one group at most.
constexpr size_t kMaxGroup = 256;
std::int64_t Int(PGresult *r, int row, int column) { return std::strtoll(PQgetvalue(r, row, column), nullptr, 10); }

Ranked RowOf(PGresult *r, int i) {
    return Ranked{PQgetvalue(r, i, 0), PQgetvalue(r, i, 1), Int(r, i, 2), Int(r, i, 3), Int(r, i, 4)};
}

class PostgresStore final : public Store {
public:
    PostgresStore(std::string conninfo, StoreTimeouts timeouts)
        : conninfo_(std::move(conninfo)), timeout_(timeouts.statementMs) {}
    ~PostgresStore() override {
        writes_.Close();
        if (writer_.joinable()) writer_.join();
    }

    bool Open(int connections, std::string &error) {
        const Deadline deadline = Clock::now() + timeout_ * 4;
        for (int i = 0; i < connections; ++i) {
            pool_.push_back(std::make_unique<PgConnection>());
            pool_.back()->SetSessionSettings(kSessionSettings);
            free_.push_back(i);
        }
        // The statements can only be prepared once the tables exist.
        if (!pool_.front()->Open(conninfo_, static_cast<int>(timeout_.count()), nullptr, 0, deadline, error) ||
            !SetUp(*pool_.front(), deadline, error))
            return false;
        for (auto &c : pool_) {
            if (!c->Open(conninfo_, static_cast<int>(timeout_.count()), kStatements, kStatementCount, deadline, error))
                return false;
        }
        writer_ = std::thread([this] {
            pthread_setname_np(pthread_self(), "scores-pgwriter");  // 15 characters at most, or it is refused
            Writes();
        });
        return true;
    }

    // The reports of every thread go to the writer thread, which commits
    // what has queued up meanwhile as one group, and answers the group's
    // waiting threads at once.
    bool Record(const Report &report, std::int64_t nowMs, Outcome &outcome) override {
        Pending pending{&report, nowMs, &outcome, false};
        return writes_.Submit(pending) && pending.stored;
    }

    bool Top(int limit, Tables &tables) override {
        Lease lease(*this);
        if (!lease) return false;
        Tables out;
        const std::string limitText = std::to_string(limit);
        for (int t = 0; t < kGameTypes; ++t) {
            const std::string type = std::to_string(t + 1);
            const char *params[] = {type.c_str(), limitText.c_str()};
            PgResult r = lease.ExecPrepared("top", 2, params);
            if (!r.Rows()) return lease.Failed();
            for (int i = 0; i < PQntuples(r.get()); ++i) out[static_cast<size_t>(t)].push_back(RowOf(r.get(), i));
        }
        tables = std::move(out);
        return true;
    }

    bool Totals(std::int64_t &players, std::int64_t &reports) override {
        Lease lease(*this);
        if (!lease) return false;
        PgResult r = lease.ExecPrepared("totals", 0, nullptr);
        if (!r.Rows() || PQntuples(r.get()) != 1) return lease.Failed();
        players = Int(r.get(), 0, 0);
        reports = Int(r.get(), 0, 1);
        return true;
    }

    bool Best(const std::string &id, int gameType, GameBest &best) override {
        Lease lease(*this);
        if (!lease) return false;
        const std::string type = std::to_string(gameType);
        const char *params[] = {id.c_str(), type.c_str()};
        PgResult r = lease.ExecPrepared("lookup", 2, params);
        if (!r.Rows()) return lease.Failed();
        if (PQntuples(r.get()) != 1) return false;
        best = GameBest{Int(r.get(), 0, 0), Int(r.get(), 0, 1)};
        return true;
    }

    bool Counts(std::array<std::int64_t, kGameTypes> &players) override {
        Lease lease(*this);
        if (!lease) return false;
        PgResult r = lease.ExecPrepared("counts", 0, nullptr);
        if (!r.Rows()) return lease.Failed();
        players = {0, 0, 0};
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            const std::int64_t type = Int(r.get(), i, 0);
            if (type >= 1 && type <= kGameTypes) players[static_cast<size_t>(type - 1)] = Int(r.get(), i, 1);
        }
        return true;
    }

    bool Range(int gameType, int offset, int limit, std::vector<Ranked> &rows) override {
        Lease lease(*this);
        if (!lease) return false;
        const std::string type = std::to_string(gameType), count = std::to_string(limit),
                          skip = std::to_string(offset);
        const char *params[] = {type.c_str(), count.c_str(), skip.c_str()};
        PgResult r = lease.ExecPrepared("range", 3, params);
        if (!r.Rows()) return lease.Failed();
        rows.clear();
        for (int i = 0; i < PQntuples(r.get()); ++i) rows.push_back(RowOf(r.get(), i));
        return true;
    }

    bool RangeFrom(int gameType, const RankKey &from, int limit, std::vector<Ranked> &rows) override {
        Lease lease(*this);
        if (!lease) return false;
        const std::string type = std::to_string(gameType), score = std::to_string(from.score),
                          achieved = std::to_string(from.achieved), count = std::to_string(from.seen + limit);
        const char *params[] = {type.c_str(), score.c_str(), achieved.c_str(), count.c_str()};
        PgResult r = lease.ExecPrepared("range_from", 4, params);
        if (!r.Rows()) return lease.Failed();
        rows.clear();
        for (int i = 0; i < PQntuples(r.get()); ++i) rows.push_back(RowOf(r.get(), i));
        SkipSeen(from, limit, rows);
        return true;
    }

    bool Standing(const std::string &id, int gameType, Ranked &row, std::int64_t &place) override {
        Lease lease(*this);
        if (!lease) return false;
        const std::string type = std::to_string(gameType);
        const char *params[] = {id.c_str(), type.c_str()};
        PgResult r = lease.ExecPrepared("standing", 2, params);
        if (!r.Rows()) return lease.Failed();
        place = 0;
        if (PQntuples(r.get()) != 1) return true;
        PgResult name = lease.ExecPrepared("old_name", 1, params);
        if (!name.Rows()) return lease.Failed();
        row = Ranked{id, PQntuples(name.get()) == 1 ? PQgetvalue(name.get(), 0, 0) : "", Int(r.get(), 0, 0),
                     Int(r.get(), 0, 1), Int(r.get(), 0, 2)};
        place = Int(r.get(), 0, 3);
        return true;
    }

    bool Around(int gameType, const Ranked &row, int count, std::vector<Ranked> &above,
                std::vector<Ranked> &below) override {
        Lease lease(*this);
        if (!lease) return false;
        const std::string type = std::to_string(gameType), score = std::to_string(row.score),
                          achieved = std::to_string(row.achieved), limit = std::to_string(count);
        const char *params[] = {type.c_str(), score.c_str(), achieved.c_str(), row.id.c_str(), limit.c_str()};
        for (auto [name, out] : {std::pair{"above", &above}, std::pair{"below", &below}}) {
            PgResult r = lease.ExecPrepared(name, 5, params);
            if (!r.Rows()) return lease.Failed();
            out->clear();
            for (int i = 0; i < PQntuples(r.get()); ++i) out->push_back(RowOf(r.get(), i));
        }
        return true;
    }

    bool Healthy(std::string &cause) override {
        std::unique_lock<std::timed_mutex> lock(healthMutex_, std::defer_lock);
        if (!lock.try_lock_for(kHealthBudget)) {
            // Another check is under way and taking long: that alone says
            // the database is slow to answer.
            cause = "PostgreSQL is slow to answer";
            return false;
        }
        const Deadline deadline = Clock::now() + kHealthBudget;
        if (!health_.Ready()) {
            std::string error;
            if (!health_.Open(conninfo_, static_cast<int>(timeout_.count()), nullptr, 0, deadline, error)) {
                cause = error;
                return false;
            }
        }
        PgResult r = health_.Exec("SELECT 1", deadline);
        if (!r.Rows()) {
            cause = "PostgreSQL did not answer: " + health_.LastError();
            health_.Close();
            return false;
        }
        // The database answers again: a pooled connection that failed to
        // open a moment ago may try again at once, so that reports are not
        // refused while the health check already says 200.
        std::lock_guard<std::mutex> pause(mutex_);
        reconnectAfter_ = Clock::time_point{};
        return true;
    }

    bool Check(std::string &problems) override {
        Lease lease(*this, std::chrono::seconds(60));
        if (!lease) {
            problems += "cannot reach PostgreSQL\n";
            return false;
        }
        bool ok = true;
        const auto expect = [&](const char *sql, const char *what) {
            PgResult r = lease.Exec(sql);
            if (!r.Rows() || PQntuples(r.get()) != 1) {
                problems += std::string("cannot read ") + what + "\n";
                ok = false;
                return std::int64_t{-1};
            }
            return Int(r.get(), 0, 0);
        };
        const std::int64_t version = expect("SELECT max(version) FROM schema_version", "the schema version");
        if (version != kSchemaVersion) {
            problems += "schema version " + std::to_string(version) + ", expected " + std::to_string(kSchemaVersion) +
                        "\n";
            ok = false;
        }
        if (expect("SELECT count(*) FROM best b WHERE NOT EXISTS (SELECT 1 FROM players p WHERE p.id = b.player_id)",
                   "the bests") != 0) {
            problems += "bests of players that do not exist\n";
            ok = false;
        }
        if (expect("SELECT count(*) FROM best WHERE game_type NOT BETWEEN 1 AND 3 OR score <= 0 OR events < 0",
                   "the bests") != 0) {
            problems += "bests out of range\n";
            ok = false;
        }
        if (expect("SELECT count(*) FROM players WHERE length(id) <> 17 OR reports < 1", "the players") != 0) {
            problems += "players out of range\n";
            ok = false;
        }
        return ok;
    }

private:
    // A report waiting for the writer, on the stack of the thread that
    // waits for its answer. The writer fills in `stored` and the outcome and
    // never touches it again once its batch is marked finished.
    struct Pending {
        const Report *report;
        std::int64_t nowMs;
        Outcome *outcome;
        bool stored = false;
    };

    // With the lock held, after a connection came free: one waiting
    // borrower.
    void WakeNext() {
        if (borrowers_ > 0) moved_.notify_one();
    }

    // One group is committed at a time: the reports arriving meanwhile wait
    // and go in together as the next one. Measured on two shared cores,
    // two groups at once halve the groups and nearly double PostgreSQL's CPU
    // per report (a group's statement costs about as much as 3 reports'
    // rows), for no more reports a second; the pool's other connections
    // serve reads.
    void Writes() {
        std::vector<Pending *> batch;
        std::uint32_t number = 0;
        while (true) {
            // Nothing to do while no report comes: the wait is as long as
            // it likes.
            const auto taken = writes_.Take(batch, number, std::chrono::hours(1));
            if (taken == WriterQueue<Pending>::Taken::Closed) return;  // everyone was answered
            if (taken == WriterQueue<Pending>::Taken::Idle) continue;
            // A connection of the pool for the whole batch (waiting for one
            // and opening it are bounded like every call); without one, the
            // batch stays not stored.
            Lease lease(*this);
            for (size_t at = 0; lease && at < batch.size(); at += kMaxGroup) {
                std::vector<Pending *> group(batch.begin() + static_cast<std::ptrdiff_t>(at),
                                             batch.begin() + static_cast<std::ptrdiff_t>(
                                                                 std::min(batch.size(), at + kMaxGroup)));
                CommitGroup(lease.Connection(), group);
            }
            writes_.Finish(number);
        }
    }

    // A connection borrowed from the pool for one call, opened again first
    // when the last call left it closed. The deadline of the calls made
    // through it is the lease's.
    class Lease {
    public:
        explicit Lease(PostgresStore &store) : Lease(store, store.timeout_) {}
        Lease(PostgresStore &store, std::chrono::milliseconds budget)
            : store_(store), deadline_(Clock::now() + budget) {
            std::unique_lock<std::mutex> lock(store_.mutex_);
            ++store_.borrowers_;
            const bool got = store_.moved_.wait_until(lock, deadline_, [&] { return !store_.free_.empty(); });
            --store_.borrowers_;
            if (!got) {
                store_.Failed(StoreError::Timeout, "no PostgreSQL connection came free in time");
                return;
            }
            slot_ = store_.free_.back();
            store_.free_.pop_back();
            // Another connection may be free for the next waiter.
            store_.WakeNext();
            lock.unlock();
            ok_ = store_.Ready(*store_.pool_[static_cast<size_t>(slot_)], deadline_);
        }
        ~Lease() {
            if (slot_ < 0) return;
            std::lock_guard<std::mutex> lock(store_.mutex_);
            store_.free_.push_back(slot_);
            store_.WakeNext();
        }
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        explicit operator bool() const { return ok_; }

        PgConnection &Connection() { return Conn(); }
        // Calls through the lease, each bounded by the lease's deadline.
        PgResult Exec(const char *sql) { return Conn().Exec(sql, deadline_); }
        PgResult ExecPrepared(const char *name, int n, const char *const *params) {
            return Conn().ExecPrepared(name, n, params, deadline_);
        }
        // The call failed: counted and logged; false for the caller to pass on.
        bool Failed() {
            PgConnection &c = Conn();
            store_.Failed(c.Ready() ? StoreError::Statement : StoreError::Timeout, c.LastError());
            if (c.Ready() && PQtransactionStatus(c.get()) != PQTRANS_IDLE) c.Close();
            return false;
        }

    private:
        PgConnection &Conn() { return *store_.pool_[static_cast<size_t>(slot_)]; }

        PostgresStore &store_;
        Deadline deadline_;
        int slot_ = -1;
        bool ok_ = false;
    };

    void Failed(StoreError kind, const std::string &cause) {
        ServerMetrics().StoreFailed(kind);
        LogProblem("PostgreSQL store", cause);
    }

    // Opens a closed connection again, unless the last attempt failed a
    // moment ago.
    bool Ready(PgConnection &c, Deadline deadline) {
        if (c.Ready()) return true;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (Clock::now() < reconnectAfter_) return false;
        }
        std::string error;
        if (c.Open(conninfo_, static_cast<int>(timeout_.count()), kStatements, kStatementCount, deadline, error))
            return true;
        Failed(StoreError::Connect, error);
        std::lock_guard<std::mutex> lock(mutex_);
        reconnectAfter_ = Clock::now() + kReconnectPause;
        return false;
    }

    // The tables and the schema version, set up or brought up to date by
    // one process at a time.
    bool SetUp(PgConnection &c, Deadline deadline, std::string &error) {
        const std::string lock = "SELECT pg_advisory_lock(" + std::to_string(kSchemaLockKey) + ")";
        const std::string unlock = "SELECT pg_advisory_unlock(" + std::to_string(kSchemaLockKey) + ")";
        if (!c.Exec(lock.c_str(), deadline).Rows()) {
            error = "cannot set up the PostgreSQL store: " + c.LastError();
            return false;
        }
        bool ok = c.Exec(("BEGIN; " + sql::Schema("", true) +
                          "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);")
                             .c_str(),
                         deadline)
                      .Command();
        std::int64_t version = 0;
        if (ok) {
            PgResult r = c.Exec("SELECT COALESCE(max(version), 0) FROM schema_version", deadline);
            ok = r.Rows() && PQntuples(r.get()) == 1;
            if (ok) version = Int(r.get(), 0, 0);
        }
        if (ok && version > kSchemaVersion) {
            error = "the PostgreSQL store was written by a newer server (schema version " + std::to_string(version) +
                    ")";
            c.Exec("ROLLBACK", deadline);
            c.Exec(unlock.c_str(), deadline);
            return false;
        }
        // A database from before versions were kept holds version 1's
        // tables already: it only gains the number.
        if (ok && version < kSchemaVersion) {
            ok = c.Exec(("DELETE FROM schema_version; INSERT INTO schema_version VALUES (" +
                         std::to_string(kSchemaVersion) + ")")
                            .c_str(),
                        deadline)
                     .Command();
        }
        ok = ok && c.Exec("COMMIT", deadline).Command();
        if (!ok) {
            error = "cannot set up the PostgreSQL store: " + c.LastError();
            if (c.Ready()) c.Exec("ROLLBACK", deadline);
        }
        if (c.Ready()) c.Exec(unlock.c_str(), deadline);
        return ok;
    }

    void CommitGroup(PgConnection &c, std::vector<Pending *> &group) {
        const auto started = Clock::now();
        const Deadline deadline = started + timeout_;
        if (!Ready(c, deadline)) return;  // all stay not stored
        // By player ID, keeping the order of one player's reports: the lock
        // order every group shares.
        std::stable_sort(group.begin(), group.end(),
                         [](const Pending *a, const Pending *b) { return a->report->id < b->report->id; });
        if (Pipeline(c, group.data(), group.size(), deadline)) {
            ServerMetrics().Commit(Clock::now() - started, group.size());
            return;
        }
        if (!c.Ready()) {
            Failed(StoreError::Timeout, c.LastError());
            return;  // the connection failed: whether anything committed is unknown, so nothing counts
        }
        // A statement failed and nothing was committed: each on its own.
        Failed(StoreError::Statement, c.LastError());
        for (Pending *&p : group) {
            const auto each = Clock::now();
            if (!c.Ready() || !Pipeline(c, &p, 1, each + timeout_)) continue;
            ServerMetrics().Commit(Clock::now() - each, 1);
        }
    }

    // One element of a text array literal, quoted so that any character a
    // name may hold ('"', '\\', ',', '{', spaces) reads back as itself.
    static void AppendQuoted(std::string &array, const std::string &text) {
        array += array.size() > 1 ? ",\"" : "\"";
        for (const char ch : text) {
            if (ch == '"' || ch == '\\') array += '\\';
            array += ch;
        }
        array += '"';
    }

    // The statement's arrays for the reports `members` (distinct players,
    // by player ID), queued on the pipeline.
    static bool SendRecord(PgConnection &c, Pending *const *reports, const std::vector<size_t> &members) {
        std::string ids = "{", names = "{", times = "{", bestIds = "{", types = "{", scores = "{", events = "{",
                    achieved = "{";
        const auto add = [](std::string &array, const std::string &text) {
            if (array.size() > 1) array += ',';
            array += text;
        };
        for (const size_t m : members) {
            const Report &report = *reports[m]->report;
            const std::string now = std::to_string(reports[m]->nowMs);
            add(ids, report.id);  // digits only
            AppendQuoted(names, report.name);
            add(times, now);
            for (int t = 0; t < kGameTypes; ++t) {
                const GameBest &b = report.best[static_cast<size_t>(t)];
                if (b.score <= 0) continue;  // nothing played in this type yet
                add(bestIds, report.id);
                add(types, std::to_string(t + 1));
                add(scores, std::to_string(b.score));
                add(events, std::to_string(b.events));
                add(achieved, now);
            }
        }
        for (std::string *array : {&ids, &names, &times, &bestIds, &types, &scores, &events, &achieved}) *array += '}';
        const char *params[] = {ids.c_str(),   names.c_str(),  times.c_str(),  bestIds.c_str(),
                                types.c_str(), scores.c_str(), events.c_str(), achieved.c_str()};
        return PQsendQueryPrepared(c.get(), "record", 8, params, nullptr, nullptr, 0) == 1;
    }

    // Reads one record statement's answer into the outcomes of `members`;
    // false when it failed or does not add up.
    static bool ReadRecord(PGresult *r, Pending *const *reports, const std::vector<size_t> &members,
                           std::vector<Outcome> &outcomes) {
        if (PQresultStatus(r) != PGRES_TUPLES_OK || PQnfields(r) != 3) return false;
        // The member with that player ID (members are by player ID, each
        // player once).
        const auto find = [&](const char *id) -> Outcome * {
            const auto it = std::lower_bound(members.begin(), members.end(), std::string_view(id),
                                             [&](size_t m, std::string_view key) { return reports[m]->report->id < key; });
            if (it == members.end() || reports[*it]->report->id != id) return nullptr;
            return &outcomes[*it];
        };
        std::int64_t written = -1;
        for (int i = 0; i < PQntuples(r); ++i) {
            const std::int64_t kind = Int(r, i, 0);
            if (kind == -1) {
                written = Int(r, i, 2);
                continue;
            }
            Outcome *o = find(PQgetvalue(r, i, 1));
            if (!o || kind < 0 || kind > kGameTypes) return false;
            const size_t m = static_cast<size_t>(o - outcomes.data());
            const Report &report = *reports[m]->report;
            if (kind == 0) {
                o->nameChanged = report.name != PQgetvalue(r, i, 2);
            } else {
                const auto type = static_cast<size_t>(kind - 1);
                o->raised[type] = report.best[type].score;
            }
        }
        return written == static_cast<std::int64_t>(members.size());
    }

    // The `count` reports (by player ID) in one pipeline, one transaction:
    // one statement for the lot, or one more for every further report of a
    // player already in it. Fills in each report's outcome and marks it
    // stored only when the transaction committed.
    static bool Pipeline(PgConnection &c, Pending *const *reports, size_t count, Deadline deadline) {
        // rounds[k]: the k-th report of each player in the group.
        std::vector<std::vector<size_t>> rounds(1);
        size_t round = 0;
        for (size_t i = 0; i < count; ++i) {
            round = i > 0 && reports[i]->report->id == reports[i - 1]->report->id ? round + 1 : 0;
            if (round == rounds.size()) rounds.emplace_back();
            rounds[round].push_back(i);
        }
        if (!c.EnterPipeline()) return false;
        bool ok = true;
        for (size_t k = 0; k < rounds.size() && ok; ++k) ok = SendRecord(c, reports, rounds[k]);
        ok = ok && PQpipelineSync(c.get()) == 1 && c.Flush(deadline);
        if (!ok) {
            c.Close();
            return false;
        }

        std::vector<Outcome> outcomes(count);
        size_t index = 0;
        bool synced = false;
        // Each statement's result, then a null that ends it; then the sync
        // point's. Bounded: a server that sent more than that is not
        // believed.
        for (size_t guard = 0; !synced && guard < 2 * rounds.size() + 4; ++guard) {
            bool failed = false;
            PgResult r = c.Next(deadline, failed);
            if (failed) return false;
            if (!r.get()) continue;
            if (r.Status() == PGRES_PIPELINE_SYNC) {
                synced = true;
                break;
            }
            if (index >= rounds.size()) {
                ok = false;
                continue;
            }
            ok = ok && ReadRecord(r.get(), reports, rounds[index], outcomes);
            ++index;
        }
        if (!synced) {
            c.Close();
            return false;
        }
        if (!c.ExitPipeline()) return false;
        if (!ok || index != rounds.size()) return false;
        for (size_t i = 0; i < count; ++i) {
            *reports[i]->outcome = outcomes[i];
            reports[i]->stored = true;
        }
        return true;
    }

    const std::string conninfo_;
    const std::chrono::milliseconds timeout_;
    std::vector<std::unique_ptr<PgConnection>> pool_;
    std::mutex mutex_;
    std::condition_variable moved_;  // a connection came free, for a borrower
    int borrowers_ = 0;              // threads waiting for a connection
    std::vector<int> free_;
    Clock::time_point reconnectAfter_{};
    std::timed_mutex healthMutex_;
    PgConnection health_;
    WriterQueue<Pending> writes_;
    std::thread writer_;  // last: started once everything else is, joined first
};

}  // namespace

std::unique_ptr<Store> OpenPostgresStore(const std::string &conninfo, int connections, std::string &error,
                                         StoreTimeouts timeouts) {
    auto store = std::make_unique<PostgresStore>(conninfo, timeouts);
    if (!store->Open(connections, error)) return nullptr;
    return store;
}

}  // namespace scores
