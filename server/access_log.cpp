/*
 * Collects one text line per request (time, address, method, path, status, bytes) and writes the
 * lines to a file descriptor from its own thread. Line appends under the mutex, and the writer
 * thread wakes every 100 ms, when 64 KiB are waiting, or when the object closes. It takes the
 * whole buffer and writes it outside the lock. When the buffer is full, new lines are dropped and
 * counted, and the count goes out with the next write. The destructor waits for the last write.
 */
#include "server/access_log.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <ctime>

namespace scores {
namespace {

constexpr std::size_t kFlushSize = 64 << 10;
constexpr auto kFlushEvery = std::chrono::milliseconds(100);

// Printable ASCII only, cut short.
void AppendClean(std::string &out, std::string_view text) {
    // Spaces, control bytes and non-ASCII become '?', so no field can hold the separator space or
    // a newline; each field keeps at most 120 characters and then "...".
    constexpr std::size_t kLongest = 120;
    for (char c : text.substr(0, kLongest)) {
        const auto u = static_cast<unsigned char>(c);
        out += (u < 33 || u > 126) ? '?' : c;
    }
    if (text.size() > kLongest) out += "...";
}

void AppendNumber(std::string &out, std::uint64_t n) {
    // The largest 64-bit value has 20 digits.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

// The current second as "2024-03-05T09:07:02Z", formatted once a second per
// thread.
std::string_view Stamp() {
    // Thread-local, so no lock is needed; if strftime fails, length is 0 and the line starts with
    // an empty time.
    thread_local std::time_t last = -1;
    thread_local char stamp[32];
    thread_local std::size_t length = 0;
    const std::time_t now = std::time(nullptr);
    if (now != last) {
        std::tm tm{};
        gmtime_r(&now, &tm);
        length = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
        last = now;
    }
    return std::string_view(stamp, length);
}

}  // namespace

AccessLog::AccessLog(int fd)
    : fd_(fd), flusher_([this] {
          pthread_setname_np(pthread_self(), "scores-log");
          Flushes();
      }) {}

AccessLog::~AccessLog() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so the wait predicate in Flushes sees it.
        closing_ = true;
    }
    due_.notify_one();
    // Returns once the writer has done its last write, which includes whatever was still waiting.
    flusher_.join();
}

void AccessLog::Line(std::string_view address, std::string_view method, std::string_view path, int status,
                     std::size_t bytes) {
    // Reused by each thread, so building a line does not need a fresh allocation.
    thread_local std::string line;
    line.clear();
    line += Stamp();
    line += ' ';
    AppendClean(line, address);
    line += ' ';
    AppendClean(line, method);
    line += ' ';
    AppendClean(line, path);
    line += ' ';
    AppendNumber(line, static_cast<std::uint64_t>(status < 0 ? 0 : status));
    line += ' ';
    AppendNumber(line, bytes);
    line += '\n';
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A line is dropped whole, never cut, and counted for the next report.
        if (pending_.size() + line.size() > kMaxPending) {
            ++dropped_;
            return;
        }
        pending_ += line;
        // Below the flush size the writer's 100 ms timer is enough.
        wake = pending_.size() >= kFlushSize;
    }
    if (wake) due_.notify_one();
}

void AccessLog::Flushes() {
    std::string out;
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        // Returns on the timeout as well, so smaller amounts still go out every 100 ms; an empty
        // buffer writes nothing.
        due_.wait_for(lock, kFlushEvery, [&] { return closing_ || pending_.size() >= kFlushSize; });
        out.clear();
        // The swap empties pending_ for Line while the writer keeps the text.
        out.swap(pending_);
        if (dropped_ > 0) {
            out += "access log: ";
            AppendNumber(out, dropped_);
            out += " lines dropped, the log was not read fast enough\n";
            dropped_ = 0;
        }
        const bool last = closing_;
        // The write runs without the lock, so Line callers never wait on the descriptor.
        lock.unlock();
        WriteAll(out);
        if (last) return;
        lock.lock();
    }
}

void AccessLog::WriteAll(const std::string &text) const {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        // A write cut short by a signal is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // nowhere to log to: the requests go on
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace scores
