// The replay queue on PostgreSQL: one connection of its own, guarded by a
// mutex. Several server processes share the table; each claims the oldest
// waiting job that no other transaction holds (FOR UPDATE SKIP LOCKED).
#include <libpq-fe.h>

#include <mutex>

#include "server/replay_queue.h"

namespace scores {

namespace {

// Taken while the table is created, so two servers starting together do
// not both try.
constexpr const char *kSchemaLock = "SELECT pg_advisory_lock(513022)";
// Issued after the schema statement in every case, so the session does not keep the advisory lock
// past Setup.
constexpr const char *kSchemaUnlock = "SELECT pg_advisory_unlock(513022)";

// Same columns as the SQLite table, with BIGSERIAL for the id and BYTEA for the file. PQexec runs
// the whole multi-statement string in one call.
constexpr const char *kSchema = R"(
CREATE TABLE IF NOT EXISTS replays (
  id BIGSERIAL PRIMARY KEY,
  received_ms BIGINT NOT NULL,
  player_id TEXT NOT NULL,
  difficulty INTEGER NOT NULL,
  score BIGINT NOT NULL,
  events BIGINT NOT NULL,
  file BYTEA NOT NULL,
  state TEXT NOT NULL DEFAULT 'queued',
  claimed_ms BIGINT NOT NULL DEFAULT 0,
  attempts INTEGER NOT NULL DEFAULT 0,
  verdict TEXT NOT NULL DEFAULT '',
  verified INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS replays_state ON replays(state, id);
CREATE INDEX IF NOT EXISTS replays_player ON replays(player_id, difficulty, verified);
)";

// Owns one PGresult and clears it on destruction; copying is deleted so it is cleared once. A null
// result, as from a lost connection, reads as not Ok.
class Result {
public:
    explicit Result(PGresult *r) : r_(r) {}
    ~Result() { PQclear(r_); }
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;
    bool Ok() const {
        const ExecStatusType s = PQresultStatus(r_);
        return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    }
    int Rows() const { return PQntuples(r_); }
    // Text-format values; a SQL NULL reads as an empty string.
    std::string Text(int row, int col) const { return PQgetvalue(r_, row, col); }
    // Parses text-format integers with std::stoll, which throws on text that is not a number.
    std::int64_t Int(int row, int col) const { return std::stoll(PQgetvalue(r_, row, col)); }
    // A bytea column asked for in binary.
    std::vector<std::uint8_t> Bytes(int row, int col) const {
        const auto *p = reinterpret_cast<const std::uint8_t *>(PQgetvalue(r_, row, col));
        return std::vector<std::uint8_t>(p, p + PQgetlength(r_, row, col));
    }

private:
    PGresult *r_;
};

class PostgresQueue : public ReplayQueue {
public:
    explicit PostgresQueue(PGconn *c) : c_(c) {}
    ~PostgresQueue() override { PQfinish(c_); }
    PostgresQueue(const PostgresQueue &) = delete;
    PostgresQueue &operator=(const PostgresQueue &) = delete;

    // Runs the lock, schema and unlock statements in that order on the one connection. The result
    // reflects only the lock and schema steps.
    bool Setup() {
        Result lock(PQexec(c_, kSchemaLock));
        Result schema(PQexec(c_, kSchema));
        Result unlock(PQexec(c_, kSchemaUnlock));
        return lock.Ok() && schema.Ok();
    }

    std::int64_t Add(const std::vector<std::uint8_t> &bytes, const std::string &playerId, int difficulty,
                     std::int64_t score, std::int64_t events, std::int64_t nowMs) override {
        // Every parameter but the file is sent as text, so the numbers are formatted here and the
        // server casts them to the column types.
        const std::string now = std::to_string(nowMs), type = std::to_string(difficulty), sc = std::to_string(score),
                          ev = std::to_string(events);
        const char *values[] = {now.c_str(), playerId.c_str(), type.c_str(), sc.c_str(), ev.c_str(),
                                reinterpret_cast<const char *>(bytes.data())};
        // Lengths are read only for binary parameters; text parameters end at their terminating
        // zero.
        const int lengths[] = {0, 0, 0, 0, 0, static_cast<int>(bytes.size())};
        // Format 1 sends the file as raw bytes, so it needs no escaping for BYTEA.
        const int formats[] = {0, 0, 0, 0, 0, 1};
        // The strings are built before the lock, which keeps the critical section down to the
        // round trip.
        std::lock_guard lock(mutex_);
        Ready();
        Result r(PQexecParams(c_,
                              "INSERT INTO replays(received_ms, player_id, difficulty, score, events, file) "
                              "VALUES($1, $2, $3, $4, $5, $6) RETURNING id",
                              6, nullptr, values, lengths, formats, 0));
        // RETURNING id gives the new id in the same round trip. Anything but exactly one row reads
        // as failure, 0.
        return r.Ok() && r.Rows() == 1 ? r.Int(0, 0) : 0;
    }

