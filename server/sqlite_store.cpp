// The embedded store: one SQLite file in WAL mode. Reports are written by one
// thread on one connection (SQLite has one writer at a time anyway). Reports
// that arrive while a commit is running wait together and go into the next
// transaction, each inside a savepoint of its own: a report that fails is
// rolled back to its savepoint alone, and every report is answered only once
// the COMMIT holding it has returned, so nothing is acknowledged before it is
// stored. A busy server thus pays one commit (one lock, one write of each
// changed page, at most one disk flush) for many reports. The best players
// of each game type, with their names, are kept in memory (top_players.h),
// so the tables and the game's replies need no query; so is every player's
// place (ranking.h), for pages further down and the rows around a player,
// whose names are read through a second connection, which WAL lets run
// beside the writer. The file has no ranking index: it would be written
// again with every new best.
// Copying the WAL back into the database (the checkpoint), with its disk
// flushes, is mostly done by a thread of its own beside the writer.
#include <pthread.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "server/metrics.h"
#include "server/problem_log.h"
#include "server/ranking.h"
#include "server/sql.h"
#include "server/store.h"
#include "server/top_players.h"
#include "server/writer_queue.h"

namespace scores {
namespace {

class Statement {
public:
    Statement() = default;
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool Prepare(sqlite3 *db, const char *text) {
        return sqlite3_prepare_v3(db, text, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) == SQLITE_OK;
    }
    sqlite3_stmt *Get() { return stmt_; }
    // Clears the bindings and the last run so the statement is ready again.
    sqlite3_stmt *Fresh() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        return stmt_;
    }

private:
    sqlite3_stmt *stmt_ = nullptr;
};

// One SQLite database handle (the HTTP side's connections are http_connection.h).
class Database {
public:
    void SetBusyTimeout(int ms) { busyMs_ = ms; }
    ~Database() { sqlite3_close_v2(db_); }
    bool Open(const std::string &path, bool create, std::string &error) {
        const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            error = "cannot open the SQLite store " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
            return false;
        }
        // Waiting for a lock another process holds (an operator's sqlite3
        // shell) in steps of a millisecond: SQLite's own busy timeout backs
        // off to sleeps of 100 ms, which a short outside transaction would
        // turn into a 100 ms stall of every report.
        sqlite3_busy_handler(db_, &Database::Busy, this);
        sqlite3_extended_result_codes(db_, 1);
        return true;
    }
    bool Exec(const char *sql, std::string &error) {
        char *message = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
        error = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        return false;
    }
    sqlite3 *db() { return db_; }

private:
    static int Busy(void *self, int tries) {
        if (tries >= static_cast<Database *>(self)->busyMs_) return 0;  // about a millisecond each
        usleep(1000);
        return 1;
    }

    sqlite3 *db_ = nullptr;
    int busyMs_ = 5000;
};

void BindText(sqlite3_stmt *s, int i, const std::string &text) {
    sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string ColumnText(sqlite3_stmt *s, int i) {
    const unsigned char *text = sqlite3_column_text(s, i);
    return text ? std::string(reinterpret_cast<const char *>(text), static_cast<size_t>(sqlite3_column_bytes(s, i)))
                : std::string();
}

// A player's name through `statement` (sql::kName), left as it is when the
// file has no player row; SQLite's result code.
int LookUpName(Statement &statement, const std::string &id, std::string &name) {
    sqlite3_stmt *s = statement.Fresh();
    BindText(s, 1, id);
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) name = ColumnText(s, 0);
    sqlite3_reset(s);
    return rc;
}

std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

StoreError Kind(int rc) {
    switch (rc & 0xff) {
        case SQLITE_FULL: return StoreError::DiskFull;
        case SQLITE_IOERR: return StoreError::Io;
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return StoreError::Timeout;
        case SQLITE_CONSTRAINT: return StoreError::Statement;
        default: return StoreError::Other;
    }
}

class SqliteStore final : public Store {
public:
    ~SqliteStore() override {
        writes_.Close();
        if (writerThread_.joinable()) writerThread_.join();
        {
            std::lock_guard<std::mutex> lock(checkpointMutex_);
            stopping_ = true;
        }
        checkpointDue_.notify_all();
        if (checkpointer_.joinable()) checkpointer_.join();
        {
            std::lock_guard<std::mutex> lock(refreshMutex_);
            refreshStopping_ = true;
        }
        refreshDue_.notify_all();
        if (refreshThread_.joinable()) refreshThread_.join();
        if (writer_.db()) sqlite3_wal_hook(writer_.db(), nullptr, nullptr);
    }

