// The embedded store: one SQLite file in WAL mode. Reports are written by one
// connection (SQLite has one writer at a time anyway), each in its own
// IMMEDIATE transaction with statements prepared once; the tables are read
// through a second connection, which WAL lets run beside the writer. Copying
// the WAL back into the database (the checkpoint) is done by a thread of its
// own, so no report waits for it.
#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "server/sql.h"
#include "server/store.h"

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

class Connection {
public:
    ~Connection() { sqlite3_close_v2(db_); }
    bool Open(const std::string &path, bool create, std::string &error) {
        const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            error = "cannot open the SQLite store " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
            return false;
        }
        sqlite3_busy_timeout(db_, 5000);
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
    sqlite3 *db_ = nullptr;
};

void BindText(sqlite3_stmt *s, int i, const std::string &text) {
    sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string ColumnText(sqlite3_stmt *s, int i) {
    const unsigned char *text = sqlite3_column_text(s, i);
    return text ? std::string(reinterpret_cast<const char *>(text), static_cast<size_t>(sqlite3_column_bytes(s, i)))
                : std::string();
}

class SqliteStore final : public Store {
public:
    ~SqliteStore() override {
        {
            std::lock_guard<std::mutex> lock(checkpointMutex_);
            stopping_ = true;
        }
        checkpointDue_.notify_all();
        if (checkpointer_.joinable()) checkpointer_.join();
        if (writer_.db()) sqlite3_wal_hook(writer_.db(), nullptr, nullptr);
    }

    bool Open(const std::string &path, const std::string &synchronous, std::string &error) {
        if (!writer_.Open(path, true, error)) return false;
        // WAL lets the tables be read while a report is written; the larger
        // cache and the memory map keep the pages of a busy store in memory
        // instead of reading them back for every transaction.
        const std::string pragmas = "PRAGMA journal_mode=WAL; PRAGMA synchronous=" + synchronous +
                                    "; PRAGMA cache_size=-65536; PRAGMA mmap_size=268435456;";
        if (!writer_.Exec(pragmas.c_str(), error) || !writer_.Exec(sql::Schema(" WITHOUT ROWID").c_str(), error)) {
            error = "cannot set up the SQLite store " + path + ": " + error;
            return false;
        }
        if (!checkpoints_.Open(path, false, error)) return false;
        sqlite3_wal_hook(writer_.db(), &SqliteStore::WalHook, this);
        checkpointer_ = std::thread([this] { Checkpoints(); });
        if (!reader_.Open(path, false, error) ||
            !reader_.Exec("PRAGMA cache_size=-16384; PRAGMA mmap_size=268435456;", error))
            return false;
        sqlite3 *w = writer_.db();
        sqlite3 *r = reader_.db();
        const bool ok = begin_.Prepare(w, "BEGIN IMMEDIATE") && commit_.Prepare(w, "COMMIT") &&
                        rollback_.Prepare(w, "ROLLBACK") && oldName_.Prepare(w, sql::kOldName) &&
                        player_.Prepare(w, sql::kPlayer) && best_.Prepare(w, sql::kBest) &&
                        top_.Prepare(r, sql::kTop) && totals_.Prepare(r, sql::kTotals) &&
                        lookup_.Prepare(r, sql::kLookup) && ping_.Prepare(r, "SELECT 1");
        if (!ok) {
            error = std::string("cannot prepare the SQLite statements: ") + sqlite3_errmsg(w);
            return false;
        }
        return true;
    }

    bool Record(const Report &report, std::int64_t nowMs, Outcome &outcome) override {
        std::lock_guard<std::mutex> lock(writeMutex_);
        outcome = Outcome{};
        if (sqlite3_step(begin_.Fresh()) != SQLITE_DONE) return false;
        if (!RecordInside(report, nowMs, outcome)) {
            sqlite3_step(rollback_.Fresh());
            return false;
        }
        if (sqlite3_step(commit_.Fresh()) != SQLITE_DONE) {
            sqlite3_step(rollback_.Fresh());
            return false;
        }
        return true;
    }

    bool Top(int limit, Tables &tables) override {
        std::lock_guard<std::mutex> lock(readMutex_);
        Tables out;
        for (int t = 0; t < kGameTypes; ++t) {
            sqlite3_stmt *s = top_.Fresh();
            sqlite3_bind_int(s, 1, t + 1);
            sqlite3_bind_int(s, 2, limit);
            int rc;
            while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
                out[static_cast<size_t>(t)].push_back(
                    Ranked{ColumnText(s, 0), ColumnText(s, 1), sqlite3_column_int64(s, 2), sqlite3_column_int64(s, 3)});
            }
            sqlite3_reset(s);
            if (rc != SQLITE_DONE) return false;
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
        sqlite3_stmt *s = lookup_.Fresh();
        BindText(s, 1, id);
        sqlite3_bind_int(s, 2, gameType);
        const bool found = sqlite3_step(s) == SQLITE_ROW;
        if (found) best = GameBest{sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1)};
        sqlite3_reset(s);
        return found;
    }

    bool Healthy() override {
        std::lock_guard<std::mutex> lock(readMutex_);
        sqlite3_stmt *s = ping_.Fresh();
        const bool ok = sqlite3_step(s) == SQLITE_ROW;
        sqlite3_reset(s);
        return ok;
    }

private:
    static constexpr int kCheckpointPages = 1000;       // about 4 MB of WAL
    static constexpr int kMustCheckpointPages = 50000;  // the checkpoint thread fell far behind

    // After every commit, with the WAL's size in pages.
    static int WalHook(void *self, sqlite3 *db, const char *, int pages) {
        auto *store = static_cast<SqliteStore *>(self);
        if (pages >= kMustCheckpointPages) {
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        } else if (pages >= kCheckpointPages) {
            std::lock_guard<std::mutex> lock(store->checkpointMutex_);
            store->checkpointWanted_ = true;
            store->checkpointDue_.notify_one();
        }
        return SQLITE_OK;
    }

    void Checkpoints() {
        std::unique_lock<std::mutex> lock(checkpointMutex_);
        while (true) {
            checkpointDue_.wait(lock, [&] { return stopping_ || checkpointWanted_; });
            if (stopping_) return;
            checkpointWanted_ = false;
            lock.unlock();
            // PASSIVE never blocks the writer or the readers; the writer
            // starts the WAL over once everything in it has been copied.
            sqlite3_wal_checkpoint_v2(checkpoints_.db(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            lock.lock();
        }
    }

    bool RecordInside(const Report &report, std::int64_t nowMs, Outcome &outcome) {
        sqlite3_stmt *s = oldName_.Fresh();
        BindText(s, 1, report.id);
        int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) outcome.nameChanged = ColumnText(s, 0) != report.name;
        sqlite3_reset(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return false;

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
    Connection writer_, reader_, checkpoints_;
    std::mutex writeMutex_, readMutex_;
    Statement begin_, commit_, rollback_, oldName_, player_, best_;
    Statement top_, totals_, lookup_, ping_;
    std::mutex checkpointMutex_;
    std::condition_variable checkpointDue_;
    bool checkpointWanted_ = false, stopping_ = false;
    std::thread checkpointer_;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string &path, const std::string &synchronous, std::string &error) {
    auto store = std::make_unique<SqliteStore>();
    if (!store->Open(path, synchronous == "full" ? "FULL" : "NORMAL", error)) return nullptr;
    return store;
}

}  // namespace scores
