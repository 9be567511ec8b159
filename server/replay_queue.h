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
#include <optional>
#include <string>
#include <vector>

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
    // SQLite: a connection of its own to the scores file, in WAL mode with a
    // busy timeout. PostgreSQL: a connection of its own; jobs are claimed
    // with FOR UPDATE SKIP LOCKED, so several servers share the work.
    static std::unique_ptr<ReplayQueue> OpenSqlite(const std::string &path, std::string &error);
    static std::unique_ptr<ReplayQueue> OpenPostgres(const std::string &conninfo, std::string &error);
    virtual ~ReplayQueue() = default;

    // Stores a replay whose header was read; its id, or 0 on failure.
    virtual std::int64_t Add(const std::vector<std::uint8_t> &bytes, const std::string &playerId, int difficulty,
                             std::int64_t score, std::int64_t events, std::int64_t nowMs) = 0;
    virtual bool File(std::int64_t id, std::vector<std::uint8_t> &bytes) = 0;
    virtual std::optional<ReplayRecord> Record(std::int64_t id) = 0;

    // The oldest job waiting, or one whose claim is older than claimTimeoutMs.
    virtual std::optional<ReplayJob> Claim(std::int64_t nowMs, std::int64_t claimTimeoutMs) = 0;
    // The job is judged for good.
    virtual bool Finish(std::int64_t id, const std::string &verdict, bool verified) = 0;
    // The verifier could not finish (it was killed, or failed to start): the
    // job waits for another try.
    virtual bool Release(std::int64_t id) = 0;

    // The newest verified replay of each of these players' games, asked at
    // once: `ids[i]` for `games[i]`, the id of the newest verified replay of
    // that player's game with exactly that score and those events in game
    // type `difficulty`, 0 if none. A page of a table asks this for every
    // row it shows, so a database across a network answers them all in one
    // round trip.
    struct Game {
        std::string playerId;
        std::int64_t score = 0, events = 0;
    };
    virtual std::vector<std::int64_t> VerifiedReplays(int difficulty, const std::vector<Game> &games) = 0;
    std::int64_t VerifiedReplay(const std::string &playerId, int difficulty, std::int64_t score,
                                std::int64_t events) {
        return VerifiedReplays(difficulty, {{playerId, score, events}}).front();
    }
    bool Verified(const std::string &playerId, int difficulty, std::int64_t score, std::int64_t events) {
        return VerifiedReplay(playerId, difficulty, score, events) != 0;
    }
};

}  // namespace scores
