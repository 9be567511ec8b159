// The request log: one line per request on standard output (the journal,
// under systemd). Lines are gathered in memory and written by a thread of
// its own a few times a second, so a request pays neither a write call nor
// waiting on a slow reader of the log; what is gathered is written out when
// the log closes. A line never holds the query (the report) or anything a
// client could use to forge or garble a line.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace scores {

class AccessLog {
public:
    explicit AccessLog(int fd);
    ~AccessLog();
    AccessLog(const AccessLog &) = delete;
    AccessLog &operator=(const AccessLog &) = delete;

    // Time, address, method, path, status, reply size.
    void Line(std::string_view address, std::string_view method, std::string_view path, int status,
              std::size_t bytes);

private:
    // Beyond this much waiting text, lines are dropped and counted rather
    // than let a stalled reader of the log fill the memory.
    static constexpr std::size_t kMaxPending = 4 << 20;

    void Flushes();
    void WriteAll(const std::string &text) const;

    const int fd_;
    std::mutex mutex_;
    std::condition_variable due_;
    std::string pending_;
    std::uint64_t dropped_ = 0;
    bool closing_ = false;
    std::thread flusher_;
};

}  // namespace scores