    bool Open(const std::string &path, const std::string &synchronous, StoreTimeouts timeouts, std::string &error) {
        timeout_ = std::chrono::milliseconds(timeouts.statementMs);
        for (Database *d : {&writer_, &reader_, &checkpoints_, &refresher_}) d->SetBusyTimeout(timeouts.statementMs);
        if (!writer_.Open(path, true, error)) return false;
        // WAL lets the tables be read while a report is written; the larger
        // cache and the memory map keep the pages of a busy store in memory
        // instead of reading them back for every transaction.
        const std::string pragmas = "PRAGMA journal_mode=WAL; PRAGMA synchronous=" + synchronous +
                                    "; PRAGMA cache_size=-65536; PRAGMA mmap_size=268435456;";
        // The places are kept in memory: a file from the servers that kept a
        // ranking index loses it here, once, and with it a random page
        // written per new best.
        if (!writer_.Exec(pragmas.c_str(), error) || !Migrate(error) ||
            !writer_.Exec("DROP INDEX IF EXISTS best_rank", error)) {
            error = "cannot set up the SQLite store " + path + ": " + error;
            return false;
        }
        // A connection only finds the WAL once it has read something; until
        // then a checkpoint through it does nothing at all.
        if (!checkpoints_.Open(path, false, error) || !checkpoints_.Exec("SELECT count(*) FROM sqlite_master", error))
            return false;
        sqlite3_wal_hook(writer_.db(), &SqliteStore::WalHook, this);
        checkpointer_ = std::thread([this] {
            pthread_setname_np(pthread_self(), "scores-ckpt");
            Checkpoints();
        });
        if (!reader_.Open(path, false, error) ||
            !reader_.Exec("PRAGMA cache_size=-16384; PRAGMA mmap_size=268435456;", error) ||
            !refresher_.Open(path, false, error) || !refresher_.Exec("PRAGMA mmap_size=268435456;", error))
            return false;
        sqlite3 *w = writer_.db();
        sqlite3 *r = reader_.db();
        const bool ok = begin_.Prepare(w, "BEGIN IMMEDIATE") && commit_.Prepare(w, "COMMIT") &&
                        rollback_.Prepare(w, "ROLLBACK") && savepoint_.Prepare(w, "SAVEPOINT report") &&
                        release_.Prepare(w, "RELEASE report") && undo_.Prepare(w, "ROLLBACK TO report") &&
                        dataVersion_.Prepare(w, "PRAGMA data_version") &&
                        player_.Prepare(w, sql::kPlayer) && best_.Prepare(w, sql::kBest) &&
                        priors_.Prepare(w, sql::kPlayerBests) && totals_.Prepare(r, sql::kTotals) &&
                        ping_.Prepare(r, "SELECT 1") &&
                        bestRow_.Prepare(r, sql::kBestRow) && name_.Prepare(r, sql::kName) &&
                        refreshBegin_.Prepare(refresher_.db(), "BEGIN") &&
                        refreshSnapshot_.Prepare(refresher_.db(), "SELECT count(*) FROM sqlite_master") &&
                        refreshAll_.Prepare(refresher_.db(), sql::kAllBests) &&
                        refreshName_.Prepare(refresher_.db(), sql::kName) &&
                        refreshEnd_.Prepare(refresher_.db(), "COMMIT") &&
                        probe_.Prepare(w, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
        if (!ok) {
            error = std::string("cannot prepare the SQLite statements: ") + sqlite3_errmsg(w);
            return false;
        }
        refreshThread_ = std::thread([this] {
            pthread_setname_np(pthread_self(), "scores-rank");
            Refreshes();
        });
        // The first read of the ranked players, waited for.
        if (!FollowOthers() || !WaitForRefresh()) {
            error = std::string("cannot read the SQLite store's tables: ") + sqlite3_errmsg(w);
            return false;
        }
        writerThread_ = std::thread([this] {
            pthread_setname_np(pthread_self(), "scores-writer");
            Writes();
        });
        return true;
    }

    bool Record(const Report &report, std::int64_t nowMs, Outcome &outcome) override {
        Pending pending(report, nowMs, outcome);
        return writes_.Submit(pending) && pending.stored;
    }

    bool Top(int limit, Tables &tables) override {
        if (limit <= Leaders::kKept) {
            ranked_.Copy(limit, tables);
            return true;
        }
        Tables out;
        for (int t = 0; t < kGameTypes; ++t) {
            if (!Named(ranking_.Range(t + 1, 0, limit), out[static_cast<size_t>(t)])) return false;
        }
        tables = std::move(out);
        return true;
    }

    bool Totals(std::int64_t &players, std::int64_t &reports) override {
        std::lock_guard<std::mutex> lock(readMutex_);
        sqlite3_stmt *s = totals_.Fresh();
        const bool ok = sqlite3_step(s) == SQLITE_ROW;
        if (ok) {
            players = sqlite3_column_int64(s, 0);
            reports = sqlite3_column_int64(s, 1);
        }
        sqlite3_reset(s);
        return ok;
    }

    bool Best(const std::string &id, int gameType, GameBest &best) override {
        std::lock_guard<std::mutex> lock(readMutex_);
        sqlite3_stmt *s = bestRow_.Fresh();
        BindText(s, 1, id);
        sqlite3_bind_int(s, 2, gameType);
        const bool found = sqlite3_step(s) == SQLITE_ROW;
        if (found) best = GameBest{sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1)};
        sqlite3_reset(s);
        return found;
    }

