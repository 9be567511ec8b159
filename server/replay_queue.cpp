/*
 * Keeps uploaded replays and their verification state in one SQLite table behind the ReplayQueue
 * interface. OpenSqlite opens the connection in serialized mode, sets the busy timeout, switches
 * to WAL and creates the schema. SqliteQueue then serves every call under its own mutex, each call
 * preparing a Statement that binds parameters by position and finalizes on scope exit. A replay
 * moves from 'queued' to 'running' when Claim stamps it, then to 'done' through Finish or back to
 * 'queued' through Release. A 'running' row whose stamp is older than the claim timeout can be
 * claimed again.
 */
#include "server/replay_queue.h"

#include <sqlite3.h>

#include <mutex>

namespace scores {

namespace {

// How long, in milliseconds, a statement waits for another connection's lock on the same file
// before failing with SQLITE_BUSY.
constexpr int kBusyTimeoutMs = 5000;

// Tables and indexes are created only if absent, so opening an existing file keeps its rows. The
// state index serves Claim's search for the oldest waiting row. The player index narrows
// VerifiedReplays to one player, game type and verified flag before score and events are compared.
const char *const kSchema = R"(
CREATE TABLE IF NOT EXISTS replays (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  received_ms INTEGER NOT NULL,
  player_id TEXT NOT NULL,
  difficulty INTEGER NOT NULL,
  score INTEGER NOT NULL,
  events INTEGER NOT NULL,
  file BLOB NOT NULL,
  state TEXT NOT NULL DEFAULT 'queued',
  claimed_ms INTEGER NOT NULL DEFAULT 0,
  attempts INTEGER NOT NULL DEFAULT 0,
  verdict TEXT NOT NULL DEFAULT '',
  verified INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS replays_state ON replays(state, id);
CREATE INDEX IF NOT EXISTS replays_player ON replays(player_id, difficulty, verified);
)";

// One prepared statement, finalized when it goes out of scope.
class Statement {
public:
    // On a failed prepare stmt_ stays null, which Ok reports; callers check it before stepping.
    Statement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    bool Ok() const { return stmt_ != nullptr; }
    void Int(int i, std::int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
    // SQLITE_TRANSIENT makes SQLite copy the bytes at bind time, so the caller's string may go
    // away before Step. Parameter indexes start at 1, as in SQL.
    void Text(int i, const std::string &v) { sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); }
    void Blob(int i, const std::vector<std::uint8_t> &v) {
        sqlite3_bind_blob(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    int Step() { return sqlite3_step(stmt_); }
    void Reset() { sqlite3_reset(stmt_); }
    std::int64_t ColInt(int i) { return sqlite3_column_int64(stmt_, i); }
    // A NULL column gives an empty string. The length comes from sqlite3_column_bytes, so embedded
    // zero bytes are kept.
    std::string ColText(int i) {
        const auto *t = sqlite3_column_text(stmt_, i);
        return t ? std::string(reinterpret_cast<const char *>(t), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i)))
                 : std::string();
    }
    // A NULL or zero-length blob comes back as a null pointer and gives an empty vector.
    std::vector<std::uint8_t> ColBlob(int i) {
        const auto *b = static_cast<const std::uint8_t *>(sqlite3_column_blob(stmt_, i));
        return b ? std::vector<std::uint8_t>(b, b + sqlite3_column_bytes(stmt_, i)) : std::vector<std::uint8_t>();
    }

private:
    sqlite3_stmt *stmt_ = nullptr;
};

class SqliteQueue : public ReplayQueue {
public:
    explicit SqliteQueue(sqlite3 *db) : db_(db) {}
    // Owns the connection: it is closed when the queue is destroyed, including on the setup
    // failure path in OpenSqlite.
    ~SqliteQueue() override { sqlite3_close(db_); }
    SqliteQueue(const SqliteQueue &) = delete;
    SqliteQueue &operator=(const SqliteQueue &) = delete;
    bool Exec(const char *sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    std::int64_t Add(const std::vector<std::uint8_t> &bytes, const std::string &playerId, int difficulty,
                     std::int64_t score, std::int64_t events, std::int64_t nowMs) override;
    bool File(std::int64_t id, std::vector<std::uint8_t> &bytes) override;
    std::optional<ReplayRecord> Record(std::int64_t id) override;
    std::optional<ReplayJob> Claim(std::int64_t nowMs, std::int64_t claimTimeoutMs) override;
    bool Finish(std::int64_t id, const std::string &verdict, bool verified) override;
    bool Release(std::int64_t id) override;
    std::vector<std::int64_t> VerifiedReplays(int difficulty, const std::vector<Game> &games) override;

private:
    // Serializes this object's calls, since each method runs several dependent steps on the one
    // connection (prepare, bind, step, then read the last rowid or commit).
    std::mutex mutex_;
    sqlite3 *db_;
};

}  // namespace

std::unique_ptr<ReplayQueue> ReplayQueue::OpenSqlite(const std::string &path, std::string &error) {
    sqlite3 *db = nullptr;
    // FULLMUTEX opens the connection in serialized mode; CREATE makes the file if it does not
    // exist.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        error = "cannot open the replay table in " + path;
        // sqlite3_open_v2 may hand back a handle even when it fails, so it is closed here.
        sqlite3_close(db);
        return nullptr;
    }
    std::unique_ptr<SqliteQueue> queue = std::make_unique<SqliteQueue>(db);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // WAL lets readers of the same file go on while one connection writes.
    if (!queue->Exec("PRAGMA journal_mode=WAL") || !queue->Exec(kSchema)) {
        error = "cannot set up the replay table in " + path;
        return nullptr;
    }
    return queue;
}

std::int64_t SqliteQueue::Add(const std::vector<std::uint8_t> &bytes, const std::string &playerId, int difficulty,
                              std::int64_t score, std::int64_t events, std::int64_t nowMs) {
    std::lock_guard lock(mutex_);
    Statement s(db_,
                "INSERT INTO replays(received_ms, player_id, difficulty, score, events, file) VALUES(?,?,?,?,?,?)");
    // 0 signals failure to the caller; AUTOINCREMENT ids start at 1, so 0 never names a row.
    if (!s.Ok()) return 0;
    s.Int(1, nowMs);
    s.Text(2, playerId);
    s.Int(3, difficulty);
    s.Int(4, score);
    s.Int(5, events);
    s.Blob(6, bytes);
    if (s.Step() != SQLITE_DONE) return 0;
    // Read under the mutex, since another insert on this connection would change the last rowid.
    return sqlite3_last_insert_rowid(db_);
}

bool SqliteQueue::File(std::int64_t id, std::vector<std::uint8_t> &bytes) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT file FROM replays WHERE id = ?");
    if (!s.Ok()) return false;
    s.Int(1, id);
    // A missing id and a step error both report false.
    if (s.Step() != SQLITE_ROW) return false;
    bytes = s.ColBlob(0);
    return true;
}

