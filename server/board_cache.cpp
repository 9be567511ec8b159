#include "server/board_cache.h"

#include "server/board_render.h"

namespace scores {

Leaderboard::Leaderboard(Store &store, int rows, int refreshMs) : store_(store), rows_(rows), refresh_(refreshMs) {}

bool Leaderboard::Shows(const Outcome &outcome) const {
    // Best scores only ever rise, so the score at the last shown place only
    // rises too: a new best below that place in any copy, even an old one,
    // stays below it in every later copy and changes nothing shown.
    if (outcome.nameChanged || !current_) return true;
    for (int t = 0; t < kGameTypes; ++t) {
        const std::int64_t raised = outcome.raised[static_cast<size_t>(t)];
        if (raised < 0) continue;
        const auto &list = current_->tables[static_cast<size_t>(t)];
        if (list.size() < static_cast<size_t>(rows_) || raised >= list.back().score) return true;
    }
    return false;
}

std::uint64_t Leaderboard::Committed(const Outcome &outcome) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Shows(outcome)) return ++generation_;
    // Nothing shown changes: any copy from now on shows this report as well
    // as the one in hand does.
    return current_ ? current_->generation : generation_;
}

std::shared_ptr<const Snapshot> Leaderboard::Current() {
    std::uint64_t generation;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        generation = generation_;
    }
    return Current(generation);
}

std::shared_ptr<const Snapshot> Leaderboard::Current(std::uint64_t wanted) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        const auto now = std::chrono::steady_clock::now();
        if (current_ && current_->generation >= wanted && now - current_->built < refresh_) return current_;
        if (!building_) break;
        rebuilt_.wait(lock);
    }
    // The generation is taken before the query starts: whatever committed
    // before this point is in the tables read, and anything that commits
    // while they are read moves the generation on again.
    building_ = true;
    const std::uint64_t generation = generation_;
    lock.unlock();

    auto next = std::make_shared<Snapshot>();
    next->generation = generation;
    next->built = std::chrono::steady_clock::now();
    const bool ok = store_.Top(rows_, next->tables);
    if (ok) {
        next->reply = BuildReply(next->tables);
        next->page = BuildPage(next->tables, rows_);
    }

    lock.lock();
    building_ = false;
    if (ok) current_ = next;
    rebuilt_.notify_all();
    return ok ? std::shared_ptr<const Snapshot>(next) : nullptr;
}

}  // namespace scores