    bool Counts(std::array<std::int64_t, kGameTypes> &players) override {
        for (int t = 0; t < kGameTypes; ++t) players[static_cast<size_t>(t)] = ranking_.Size(t + 1);
        return true;
    }

    bool Range(int gameType, int offset, int limit, std::vector<Ranked> &rows) override {
        rows.clear();
        if (offset + limit <= Leaders::kKept) {
            // The ranked players in memory hold these rows.
            Tables tables;
            ranked_.Copy(offset + limit, tables);
            const auto &list = tables[static_cast<size_t>(gameType - 1)];
            for (size_t i = static_cast<size_t>(offset); i < list.size(); ++i) rows.push_back(list[i]);
            return true;
        }
        return Named(ranking_.Range(gameType, offset, limit), rows);
    }

    bool RangeFrom(int gameType, const RankKey &from, int limit, std::vector<Ranked> &rows) override {
        rows.clear();
        for (const Ranking::Entry &e : ranking_.From(gameType, from.score, from.achieved, from.seen + limit))
            rows.push_back(Ranking::ToRanked(e));
        SkipSeen(from, limit, rows);
        return Names(rows);
    }

    bool Standing(const std::string &id, int gameType, Ranked &row, std::int64_t &place) override {
        std::lock_guard<std::mutex> lock(readMutex_);
        sqlite3_stmt *s = bestRow_.Fresh();
        BindText(s, 1, id);
        sqlite3_bind_int(s, 2, gameType);
        int rc = sqlite3_step(s);
        place = 0;
        if (rc == SQLITE_ROW) {
            row = Ranked{id, "", sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2)};
            Ranking::Entry key;
            // Counted among the others whether or not the ranking has taken
            // this very best in yet (it does once its commit is answered).
            place = 1 + (Ranking::MakeEntry(id, row.score, row.achieved, row.events, key)
                             ? ranking_.CountBefore(gameType, key)
                             : 0);
        }
        sqlite3_reset(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return ReadFailed(rc);
        if (place == 0) return true;
        rc = LookUpName(name_, id, row.name);
        return rc == SQLITE_ROW || rc == SQLITE_DONE || ReadFailed(rc);
    }

    bool Around(int gameType, const Ranked &row, int count, std::vector<Ranked> &above,
                std::vector<Ranked> &below) override {
        above.clear();
        below.clear();
        Ranking::Entry key;
        if (!Ranking::MakeEntry(row.id, row.score, row.achieved, row.events, key)) return true;
        std::vector<Ranking::Entry> before, after;
        ranking_.Around(gameType, key, count, before, after);
        return Named(before, above) && Named(after, below);
    }

    bool Healthy(std::string &cause) override {
        {
            std::lock_guard<std::mutex> lock(healthMutex_);
            if (!writeFailure_.empty()) {
                cause = "cannot write: " + writeFailure_;
                return false;
            }
        }
        const std::int64_t since = batchSince_.load(std::memory_order_relaxed);
        const std::int64_t now = SteadyMs();
        if (since != 0 && now - since > 2 * timeout_.count()) {
            cause = "the writer has been held up for " + std::to_string(now - since) + " ms";
            return false;
        }
        // A long read (a page of the ranking far down) holds the reading
        // connection; it answers, so the store does.
        std::unique_lock<std::mutex> lock(readMutex_, std::try_to_lock);
        if (!lock) return true;
        sqlite3_stmt *s = ping_.Fresh();
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc == SQLITE_ROW) return true;
        cause = std::string("cannot read: ") + sqlite3_errstr(rc);
        return false;
    }

    bool Check(std::string &problems) override {
        bool ok = true;
        std::lock_guard<std::mutex> lock(readMutex_);
        const auto scalar = [&](const char *sql, std::string &out) {
            sqlite3_stmt *s = nullptr;
            bool read = sqlite3_prepare_v2(reader_.db(), sql, -1, &s, nullptr) == SQLITE_OK &&
                        sqlite3_step(s) == SQLITE_ROW;
            if (read) out = ColumnText(s, 0);
            sqlite3_finalize(s);
            if (!read) {
                problems += std::string("cannot run a check: ") + sqlite3_errmsg(reader_.db()) + "\n";
                ok = false;
            }
            return read;
        };
        std::string value;
        if (scalar("PRAGMA user_version", value) && value != std::to_string(kSchemaVersion)) {
            problems += "schema version " + value + ", expected " + std::to_string(kSchemaVersion) + "\n";
            ok = false;
        }
        if (scalar("PRAGMA integrity_check", value) && value != "ok") {
            problems += "integrity: " + value + "\n";
            ok = false;
        }
        const std::pair<const char *, const char *> counts[] = {
            {"SELECT count(*) FROM best b WHERE NOT EXISTS (SELECT 1 FROM players p WHERE p.id = b.player_id)",
             "bests of players that do not exist"},
            {"SELECT count(*) FROM best WHERE game_type NOT BETWEEN 1 AND 3 OR score <= 0 OR events < 0",
             "bests out of range"},
            {"SELECT count(*) FROM players WHERE length(id) <> 17 OR reports < 1", "players out of range"},
        };
        for (const auto &[sql, what] : counts) {
            if (scalar(sql, value) && value != "0") {
                problems += std::string(what) + ": " + value + "\n";
                ok = false;
            }
        }
        return ok;
    }

