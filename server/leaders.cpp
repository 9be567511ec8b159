/*
 * Keeps, for each game type, a list of at most kKept rows in Before order, guarded by one mutex.
 * Reset loads whole lists, Raise moves one player's new best into place, Rename changes a name in
 * every list, and Copy hands out the top rows as Ranked entries.
 */
#include "server/leaders.h"

#include <algorithm>

namespace scores {

// Higher score first; a tie goes to the earlier achieved value, then the smaller id, so rows with
// different ids never tie.
bool Leaders::Before(const Row &a, const Row &b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.achieved != b.achieved) return a.achieved < b.achieved;
    return a.id < b.id;
}

// Sorting and trimming happen before the lock is taken, so readers wait only for the swap.
void Leaders::Reset(std::array<std::vector<Row>, kGameTypes> rows) {
    for (auto &list : rows) {
        std::sort(list.begin(), list.end(), Before);
        if (list.size() > static_cast<size_t>(kKept)) list.resize(kKept);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    rows_ = std::move(rows);
}

void Leaders::Raise(int gameType, const Row &row) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Game types count from 1, so type 1 uses the first list.
    auto &list = rows_[static_cast<size_t>(gameType - 1)];
    // Below the last of a full list: so was the player's previous best,
    // which is lower, so the player is not in the list either.
    if (list.size() >= static_cast<size_t>(kKept) && !Before(row, list.back())) return;
    // Any earlier row with the same id is dropped before inserting, so the list keeps one row per
    // player.
    const auto old = std::find_if(list.begin(), list.end(), [&](const Row &r) { return r.id == row.id; });
    if (old != list.end()) list.erase(old);
    const auto at = std::lower_bound(list.begin(), list.end(), row, Before);
    // Only reachable when nothing was erased: the row would land past kKept.
    if (at == list.end() && list.size() >= static_cast<size_t>(kKept)) return;
    list.insert(at, row);
    if (list.size() > static_cast<size_t>(kKept)) list.pop_back();
}

void Leaders::Rename(const std::string &id, const std::string &name) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto &list : rows_) {
        for (Row &r : list) {
            if (r.id == id) r.name = name;
        }
    }
}

void Leaders::Copy(int limit, Tables &tables) const {
    Tables out;
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t t = 0; t < rows_.size(); ++t) {
        // A negative limit copies nothing; a limit of 10 on a list of 4 copies 4.
        const size_t n = std::min(rows_[t].size(), static_cast<size_t>(std::max(limit, 0)));
        out[t].reserve(n);
        for (size_t i = 0; i < n; ++i) out[t].push_back(Ranked{rows_[t][i].id, rows_[t][i].name, rows_[t][i].score,
                                                               rows_[t][i].events});
    }
    tables = std::move(out);
}

}  // namespace scores
