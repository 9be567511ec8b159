// The tables as last read from the store, with the reply text and the web
// page already built, so that most requests cost no query. A report that can
// change what is shown (a new best at or above the last shown place of its
// type, or a shown player's new name) marks the copy old; so does age, which
// is how writes by other server processes on a shared database show up.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/store.h"

namespace scores {

struct Snapshot {
    std::uint64_t generation = 0;
    std::chrono::steady_clock::time_point built;
    std::int64_t builtMs = 0;  // the same moment on the wall clock
    Tables tables;
    std::string reply;
    std::string page;
    std::string pageTag;  // the page's entity tag
};

class Leaderboard {
public:
    Leaderboard(Store &store, int rows, int refreshMs);
    ~Leaderboard();
    Leaderboard(const Leaderboard &) = delete;
    Leaderboard &operator=(const Leaderboard &) = delete;

    // The current tables, rebuilt first when old; null if the store failed.
    std::shared_ptr<const Snapshot> Current();
    // Tables at least as new as `generation`: a report's reply asks for the
    // generation Committed gave it, so its own result is always in the copy
    // it gets, and it never waits for copies that later reports ask for.
    std::shared_ptr<const Snapshot> Current(std::uint64_t generation);

    // Called after a report committed, before its reply is built; returns
    // the generation its reply must show.
    std::uint64_t Committed(const Outcome &outcome);

    // For the page and the API: the current tables if young enough, else
    // read again on a thread of the cache's own, waited for a moment at
    // most; when that is not enough (the store is slow or stuck) or the
    // read fails, the last good copy, however old. Null only before any
    // read worked.
    std::shared_ptr<const Snapshot> Latest();

    // The last good copy as it is, never read again (null before the
    // first).
    std::shared_ptr<const Snapshot> Last();
    // Whether the last attempt to read the tables failed.
    bool Failing() const;

private:
    bool Shows(const Outcome &outcome) const;
    // Reads the tables with the lock held on entry and on return (released
    // while the store is asked).
    std::shared_ptr<const Snapshot> Rebuild(std::unique_lock<std::mutex> &lock);

    Store &store_;
    const int rows_;
    const std::chrono::milliseconds refresh_;
    mutable std::mutex mutex_;
    std::condition_variable rebuilt_;
    bool building_ = false;
    bool failing_ = false;
    // After a failed read, the next waits this long: the last copy is
    // served meanwhile instead of every request asking a store that is down.
    std::chrono::steady_clock::time_point retryAfter_{};
    // The background reads for Latest.
    void Refreshes();
    std::condition_variable wake_;
    bool wanted_ = false, stopping_ = false;
    std::uint64_t generation_ = 1;
    std::shared_ptr<const Snapshot> current_;
    std::thread refresher_;  // last: started once everything else is set
};

}  // namespace scores