private:
    bool ReadFailed(int rc) {
        ServerMetrics().StoreFailed(Kind(rc));
        LogProblem("SQLite store", std::string("cannot read: ") + sqlite3_errstr(rc));
        return false;
    }

    // Rows from the ranking, with the names the file holds now (a best whose
    // player row is gone, which only an outside edit leaves, has none).
    bool Names(std::vector<Ranked> &rows) {
        std::lock_guard<std::mutex> lock(readMutex_);
        for (Ranked &r : rows) {
            const int rc = LookUpName(name_, r.id, r.name);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) return ReadFailed(rc);
        }
        return true;
    }
    bool Named(const std::vector<Ranking::Entry> &entries, std::vector<Ranked> &rows) {
        rows.clear();
        rows.reserve(entries.size());
        for (const Ranking::Entry &e : entries) rows.push_back(Ranking::ToRanked(e));
        return Names(rows);
    }

    // Writer thread: what the last write did, for the health check; a
    // failure is counted and logged with its cause (SQLite's words for the
    // error code, never the statement's values).
    void NoteWrite(int rc) {
        const bool ok = rc == SQLITE_OK || rc == SQLITE_DONE;
        std::string cause = ok ? std::string() : std::string(sqlite3_errstr(rc));
        {
            std::lock_guard<std::mutex> lock(healthMutex_);
            if (ok && writeFailure_.empty()) return;
            writeFailure_ = cause;
        }
        if (ok) {
            LogProblem("SQLite store", "writing works again");
            return;
        }
        ServerMetrics().StoreFailed(Kind(rc));
        LogProblem("SQLite store", "cannot write: " + cause);
    }

    // Writer thread, while writing fails and no report comes: one small
    // write, to notice when it works again (the disk has room again, say).
    void Probe() {
        {
            std::lock_guard<std::mutex> lock(healthMutex_);
            if (writeFailure_.empty()) return;
        }
        int rc = sqlite3_step(begin_.Fresh());
        if (rc == SQLITE_DONE) rc = sqlite3_step(probe_.Fresh());
        if (rc == SQLITE_DONE || rc == SQLITE_ROW) rc = sqlite3_step(commit_.Fresh());
        if (!sqlite3_get_autocommit(writer_.db())) sqlite3_step(rollback_.Fresh());
        NoteWrite(rc);
    }

    // The tables at this server's schema version: a new file gets them, a
    // file from before versions were kept (version 0, the same tables) only
    // gains the number; a file from a newer server is refused.
    bool Migrate(std::string &error) {
        sqlite3_stmt *s = nullptr;
        std::int64_t version = -1;
        if (sqlite3_prepare_v2(writer_.db(), "PRAGMA user_version", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            version = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        if (version < 0) {
            error = sqlite3_errmsg(writer_.db());
            return false;
        }
        if (version > kSchemaVersion) {
            error = "written by a newer server (schema version " + std::to_string(version) + ")";
            return false;
        }
        if (version == kSchemaVersion) return true;
        const std::string steps = "BEGIN IMMEDIATE;\n" + sql::Schema(" WITHOUT ROWID", true) +
                                  "PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";\nCOMMIT;";
        if (writer_.Exec(steps.c_str(), error)) return true;
        if (!sqlite3_get_autocommit(writer_.db())) writer_.Exec("ROLLBACK", error);
        return false;
    }

    // A player's best in each game type before a report raised it, so that
    // the ranking can move the player's entry; `had` false for a first.
    struct Prior {
        bool had = false;
        Ranking::Entry entry;
    };
    using Priors = std::array<Prior, kGameTypes>;

    // A report waiting for the writer, on the stack of the thread that
    // waits for its answer. The writer fills in `stored` and the outcome and
    // never touches it again once its batch is marked finished.
    struct Pending {
        Pending(const Report &r, std::int64_t now, Outcome &o) : report(r), nowMs(now), outcome(o) {}
        const Report &report;
        const std::int64_t nowMs;
        Outcome &outcome;
        Priors priors;  // the player's bests before this report, read inside its transaction
        bool stored = false;
    };

    // Takes everything queued as one batch, answered all at once
    // (writer_queue.h).
    void Writes() {
        std::vector<Pending *> batch;
        std::uint32_t number = 0;
        while (true) {
            const auto taken = writes_.Take(batch, number, kIdleCheck);
            if (taken == WriterQueue<Pending>::Taken::Closed) return;  // everyone was answered
            if (taken == WriterQueue<Pending>::Taken::Idle) {
                // Quiet: notice what others wrote even with no report coming,
                // and whether writing works again after it failed.
                FollowOthers();
                Probe();
                continue;
            }
            batchSince_.store(SteadyMs(), std::memory_order_relaxed);
            const auto started = std::chrono::steady_clock::now();
            Commit(batch);
            std::size_t stored = 0;
            for (const Pending *p : batch) stored += p->stored ? 1 : 0;
            if (stored > 0) ServerMetrics().Commit(std::chrono::steady_clock::now() - started, stored);
            batchSince_.store(0, std::memory_order_relaxed);
            writes_.Finish(number);
            RestartWal();
        }
    }

    // Records `batch` in one transaction with no savepoints when every
    // report in it goes in (nearly always): a savepoint costs two more
    // statements per report and a copy of every page the report changes. If
    // any report fails, that transaction is rolled back whole, before
    // anything of it was committed or answered, and the batch is recorded
    // again report by report.
    void Commit(const std::vector<Pending *> &batch) {
        if (!CommitTogether(batch)) CommitEach(batch);
    }

    bool CommitTogether(const std::vector<Pending *> &batch) {
        const int begun = sqlite3_step(begin_.Fresh());
        if (begun != SQLITE_DONE) {
            NoteWrite(begun);
            return false;
        }
        FollowOthers();
        bool ok = true;
        for (Pending *p : batch) {
            p->outcome = Outcome{};
            if (!(ok = RecordInside(p->report, p->nowMs, p->outcome, p->priors))) break;
        }
        if (ok && sqlite3_step(commit_.Fresh()) == SQLITE_DONE) {
            NoteWrite(SQLITE_DONE);
            for (Pending *p : batch) {
                p->stored = true;
                Promote(*p);
            }
            return true;
        }
        if (!sqlite3_get_autocommit(writer_.db())) sqlite3_step(rollback_.Fresh());
        return false;
    }

    // Each report in a savepoint of its own, so that one failing takes
    // nothing else with it; in as few transactions as it takes: one, unless
    // SQLite itself ends a transaction (a full disk, an I/O error), when what
    // that transaction held counts as not stored and the rest goes on in
    // another.
    void CommitEach(const std::vector<Pending *> &batch) {
        size_t next = 0;
        while (next < batch.size()) {
            const size_t first = next;
            const int begun = sqlite3_step(begin_.Fresh());
            if (begun != SQLITE_DONE) {
                NoteWrite(begun);
                return;  // all left stay not stored
            }
            FollowOthers();
            bool lost = false;
            while (next < batch.size() && !lost) {
                Pending &p = *batch[next++];
                p.outcome = Outcome{};
                p.stored = sqlite3_step(savepoint_.Fresh()) == SQLITE_DONE &&
                           RecordInside(p.report, p.nowMs, p.outcome, p.priors) &&
                           sqlite3_step(release_.Fresh()) == SQLITE_DONE;
                if (!p.stored) {
                    const int rc = sqlite3_extended_errcode(writer_.db());
                    if (Kind(rc) == StoreError::Statement || Kind(rc) == StoreError::Other) {
                        ServerMetrics().StoreFailed(Kind(rc));
                        LogProblem("SQLite store", std::string("a report was refused: ") + sqlite3_errstr(rc));
                    } else {
                        NoteWrite(rc);
                    }
                }
                if (!p.stored && !sqlite3_get_autocommit(writer_.db())) {
                    // Undo this report alone; the savepoint stays open until
                    // released.
                    sqlite3_step(undo_.Fresh());
                    sqlite3_step(release_.Fresh());
                }
                lost = sqlite3_get_autocommit(writer_.db()) != 0;
            }
            const int committed = lost ? sqlite3_extended_errcode(writer_.db()) : sqlite3_step(commit_.Fresh());
            NoteWrite(committed);
            if (!lost && committed == SQLITE_DONE) {
                for (size_t i = first; i < next; ++i) {
                    if (batch[i]->stored) Promote(*batch[i]);
                }
                continue;
            }
            if (!sqlite3_get_autocommit(writer_.db())) sqlite3_step(rollback_.Fresh());
            for (size_t i = first; i < next; ++i) batch[i]->stored = false;
        }
    }

    // How often a quiet writer looks for changes made by someone else (an
    // operator removing a row with the sqlite3 shell, say).
    static constexpr auto kIdleCheck = std::chrono::seconds(1);

    // The ranked players in memory are this store's own writes on top of
    // what was read at the start; when another connection has committed to
    // the file since (which data_version, read on the writer's connection,
    // tells), they are read again. That read can take long on a large
    // store, so it happens on a thread of its own while the writer goes on: the
    // writer fixes the point the read sees (a read transaction begun on the
    // reading thread's connection, before anything later commits), keeps
    // what it commits from then on, and once the read is done, puts that on
    // top of it. False when the file could not be read.
    bool FollowOthers() {
        TakeRefresh();
        sqlite3_stmt *s = dataVersion_.Fresh();
        const bool ok = sqlite3_step(s) == SQLITE_ROW;
        const std::int64_t version = ok ? sqlite3_column_int64(s, 0) : -1;
        sqlite3_reset(s);
        if (!ok || version == dataVersionSeen_ || refreshing_) return ok;
        if (sqlite3_step(refreshBegin_.Fresh()) != SQLITE_DONE) return false;
        s = refreshSnapshot_.Fresh();
        if (sqlite3_step(s) != SQLITE_ROW) {
            sqlite3_reset(s);
            sqlite3_step(refreshEnd_.Fresh());
            return false;
        }
        sqlite3_reset(s);
        dataVersionSeen_ = version;
        refreshing_ = true;
        refreshLog_.clear();
        {
            std::lock_guard<std::mutex> lock(refreshMutex_);
            refreshWanted_ = true;
        }
        refreshDue_.notify_all();
        return true;
    }

    // Writer thread: the background read, once done, with what was
    // committed since it began put on top.
    void TakeRefresh() {
        if (!refreshing_) return;
        std::array<std::vector<Leaders::Row>, kGameTypes> rows;
        Ranking::Built built;
        bool ok = false;
        {
            std::lock_guard<std::mutex> lock(refreshMutex_);
            if (!refreshDone_) return;
            refreshDone_ = false;
            ok = refreshOk_;
            rows = std::move(refreshRows_);
            built = std::move(refreshRanking_);
        }
        refreshing_ = false;
        if (ok) {
            ranked_.Reset(std::move(rows));
            ranking_.Reset(std::move(built));
            for (const Promoted &p : refreshLog_) Apply(p.id, p.name, p.raised, p.events, p.nowMs, p.priors);
        } else {
            dataVersionSeen_ = -1;  // read again next time
        }
        refreshLog_.clear();
        refreshLog_.shrink_to_fit();
    }

    // Writer thread, at the start only: waits for the first read.
    bool WaitForRefresh() {
        std::unique_lock<std::mutex> lock(refreshMutex_);
        refreshDue_.wait(lock, [&] { return refreshDone_; });
        const bool ok = refreshOk_;
        lock.unlock();
        TakeRefresh();
        return ok;
    }

    void Refreshes() {
        std::unique_lock<std::mutex> lock(refreshMutex_);
        while (true) {
            refreshDue_.wait(lock, [&] { return refreshStopping_ || refreshWanted_; });
            if (refreshStopping_) return;
            refreshWanted_ = false;
            lock.unlock();
            std::array<std::vector<Leaders::Row>, kGameTypes> rows;
            Ranking::Built built;
            const bool ok = ReadRanking(rows, built);
            sqlite3_step(refreshEnd_.Fresh());  // ends the read transaction
            lock.lock();
            refreshRows_ = std::move(rows);
            refreshRanking_ = std::move(built);
            refreshOk_ = ok;
            refreshDone_ = true;
            refreshDue_.notify_all();
        }
    }

    // Refresh thread: every best in the file, ranked, and the best
    // Leaders::kKept of each type with their names.
    bool ReadRanking(std::array<std::vector<Leaders::Row>, kGameTypes> &rows, Ranking::Built &built) {
        std::array<std::vector<Ranking::Entry>, kGameTypes> entries;
        sqlite3_stmt *s = refreshAll_.Fresh();
        int rc;
        Ranking::Entry entry;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            const std::int64_t type = sqlite3_column_int64(s, 1);
            if (type < 1 || type > kGameTypes) continue;  // --check reports those
            if (Ranking::MakeEntry(ColumnText(s, 0), sqlite3_column_int64(s, 2), sqlite3_column_int64(s, 4),
                                   sqlite3_column_int64(s, 3), entry))
                entries[static_cast<size_t>(type - 1)].push_back(entry);
        }
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) return false;
        built = Ranking::Build(std::move(entries));
        for (int t = 0; t < kGameTypes; ++t) {
            for (const Ranking::Entry &e : built.First(t + 1, Leaders::kKept)) {
                Leaders::Row row{std::string(e.id.data(), e.id.size()), "", e.score, e.events, e.achieved};
                rc = LookUpName(refreshName_, row.id, row.name);
                if (rc != SQLITE_ROW && rc != SQLITE_DONE) return false;
                // The tables show only players the file has a row for.
                if (rc == SQLITE_ROW) rows[static_cast<size_t>(t)].push_back(std::move(row));
            }
        }
        return true;
    }

    // A committed report's changes to the ranked players, in the order the
    // reports were recorded; a ranked player's new name is what the report's
    // outcome tells as a changed name.
    void Promote(Pending &p) {
        std::array<std::int64_t, kGameTypes> events{};
        for (int t = 0; t < kGameTypes; ++t)
            events[static_cast<size_t>(t)] = p.report.best[static_cast<size_t>(t)].events;
        p.outcome.nameChanged = Apply(p.report.id, p.report.name, p.outcome.raised, events, p.nowMs, p.priors);
        // While the ranked players are read again in the background, what
        // is committed meanwhile is kept, to go on top of what is read.
        if (refreshing_)
            refreshLog_.push_back(Promoted{p.report.id, p.report.name, p.outcome.raised, events, p.nowMs, p.priors});
    }

    bool Apply(const std::string &id, const std::string &name, const std::array<std::int64_t, kGameTypes> &raised,
               const std::array<std::int64_t, kGameTypes> &events, std::int64_t nowMs, const Priors &priors) {
        const bool renamed = ranked_.Rename(id, name);
        for (int t = 0; t < kGameTypes; ++t) {
            const std::int64_t score = raised[static_cast<size_t>(t)];
            if (score < 0) continue;
            Ranking::Entry entry;
            if (Ranking::MakeEntry(id, score, nowMs, events[static_cast<size_t>(t)], entry)) {
                const Prior &prior = priors[static_cast<size_t>(t)];
                ranking_.Raise(t + 1, prior.had ? &prior.entry : nullptr, entry);
            }
            // One row reused for every report: its strings keep their room.
            promoted_.id = id;
            promoted_.name = name;
            promoted_.score = score;
            promoted_.events = events[static_cast<size_t>(t)];
            promoted_.achieved = nowMs;
            ranked_.Raise(t + 1, promoted_);
        }
        return renamed;
    }

    static constexpr int kCheckpointPages = 1000;  // about 4 MB of WAL
    static constexpr int kRestartPages = 8192;     // about 32 MB

    // After every commit, on the writer thread, with the WAL's size in pages.
    // A pass of the checkpoint thread is asked for once every
    // kCheckpointPages of WAL, not after every commit past the first
    // kCheckpointPages: a pass pays two disk flushes however little it
    // copies, and a page written by many commits in a row (the last leaf of
    // a table, say) is copied once per pass, so frequent small passes cost
    // far more than a few larger ones.
    static int WalHook(void *self, sqlite3 *, const char *, int pages) {
        auto *store = static_cast<SqliteStore *>(self);
        if (pages < store->walPagesSeen_) store->nextCheckpoint_ = kCheckpointPages;  // the WAL started over
        store->walPagesSeen_ = pages;
        if (pages >= kRestartPages) {
            // The writer finishes the job; the checkpoint thread, once its
            // pass is done, stays out of its way.
            store->restartDue_ = true;
        } else if (pages >= store->nextCheckpoint_) {
            store->nextCheckpoint_ = pages + kCheckpointPages;
            std::lock_guard<std::mutex> lock(store->checkpointMutex_);
            store->checkpointWanted_ = true;
            store->checkpointDue_.notify_one();
        }
        return SQLITE_OK;
    }

    // The WAL only starts over when a write transaction begins with every
    // frame in it copied, which the checkpoint thread alone never sees under
    // a steady load: frames keep coming while it copies. So once the WAL is
    // long, the writer copies the little that is left itself, between two
    // batches and after the first one was answered, and the next transaction
    // starts the WAL over.
    void RestartWal() {
        if (!restartDue_) return;
        std::unique_lock<std::mutex> running(checkpointRunning_, std::try_to_lock);
        if (!running) return;  // the checkpoint thread is mid-pass: after the next batch
        restartDue_ = false;
        sqlite3_wal_checkpoint_v2(writer_.db(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }

    void Checkpoints() {
        std::unique_lock<std::mutex> lock(checkpointMutex_);
        while (true) {
            checkpointDue_.wait(lock, [&] { return stopping_ || checkpointWanted_; });
            if (stopping_) return;
            checkpointWanted_ = false;
            lock.unlock();
            // PASSIVE never blocks the writer or the readers: it copies what
            // was committed when it started, beside the writer, so the disk
            // flushes it ends with are not paid by any report.
            {
                std::lock_guard<std::mutex> running(checkpointRunning_);
                sqlite3_wal_checkpoint_v2(checkpoints_.db(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            }
            lock.lock();
        }
    }

    // Whether the name changed is not asked of the file: a name is shown only
    // for a ranked player, whose name the ranked rows in memory hold (see
    // Promote).
    bool RecordInside(const Report &report, std::int64_t nowMs, Outcome &outcome, Priors &priors) {
        // What the player had, for the ranking to move; the same pages the
        // writes below then change.
        priors = Priors{};
        sqlite3_stmt *s = priors_.Fresh();
        BindText(s, 1, report.id);
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            const std::int64_t type = sqlite3_column_int64(s, 0);
            if (type < 1 || type > kGameTypes) continue;
            Prior &prior = priors[static_cast<size_t>(type - 1)];
            prior.had = Ranking::MakeEntry(report.id, sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2), 0,
                                           prior.entry);
        }
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) return false;

        s = player_.Fresh();
        BindText(s, 1, report.id);
        BindText(s, 2, report.name);
        sqlite3_bind_int64(s, 3, nowMs);
        rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) return false;

        for (int t = 0; t < kGameTypes; ++t) {
            const GameBest &b = report.best[static_cast<size_t>(t)];
            if (b.score <= 0) continue;  // nothing played in this type yet
            s = best_.Fresh();
            BindText(s, 1, report.id);
            sqlite3_bind_int(s, 2, t + 1);
            sqlite3_bind_int64(s, 3, b.score);
            sqlite3_bind_int64(s, 4, b.events);
            sqlite3_bind_int64(s, 5, nowMs);
            rc = sqlite3_step(s);
            sqlite3_reset(s);
            if (rc != SQLITE_DONE) return false;
            if (sqlite3_changes(writer_.db()) > 0) outcome.raised[static_cast<size_t>(t)] = b.score;
        }
        return true;
    }

    // Declared before the statements, so the statements are finalised first
    // when the store goes.
    Database writer_, reader_, checkpoints_, refresher_;
    std::mutex readMutex_;
    Statement begin_, commit_, rollback_, savepoint_, release_, undo_, player_, best_, priors_;
    Statement dataVersion_;  // writer thread only
    Statement totals_, ping_, bestRow_, name_;
    Statement probe_;                                                                  // writer thread only
    Statement refreshBegin_, refreshSnapshot_, refreshEnd_, refreshAll_, refreshName_;  // see FollowOthers
    std::mutex checkpointMutex_;
    std::mutex checkpointRunning_;  // held through each checkpoint pass
    std::condition_variable checkpointDue_;
    bool checkpointWanted_ = false, stopping_ = false;
    bool restartDue_ = false;          // writer thread only
    int walPagesSeen_ = 0;             // writer thread only
    int nextCheckpoint_ = kCheckpointPages;  // writer thread only
    std::int64_t dataVersionSeen_ = -1;  // writer thread only
    Leaders ranked_;
    Ranking ranking_;
    Leaders::Row promoted_;  // writer thread only
    struct Promoted {
        std::string id, name;
        std::array<std::int64_t, kGameTypes> raised, events;
        std::int64_t nowMs;
        Priors priors;
    };
    bool refreshing_ = false;            // writer thread only
    std::vector<Promoted> refreshLog_;   // writer thread only
    std::mutex refreshMutex_;
    std::condition_variable refreshDue_;
    bool refreshWanted_ = false, refreshDone_ = false, refreshOk_ = false, refreshStopping_ = false;
    std::array<std::vector<Leaders::Row>, kGameTypes> refreshRows_;
    Ranking::Built refreshRanking_;
    std::thread refreshThread_;
    std::chrono::milliseconds timeout_{2000};
    std::mutex healthMutex_;
    std::string writeFailure_;  // why the last write failed; empty once one worked
    std::atomic<std::int64_t> batchSince_{0};  // when the batch being written began (ms), 0 when idle
    std::thread checkpointer_;
    WriterQueue<Pending> writes_;
    std::thread writerThread_;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string &path, const std::string &synchronous, std::string &error,
                                       StoreTimeouts timeouts) {
    // SQLite counts every allocation under one process-wide lock unless told
    // not to; nothing here reads the counts. Only takes effect before SQLite
    // first starts (a later call is refused, harmlessly).
    static const bool untracked = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    (void)untracked;
    auto store = std::make_unique<SqliteStore>();
    if (!store->Open(path, synchronous == "full" ? "FULL" : "NORMAL", timeouts, error)) return nullptr;
    return store;
}

}  // namespace scores
