#include "server/board_cache.h"

#include "server/board_render.h"

#include <pthread.h>


namespace scores {

Leaderboard::Leaderboard(Store &store, int rows, int refreshMs)
    : store_(store), rows_(rows), refresh_(refreshMs), refresher_([this] {
          pthread_setname_np(pthread_self(), "scores-board");
          Refreshes();
      }) {}

Leaderboard::~Leaderboard() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    refresher_.join();
}

void Leaderboard::Refreshes() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        wake_.wait(lock, [&] { return stopping_ || wanted_; });
        if (stopping_) return;
        wanted_ = false;
        if (!building_) Rebuild(lock);
    }
}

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
        // The store failed a moment ago: the last copy rather than a wait
        // for a store that is most likely still down. A report's own result
        // may be missing from it, but the report is stored.
        if (current_ && failing_ && now < retryAfter_) return current_;
        if (!building_) break;
        rebuilt_.wait(lock);
    }
    return Rebuild(lock);
}

std::shared_ptr<const Snapshot> Leaderboard::Latest() {
    // How long a page waits for fresh tables before it takes the old ones.
    constexpr auto kPatience = std::chrono::milliseconds(250);
    std::unique_lock<std::mutex> lock(mutex_);
    if (!current_) {
        // Nothing to show yet: this request reads the tables itself.
        while (building_) rebuilt_.wait(lock);
        return current_ ? current_ : Rebuild(lock);
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - current_->built < refresh_ || (failing_ && now < retryAfter_)) return current_;
    if (!building_) {
        wanted_ = true;
        wake_.notify_one();
    }
    const auto old = current_;
    rebuilt_.wait_for(lock, kPatience, [&] { return current_ != old || (!building_ && !wanted_); });
    return current_;
}

std::shared_ptr<const Snapshot> Leaderboard::Last() {
    std::lock_guard<std::mutex> lock(mutex_);
    return current_;
}

bool Leaderboard::Failing() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failing_;
}


std::shared_ptr<const Snapshot> Leaderboard::Rebuild(std::unique_lock<std::mutex> &lock) {
    // The generation is taken before the query starts: whatever committed
    // before this point is in the tables read, and anything that commits
    // while they are read moves the generation on again.
    building_ = true;
    const std::uint64_t generation = generation_;
    lock.unlock();

    auto next = std::make_shared<Snapshot>();
    next->generation = generation;
    next->built = std::chrono::steady_clock::now();
    next->builtMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    const bool ok = store_.Top(rows_, next->tables);
    if (ok) {
        next->reply = BuildReply(next->tables);
        next->page = BuildPage(next->tables, rows_);
        next->pageTag = EntityTag(next->page);
    }

    lock.lock();
    building_ = false;
    failing_ = !ok;
    if (ok) {
        current_ = next;
    } else {
        retryAfter_ = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    }
    rebuilt_.notify_all();
    return ok ? std::shared_ptr<const Snapshot>(next) : current_;
}

}  // namespace scores
