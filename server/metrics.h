// What the operator sees at GET /metrics, in Prometheus's text format:
// requests by route and status, reports stored and refused by reason, how
// long commits and requests take, open connections, store errors and the age
// of the cached tables. Counters are process-wide atomics, so counting costs
// a request no lock.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace scores {

enum class Route { Report, Page, Health, ApiLeaderboard, ApiPlayer, Metrics, Replays, Play, Other, Count };

// Why a report was not stored, beside "stored".
enum class ReportOutcome { Stored, Malformed, Implausible, RateLimited, StoreFailed, Count };

enum class StoreError { Connect, Timeout, Statement, DiskFull, Io, Other, Count };

// A latency histogram with fixed buckets, in seconds.
class Histogram {
public:
    static constexpr std::array<double, 13> kBounds{0.0002, 0.0005, 0.001, 0.002, 0.005, 0.01, 0.025,
                                                    0.05,   0.1,    0.25,  0.5,   1.0,   2.5};
    void Observe(std::chrono::nanoseconds took);
    // Appends the series `name` with the given labels ("" or `a="b"`).
    void Write(std::string &out, std::string_view name, std::string_view labels) const;

private:
    std::array<std::atomic<std::uint64_t>, kBounds.size() + 1> buckets_{};
    std::atomic<std::uint64_t> count_{0};
    std::atomic<std::uint64_t> sumNs_{0};
};

class Metrics {
public:
    void Request(Route route, int status, std::chrono::nanoseconds took);
    void Report(ReportOutcome outcome) { reports_[static_cast<size_t>(outcome)].fetch_add(1, std::memory_order_relaxed); }
    void Commit(std::chrono::nanoseconds took, std::size_t reports);
    void StoreFailed(StoreError kind) { storeErrors_[static_cast<size_t>(kind)].fetch_add(1, std::memory_order_relaxed); }
    void ConnectionOpened() { open_.fetch_add(1, std::memory_order_relaxed); }
    void ConnectionClosed() { open_.fetch_sub(1, std::memory_order_relaxed); }

    // The whole text; `cacheAgeSeconds` < 0 when no tables were read yet.
    std::string Text(double cacheAgeSeconds, bool healthy) const;

private:
    // The statuses counted one by one; any other is counted as "other".
    static constexpr std::array<int, 14> kStatuses{200, 304, 400, 403, 404, 405, 408,
                                                   413, 414, 422, 429, 431, 500, 503};
    static constexpr size_t kRoutes = static_cast<size_t>(Route::Count);
    std::array<std::array<std::atomic<std::uint64_t>, kStatuses.size() + 1>, kRoutes> requests_{};
    std::array<Histogram, kRoutes> latency_{};
    std::array<std::atomic<std::uint64_t>, static_cast<size_t>(ReportOutcome::Count)> reports_{};
    std::array<std::atomic<std::uint64_t>, static_cast<size_t>(StoreError::Count)> storeErrors_{};
    Histogram commit_;
    std::atomic<std::uint64_t> commits_{0}, committed_{0};
    std::atomic<std::int64_t> open_{0};
};

// The process's one set of counters: the stores, the routes and the
// connection layer all count here.
Metrics &ServerMetrics();

// For the connection layer: one client connection opened or closed.
inline void CountConnectionOpened() { ServerMetrics().ConnectionOpened(); }
inline void CountConnectionClosed() { ServerMetrics().ConnectionClosed(); }

}  // namespace scores