std::optional<ReplayRecord> SqliteQueue::Record(std::int64_t id) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT player_id, difficulty, score, events, state, verdict, verified FROM replays WHERE id = ?");
    if (!s.Ok()) return std::nullopt;
    s.Int(1, id);
    if (s.Step() != SQLITE_ROW) return std::nullopt;
    ReplayRecord r;
    r.id = id;
    r.playerId = s.ColText(0);
    r.difficulty = static_cast<int>(s.ColInt(1));
    r.score = s.ColInt(2);
    r.events = s.ColInt(3);
    r.state = s.ColText(4);
    r.verdict = s.ColText(5);
    r.verified = s.ColInt(6) != 0;
    return r;
}

// Example: nowMs 100 000 and claimTimeoutMs 30 000 accept a 'running' row stamped before 70 000.
// The row with the lowest id wins, whether it is waiting or stale.
std::optional<ReplayJob> SqliteQueue::Claim(std::int64_t nowMs, std::int64_t claimTimeoutMs) {
    std::lock_guard lock(mutex_);
    // The write lock first, so two servers never claim the same job.
    if (!Exec("BEGIN IMMEDIATE")) return std::nullopt;
    std::optional<ReplayJob> job;
    {
        Statement s(db_,
                    "SELECT id, file, attempts FROM replays WHERE state = 'queued' OR (state = 'running' AND "
                    "claimed_ms < ?) ORDER BY id LIMIT 1");
        if (s.Ok()) {
            s.Int(1, nowMs - claimTimeoutMs);
            if (s.Step() == SQLITE_ROW) job = ReplayJob{s.ColInt(0), s.ColBlob(1), static_cast<int>(s.ColInt(2))};
        }
    }
    if (job) {
        Statement u(db_, "UPDATE replays SET state = 'running', claimed_ms = ?, attempts = attempts + 1 WHERE id = ?");
        u.Int(1, nowMs);
        u.Int(2, job->id);
        // A failed update drops the job, so the transaction is rolled back and nothing is stamped.
        if (!u.Ok() || u.Step() != SQLITE_DONE) job.reset();
    }
    // If COMMIT fails the transaction may still be open; the extra ROLLBACK closes it so the next
    // BEGIN IMMEDIATE can start.
    if (!Exec(job ? "COMMIT" : "ROLLBACK")) {
        Exec("ROLLBACK");
        return std::nullopt;
    }
    return job;
}

bool SqliteQueue::Finish(std::int64_t id, const std::string &verdict, bool verified) {
    std::lock_guard lock(mutex_);
    // Matches by id alone, whatever the state. A step that changes no row still returns
    // SQLITE_DONE, so an unknown id also yields true.
    Statement s(db_, "UPDATE replays SET state = 'done', verdict = ?, verified = ? WHERE id = ?");
    if (!s.Ok()) return false;
    s.Text(1, verdict);
    s.Int(2, verified ? 1 : 0);
    s.Int(3, id);
    return s.Step() == SQLITE_DONE;
}

bool SqliteQueue::Release(std::int64_t id) {
    std::lock_guard lock(mutex_);
    // Only a 'running' row goes back to waiting; a row already 'done' keeps its verdict.
    Statement s(db_, "UPDATE replays SET state = 'queued', claimed_ms = 0 WHERE id = ? AND state = 'running'");
    if (!s.Ok()) return false;
    s.Int(1, id);
    return s.Step() == SQLITE_DONE;
}

std::vector<std::int64_t> SqliteQueue::VerifiedReplays(int difficulty, const std::vector<Game> &games) {
    // Every slot starts at 0, and all of them stay 0 if the prepare fails.
    std::vector<std::int64_t> ids(games.size(), 0);
    std::lock_guard lock(mutex_);
    // Prepared once for the lot.
    Statement s(db_,
                "SELECT id FROM replays WHERE player_id = ? AND difficulty = ? AND verified = 1 AND score = ? AND "
                "events = ? ORDER BY id DESC LIMIT 1");
    if (!s.Ok()) return ids;
    for (std::size_t i = 0; i < games.size(); ++i) {
        s.Text(1, games[i].playerId);
        s.Int(2, difficulty);
        s.Int(3, games[i].score);
        s.Int(4, games[i].events);
        if (s.Step() == SQLITE_ROW) ids[i] = s.ColInt(0);
        // Reset rewinds the statement for the next game. Bindings stay until overwritten, and all
        // four are rebound on each pass.
        s.Reset();
    }
    return ids;
}


}  // namespace scores