    bool File(std::int64_t id, std::vector<std::uint8_t> &bytes) override {
        const std::string key = std::to_string(id);
        const char *values[] = {key.c_str()};
        std::lock_guard lock(mutex_);
        Ready();
        // The last argument asks for binary results, so Bytes reads the raw BYTEA rather than its
        // escaped text form.
        Result r(PQexecParams(c_, "SELECT file FROM replays WHERE id = $1", 1, nullptr, values, nullptr, nullptr, 1));
        if (!r.Ok() || r.Rows() != 1) return false;
        bytes = r.Bytes(0, 0);
        return true;
    }

    std::optional<ReplayRecord> Record(std::int64_t id) override {
        const std::string key = std::to_string(id);
        const char *values[] = {key.c_str()};
        std::lock_guard lock(mutex_);
        Ready();
        // Text results here, so Int can parse each number with stoll.
        Result r(PQexecParams(c_,
                              "SELECT player_id, difficulty, score, events, state, verdict, verified FROM replays "
                              "WHERE id = $1",
                              1, nullptr, values, nullptr, nullptr, 0));
        if (!r.Ok() || r.Rows() != 1) return std::nullopt;
        ReplayRecord rec;
        rec.id = id;
        rec.playerId = r.Text(0, 0);
        rec.difficulty = static_cast<int>(r.Int(0, 1));
        rec.score = r.Int(0, 2);
        rec.events = r.Int(0, 3);
        rec.state = r.Text(0, 4);
        rec.verdict = r.Text(0, 5);
        rec.verified = r.Int(0, 6) != 0;
        return rec;
    }

    std::optional<ReplayJob> Claim(std::int64_t nowMs, std::int64_t claimTimeoutMs) override {
        // The stale bound is computed on the client: with nowMs 100 000 and claimTimeoutMs 30 000,
        // rows stamped before 70 000 count as abandoned.
        const std::string now = std::to_string(nowMs), stale = std::to_string(nowMs - claimTimeoutMs);
        const char *values[] = {now.c_str(), stale.c_str()};
        std::lock_guard lock(mutex_);
        Ready();
        // One statement, one transaction: the row is locked from its choice
        // to its stamp, and rows other servers hold are passed over.
        Result r(PQexecParams(c_,
                              "UPDATE replays SET state = 'running', claimed_ms = $1::bigint, attempts = attempts + 1 "
                              "WHERE id = (SELECT id FROM replays WHERE state = 'queued' OR (state = 'running' AND "
                              "claimed_ms < $2::bigint) ORDER BY id LIMIT 1 FOR UPDATE SKIP LOCKED) "
                              "RETURNING id, file, attempts - 1",
                              2, nullptr, values, nullptr, nullptr, 1));
        // Results are binary, so id (int8) and attempts - 1 (int4) arrive as big-endian bytes and
        // go through BigEndian. attempts - 1 is the count before this claim, matching what the
        // SQLite Claim reads. No row means nothing is waiting or every candidate is locked by
        // another server.
        if (!r.Ok() || r.Rows() != 1) return std::nullopt;
        ReplayJob job;
        job.id = BigEndian(r.Bytes(0, 0));
        job.bytes = r.Bytes(0, 1);
        job.attempts = static_cast<int>(BigEndian(r.Bytes(0, 2)));
        return job;
    }

    bool Finish(std::int64_t id, const std::string &verdict, bool verified) override {
        const std::string key = std::to_string(id), flag = verified ? "1" : "0";
        const char *values[] = {verdict.c_str(), flag.c_str(), key.c_str()};
        std::lock_guard lock(mutex_);
        Ready();
        Result r(PQexecParams(c_, "UPDATE replays SET state = 'done', verdict = $1, verified = $2 WHERE id = $3", 3,
                              nullptr, values, nullptr, nullptr, 0));
        // Ok covers the statement only: an id that matches no row still succeeds.
        return r.Ok();
    }

