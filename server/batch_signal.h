// How a store's writer thread answers the reports of one batch at once.
// Batches are numbered; the threads waiting for a report sleep on the
// counter of its batch's parity, so marking batch k finished wakes all its
// waiters with one call and leaves those already queued for batch k + 1
// asleep. One wake-up per batch instead of one per report: on a virtual
// machine every wake-up is a system call, and at thousands of reports a
// second they add up to more than the rest of a report's work.
#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <climits>
#include <cstdint>

namespace scores {

// Sleeping on a word until it changes, and waking every sleeper on it with
// one call. (std::atomic's wait spins and yields first, which on a busy
// machine costs more than the sleep it saves.)
inline void FutexWait(std::atomic<std::uint32_t> &word, std::uint32_t seen) {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t *>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
}

inline void FutexWakeAll(std::atomic<std::uint32_t> &word) {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t *>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

class BatchSignal {
public:
    // With the queue's lock held: the batch a report queued now belongs to.
    std::uint32_t Collecting() const { return collecting_; }
    // With the queue's lock held, as the writer takes the queue: the number
    // of the batch taken; later reports belong to the next.
    std::uint32_t Take() { return collecting_++; }

    // Without the lock: until batch `number` is finished. Counting with wrap
    // around: no waiter ever sees two billion batches go by.
    void Wait(std::uint32_t number) {
        std::atomic<std::uint32_t> &finished = finished_[number & 1];
        for (std::uint32_t seen = finished.load(std::memory_order_acquire);
             static_cast<std::int32_t>(seen - number) < 0; seen = finished.load(std::memory_order_acquire))
            FutexWait(finished, seen);
    }

    // Every report of batch `number` has its answer, and the writer touches
    // none of them again.
    void Finish(std::uint32_t number) {
        finished_[number & 1].store(number, std::memory_order_release);
        FutexWakeAll(finished_[number & 1]);
    }

private:
    std::uint32_t collecting_ = 1;
    static_assert(sizeof(std::atomic<std::uint32_t>) == 4 && std::atomic<std::uint32_t>::is_always_lock_free);
    std::array<std::atomic<std::uint32_t>, 2> finished_{};  // the last batch finished, per parity
};

}  // namespace scores
