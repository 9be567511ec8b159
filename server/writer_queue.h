// How the threads answering reports hand them to a store's one writer
// thread. Each report is queued by the thread that waits for its answer; the
// writer takes everything queued as one batch (at most one report per
// waiting thread), commits it, and answers the batch at once. Batches are
// numbered; the threads waiting for a report sleep on the counter of its
// batch's parity, so marking batch k finished wakes all its waiters with one
// call and leaves those already queued for batch k + 1 asleep. One wake-up
// per batch instead of one per report: on a virtual machine every wake-up is
// a system call, and at thousands of reports a second they add up to more
// than the rest of a report's work.
#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace scores {

// `T` is the report as the writer needs it, on the stack of the thread that
// waits for its answer; the writer must not touch it once its batch is
// finished.
template <typename T>
class WriterQueue {
public:
    // Any thread: queues `item` and sleeps until the writer finished its
    // batch. False at once, with nothing queued, once the queue is closing.
    bool Submit(T &item) {
        std::uint32_t batch = 0;
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (closing_) return false;
            queue_.push_back(&item);
            batch = collecting_;
            wake = writerIdle_;
        }
        if (wake) queued_.notify_one();
        Wait(batch);
        return true;
    }

    enum class Taken { Batch, Idle, Closed };
    // The writer: waits up to `idle` for reports, then takes everything
    // queued as batch `number`. Idle when nothing came in that time; Closed
    // once the queue is closing and every report queued was taken.
    Taken Take(std::vector<T *> &batch, std::uint32_t &number, std::chrono::milliseconds idle) {
        std::unique_lock<std::mutex> lock(mutex_);
        writerIdle_ = true;
        const bool work = queued_.wait_for(lock, idle, [&] { return closing_ || !queue_.empty(); });
        writerIdle_ = false;
        if (queue_.empty()) return work ? Taken::Closed : Taken::Idle;
        batch.clear();
        batch.swap(queue_);
        number = collecting_++;
        return Taken::Batch;
    }

    // The writer: every report of batch `number` has its answer.
    void Finish(std::uint32_t number) {
        finished_[number & 1].store(number, std::memory_order_release);
        Futex(finished_[number & 1], FUTEX_WAKE_PRIVATE, INT_MAX);
    }

    // Reports from now on are refused; the writer takes what is queued,
    // then hears Closed.
    void Close() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        queued_.notify_all();
    }

private:
    // Until batch `number` is finished. Counting with wrap around: no waiter
    // ever sees two billion batches go by. (std::atomic's wait spins and
    // yields first, which on a busy machine costs more than the sleep it
    // saves.)
    void Wait(std::uint32_t number) {
        std::atomic<std::uint32_t> &finished = finished_[number & 1];
        for (std::uint32_t seen = finished.load(std::memory_order_acquire);
             static_cast<std::int32_t>(seen - number) < 0; seen = finished.load(std::memory_order_acquire))
            Futex(finished, FUTEX_WAIT_PRIVATE, seen);
    }

    static void Futex(std::atomic<std::uint32_t> &word, int op, std::uint32_t value) {
        syscall(SYS_futex, reinterpret_cast<std::uint32_t *>(&word), op, value, nullptr, nullptr, 0);
    }

    std::mutex mutex_;
    std::condition_variable queued_;  // a report was queued with the writer idle, or closing
    std::vector<T *> queue_;
    std::uint32_t collecting_ = 1;  // the number of the batch being queued
    bool writerIdle_ = false, closing_ = false;
    static_assert(sizeof(std::atomic<std::uint32_t>) == 4 && std::atomic<std::uint32_t>::is_always_lock_free);
    std::array<std::atomic<std::uint32_t>, 2> finished_{};  // the last batch finished, per parity
};

}  // namespace scores