    bool Release(std::int64_t id) override {
        const std::string key = std::to_string(id);
        const char *values[] = {key.c_str()};
        std::lock_guard lock(mutex_);
        Ready();
        Result r(PQexecParams(c_, "UPDATE replays SET state = 'queued', claimed_ms = 0 WHERE id = $1 AND state = 'running'",
                              1, nullptr, values, nullptr, nullptr, 0));
        return r.Ok();
    }

    std::vector<std::int64_t> VerifiedReplays(int difficulty, const std::vector<Game> &games) override {
        std::vector<std::int64_t> ids(games.size(), 0);
        // An empty list returns before building empty arrays or touching the connection.
        if (games.empty()) return ids;
        // Arrays of digits only (player IDs are 17 digits, checked when the
        // report was read), one element per game.
        std::string players = "{", scores = "{", events = "{";
        for (const Game &g : games) {
            // A comma goes before each element after the first; players.size() > 1 means something
            // already follows the opening brace.
            if (players.size() > 1) players += ',', scores += ',', events += ',';
            players += g.playerId;
            scores += std::to_string(g.score);
            events += std::to_string(g.events);
        }
        players += '}', scores += '}', events += '}';
        const std::string type = std::to_string(difficulty);
        // The three strings are PostgreSQL array literals in text form; for two games scoring 10
        // and 7, scores is {10,7}.
        const char *values[] = {type.c_str(), players.c_str(), scores.c_str(), events.c_str()};
        std::lock_guard lock(mutex_);
        Ready();
        // unnest walks the three arrays in step, one row per game, and WITH ORDINALITY numbers
        // those rows from 1, so g.i tells which game each row answers. COALESCE turns a missing
        // match into 0.
        Result r(PQexecParams(c_,
                              "SELECT g.i, COALESCE((SELECT id FROM replays WHERE player_id = g.p AND difficulty = $1 "
                              "AND verified = 1 AND score = g.s AND events = g.e ORDER BY id DESC LIMIT 1), 0) "
                              "FROM unnest($2::text[], $3::bigint[], $4::bigint[]) WITH ORDINALITY AS g(p, s, e, i)",
                              4, nullptr, values, nullptr, nullptr, 0));
        if (!r.Ok()) return ids;
        for (int row = 0; row < r.Rows(); ++row) {
            const std::int64_t at = r.Int(row, 0);
            // Ordinal 1 is games[0]. Rows outside 1..size are ignored, and slots without a row
            // stay 0.
            if (at >= 1 && at <= static_cast<std::int64_t>(ids.size())) ids[static_cast<size_t>(at - 1)] = r.Int(row, 1);
        }
        return ids;
    }

private:
    // A connection the server lost is opened again before the next use.
    void Ready() {
        // PQreset reconnects with the same parameters and blocks while doing so, under the
        // caller's lock. If the reset fails, the connection stays bad and the statement that
        // follows fails.
        if (PQstatus(c_) == CONNECTION_BAD) PQreset(c_);
    }

    // An int4 or int8 column in binary: big-endian, of its own width.
    static std::int64_t BigEndian(const std::vector<std::uint8_t> &b) {
        // Sign-extends from the top bit of the first byte, then shifts each byte in. For an int4
        // of FF FF FF FE the start is -1 and the result -2; an empty vector gives 0.
        std::int64_t v = (!b.empty() && (b[0] & 0x80)) ? -1 : 0;
        for (std::uint8_t byte : b) v = static_cast<std::int64_t>((static_cast<std::uint64_t>(v) << 8) | byte);
        return v;
    }

    // Serializes use of the one connection, which libpq does not allow from two threads at once.
    std::mutex mutex_;
    PGconn *c_;
};

}  // namespace

std::unique_ptr<ReplayQueue> ReplayQueue::OpenPostgres(const std::string &conninfo, std::string &error) {
    // PQconnectdb returns null only when out of memory; otherwise the status tells whether it
    // connected, and a failed connection must still be freed with PQfinish.
    PGconn *c = PQconnectdb(conninfo.c_str());
    if (!c || PQstatus(c) != CONNECTION_OK) {
        error = "cannot connect to PostgreSQL for the replay table";
        PQfinish(c);
        return nullptr;
    }
    auto queue = std::make_unique<PostgresQueue>(c);
    // On failure the unique_ptr closes the connection through the destructor.
    if (!queue->Setup()) {
        error = "cannot set up the replay table in PostgreSQL";
        return nullptr;
    }
    return queue;
}

}  // namespace scores
