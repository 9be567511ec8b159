/*
 * Keeps each game type's best rows in memory, best first and capped at kKept, all under one mutex.
 * Alongside the lists it counts how many rows each player holds across them, so Rename turns away
 * an unranked player with one look-up. Reset sorts and truncates outside the lock, then swaps the
 * lists in and rebuilds the counts. Raise keeps a list sorted by inserting in place and evicting
 * its last row, and Copy hands out Ranked rows.
 */
#include "server/top_players.h"

#include <algorithm>

namespace scores {

bool Leaders::Before(const Row &a, const Row &b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.achieved != b.achieved) return a.achieved < b.achieved;
    // Ties on score and time fall to the ID, so players with distinct IDs always get a total
    // order.
    return a.id < b.id;
}

void Leaders::Reset(std::array<std::vector<Row>, kGameTypes> rows) {
    for (auto &list : rows) {
        // Sorting and truncating happen before the lock is taken, so readers are not held up by
        // the sort.
        std::sort(list.begin(), list.end(), Before);
        if (list.size() > static_cast<size_t>(kKept)) list.resize(kKept);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    rows_ = std::move(rows);
    ranked_.clear();
    for (const auto &list : rows_) {
        for (const Row &r : list) Count(r.id, 1);
    }
}

void Leaders::Count(const std::string &id, int change) {
    const auto it = ranked_.try_emplace(id, 0).first;
    it->second += change;
    // An entry stays only while the player holds at least one row.
    if (it->second <= 0) ranked_.erase(it);
}

void Leaders::Raise(int gameType, const Row &row) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto &list = rows_[static_cast<size_t>(gameType - 1)];
    // Below the last of a full list: so was the player's previous best,
    // which is lower, so the player is not in the list either.
    if (list.size() >= static_cast<size_t>(kKept) && !Before(row, list.back())) return;
    // A linear scan, over at most kKept rows.
    const auto old = std::find_if(list.begin(), list.end(), [&](const Row &r) { return r.id == row.id; });
    if (old != list.end()) {
        // The player's row is replaced, not added, so the count stays the same.
        list.erase(old);
    } else {
        Count(row.id, 1);
    }
    list.insert(std::lower_bound(list.begin(), list.end(), row, Before), row);
    if (list.size() > static_cast<size_t>(kKept)) {
        // The evicted row cannot be the raised player's: the check above ensures the new row ranks
        // before the old last row.
        Count(list.back().id, -1);
        list.pop_back();
    }
}

bool Leaders::Rename(const std::string &id, const std::string &name) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ranked_.find(id) == ranked_.end()) return false;
    bool changed = false;
    for (auto &list : rows_) {
        for (Row &r : list) {
            if (r.id == id && r.name != name) {
                r.name = name;
                changed = true;
            }
        }
    }
    return changed;
}

void Leaders::Copy(int limit, Tables &tables) const {
    Tables out;
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t t = 0; t < rows_.size(); ++t) {
        // A negative limit gives empty tables; a limit above the list size copies the whole list.
        const size_t n = std::min(rows_[t].size(), static_cast<size_t>(std::max(limit, 0)));
        out[t].reserve(n);
        for (size_t i = 0; i < n; ++i) {
            const Row &r = rows_[t][i];
            // `replay` stays 0, since Row has no such field.
            out[t].push_back(Ranked{r.id, r.name, r.score, r.events, r.achieved});
        }
    }
    tables = std::move(out);
}

}  // namespace scores
