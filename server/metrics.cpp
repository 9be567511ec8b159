/*
 * Counts requests, report outcomes, store errors and commits in relaxed atomics and writes them
 * out as Prometheus text. Request picks the route row and the status column, Histogram::Observe
 * files a duration under the first bound it does not exceed, and Text walks every counter in a
 * fixed order, putting HELP and TYPE lines before each metric family. ServerMetrics hands every
 * caller the same instance.
 */
#include "server/metrics.h"

#include <cstdio>

namespace scores {
namespace {

// Indexed by the enum values; the static_asserts below stop the build when an enum gains or loses
// a member without a matching name here.
const char *const kRouteNames[] = {"report", "page", "healthz", "api_leaderboard", "api_player", "metrics", "replays", "play", "other"};
const char *const kReportOutcomes[] = {"stored", "malformed", "implausible", "rate_limited", "store_failed"};
const char *const kStoreErrors[] = {"connect", "timeout", "statement", "disk_full", "io", "other"};
static_assert(std::size(kRouteNames) == static_cast<size_t>(Route::Count));
static_assert(std::size(kReportOutcomes) == static_cast<size_t>(ReportOutcome::Count));
static_assert(std::size(kStoreErrors) == static_cast<size_t>(StoreError::Count));

void AppendDouble(std::string &out, double v) {
    char text[32];
    // Six significant digits: 0.0025 prints as 0.0025 and 0.000001 as 1e-06.
    std::snprintf(text, sizeof text, "%.6g", v);
    out += text;
}

void Head(std::string &out, const char *name, const char *type, const char *help) {
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
}

}  // namespace

void Histogram::Observe(std::chrono::nanoseconds took) {
    const double seconds = std::chrono::duration<double>(took).count();
    size_t i = 0;
    while (i < kBounds.size() && seconds > kBounds[i]) ++i;
    buckets_[i].fetch_add(1, std::memory_order_relaxed);
    count_.fetch_add(1, std::memory_order_relaxed);
    // A negative duration adds nothing to the sum but is still counted.
    sumNs_.fetch_add(static_cast<std::uint64_t>(took.count() < 0 ? 0 : took.count()), std::memory_order_relaxed);
}

void Histogram::Write(std::string &out, std::string_view name, std::string_view labels) const {
    // Buckets hold counts per range; each le line must count every observation at or below its
    // bound, so they are summed as the loop goes.
    std::uint64_t cumulative = 0;
    // The le label follows any given labels, joined by a comma only when there are some.
    const std::string sep = labels.empty() ? "" : ",";
    for (size_t i = 0; i <= kBounds.size(); ++i) {
        cumulative += buckets_[i].load(std::memory_order_relaxed);
        out += name;
        out += "_bucket{";
        out += labels;
        out += sep + "le=\"";
        if (i < kBounds.size()) {
            AppendDouble(out, kBounds[i]);
        } else {
            out += "+Inf";
        }
        out += "\"} " + std::to_string(cumulative) + "\n";
    }
    // Appended piece by piece: g++ 12 reports a false -Wrestrict overlap for
    // a literal joined to a string here.
    std::string braces;
    if (!labels.empty()) {
        braces += '{';
        braces += labels;
        braces += '}';
    }
    out += name;
    out += "_sum";
    out += braces;
    out += ' ';
    // The sum is kept in whole nanoseconds and shown in seconds.
    AppendDouble(out, static_cast<double>(sumNs_.load(std::memory_order_relaxed)) / 1e9);
    out += '\n';
    out += name;
    out += "_count";
    out += braces;
    out += ' ';
    out += std::to_string(count_.load(std::memory_order_relaxed));
    out += '\n';
}

void Metrics::Request(Route route, int status, std::chrono::nanoseconds took) {
    const auto r = static_cast<size_t>(route);
    size_t s = 0;
    while (s < kStatuses.size() && kStatuses[s] != status) ++s;
    requests_[r][s].fetch_add(1, std::memory_order_relaxed);
    latency_[r].Observe(took);
}

void Metrics::Commit(std::chrono::nanoseconds took, std::size_t reports) {
    commit_.Observe(took);
    commits_.fetch_add(1, std::memory_order_relaxed);
    committed_.fetch_add(reports, std::memory_order_relaxed);
}

std::string Metrics::Text(double cacheAgeSeconds, bool healthy) const {
    std::string out;
    // Reserved up front so the many small appends rarely regrow the string.
    out.reserve(16384);
    Head(out, "plimwick_requests_total", "counter", "Requests answered, by route and status.");
    for (size_t r = 0; r < kRoutes; ++r) {
        // The bound is inclusive so the other column is printed too.
        for (size_t s = 0; s <= kStatuses.size(); ++s) {
            const std::uint64_t n = requests_[r][s].load(std::memory_order_relaxed);
            // Only pairs seen at least once are written, unlike the report and store error
            // counters, which print even at zero.
            if (n == 0) continue;
            out += "plimwick_requests_total{route=\"";
            out += kRouteNames[r];
            out += "\",status=\"" + (s < kStatuses.size() ? std::to_string(kStatuses[s]) : std::string("other")) +
                   "\"} " + std::to_string(n) + "\n";
        }
    }
    Head(out, "plimwick_request_duration_seconds", "histogram",
         "Time from a request read to its reply written out, by route.");
    for (size_t r = 0; r < kRoutes; ++r) {
        latency_[r].Write(out, "plimwick_request_duration_seconds", "route=\"" + std::string(kRouteNames[r]) + "\"");
    }
    Head(out, "plimwick_reports_total", "counter", "Score reports, stored or refused, by outcome.");
    for (size_t i = 0; i < reports_.size(); ++i) {
        out += "plimwick_reports_total{outcome=\"";
        out += kReportOutcomes[i];
        out += "\"} " + std::to_string(reports_[i].load(std::memory_order_relaxed)) + "\n";
    }
    Head(out, "plimwick_commit_duration_seconds", "histogram", "Time of one store transaction holding reports.");
    commit_.Write(out, "plimwick_commit_duration_seconds", "");
    Head(out, "plimwick_commits_total", "counter", "Store transactions that committed reports.");
    out += "plimwick_commits_total " + std::to_string(commits_.load(std::memory_order_relaxed)) + "\n";
    Head(out, "plimwick_committed_reports_total", "counter", "Reports in those transactions.");
    out += "plimwick_committed_reports_total " + std::to_string(committed_.load(std::memory_order_relaxed)) + "\n";
    Head(out, "plimwick_store_errors_total", "counter", "Store calls that failed, by kind.");
    for (size_t i = 0; i < storeErrors_.size(); ++i) {
        out += "plimwick_store_errors_total{kind=\"";
        out += kStoreErrors[i];
        out += "\"} " + std::to_string(storeErrors_[i].load(std::memory_order_relaxed)) + "\n";
    }
    Head(out, "plimwick_open_connections", "gauge", "Client connections open now.");
    out += "plimwick_open_connections " + std::to_string(open_.load(std::memory_order_relaxed)) + "\n";
    Head(out, "plimwick_cache_age_seconds", "gauge", "Age of the cached tables (-1 before the first read).");
    out += "plimwick_cache_age_seconds ";
    AppendDouble(out, cacheAgeSeconds);
    out += "\n";
    Head(out, "plimwick_store_up", "gauge", "1 when the store answered the last health check.");
    // A boolean written as 1 or 0, since samples must be numbers.
    out += std::string("plimwick_store_up ") + (healthy ? "1" : "0") + "\n";
    return out;
}

Metrics &ServerMetrics() {
    // A function-local static is built once, on first use, with thread-safe initialisation under
    // C++11 rules.
    static Metrics metrics;
    return metrics;
}

}  // namespace scores
