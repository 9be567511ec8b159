// The replays the server was sent, in a table of their own: the file, who it
// claims to be from and what it claims, and where its verification stands.
// Reached through a database connection of its own (SQLite in WAL mode with
// a busy timeout, to the same file as the scores), so the score store and
// the replays never share a handle. A job is claimed by stamping it; a
// stamp older than the claim timeout counts as abandoned (its verifier or
// its server died) and the job is claimed again, so nothing is lost. Safe to
// use from many threads.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace scores {

struct ReplayJob {
    std::int64_t id = 0;
    std::vector<std::uint8_t> bytes;
    int attempts = 0;
};

// What the queue holds about one replay.
struct ReplayRecord {
    std::int64_t id = 0;
    std::string playerId;
    int difficulty = 0;
    std::int64_t score = 0, events = 0;
    std::string state;    // "queued", "running" or "done"
    std::string verdict;  // once done
    bool verified = false;
};

class ReplayQueue {
public:
    static std::unique_ptr<ReplayQueue> OpenSqlite(const std::string &path, std::string &error);
    ~ReplayQueue();
    ReplayQueue(const ReplayQueue &) = delete;
    ReplayQueue &operator=(const ReplayQueue &) = delete;

    // Stores a replay whose header was read; its id, or 0 on failure.
    std::int64_t Add(const std::vector<std::uint8_t> &bytes, const std::string &playerId, int difficulty,
                     std::int64_t score, std::int64_t events, std::int64_t nowMs);
    bool File(std::int64_t id, std::vector<std::uint8_t> &bytes);
    std::optional<ReplayRecord> Record(std::int64_t id);

    // The oldest job waiting, or one whose claim is older than claimTimeoutMs.
    std::optional<ReplayJob> Claim(std::int64_t nowMs, std::int64_t claimTimeoutMs);
    // The job is judged for good.
    bool Finish(std::int64_t id, const std::string &verdict, bool verified);
    // The verifier could not finish (it was killed, or failed to start): the
    // job waits for another try.
    bool Release(std::int64_t id);

    // Whether a verified replay of this player's game shows exactly this
    // score and these events in this game type.
    bool Verified(const std::string &playerId, int difficulty, std::int64_t score, std::int64_t events);
    // Id of the newest verified replay of that score, 0 if none.
    std::int64_t VerifiedReplay(const std::string &playerId, int difficulty, std::int64_t score, std::int64_t events);

private:
    explicit ReplayQueue(sqlite3 *db) : db_(db) {}
    bool Exec(const char *sql);

    std::mutex mutex_;
    sqlite3 *db_;
};

}  // namespace scores
