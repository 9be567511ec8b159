// The best players of every game type, kept in memory by a store that is the
// only writer of its file, so the tables are read without a query, names
// and all (every player's place is kept apart, ranking.h). It holds
// the best `kKept` of each type; since a player's best only ever rises,
// whoever drops out of them can only come back with a new best, which is
// offered here like every other.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/store.h"

namespace scores {

class Leaders {
public:
    static constexpr int kKept = 100;  // the most rows any table shows

    struct Row {
        std::string id, name;
        std::int64_t score = 0, events = 0, achieved = 0;
    };

    // Starts over from rows read from the store, each type best first.
    void Reset(std::array<std::vector<Row>, kGameTypes> rows);

    // A new best of `row.id` in `gameType` (1-based), stored. Most new bests
    // rank below every kept row and cost no copy at all.
    void Raise(int gameType, const Row &row);
    // The player's new name, wherever the player is ranked; true when that
    // changed a name (false at once for a player ranked nowhere).
    bool Rename(const std::string &id, const std::string &name);

    // The best `limit` (at most kKept) of every type.
    void Copy(int limit, Tables &tables) const;

    // Score descending, then whoever reached it first, then by ID: the order
    // of the tables everywhere.
    static bool Before(const Row &a, const Row &b);

private:
    void Count(const std::string &id, int change);

    mutable std::mutex mutex_;
    std::array<std::vector<Row>, kGameTypes> rows_;
    // How many rows each ranked player has, so that a report of a player
    // ranked nowhere (nearly every report) costs one look-up.
    std::unordered_map<std::string, int> ranked_;
};

}  // namespace scores
