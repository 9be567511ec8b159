/*
 * Writes one error line per problem to standard error, stamped in UTC and limited to printable
 * ASCII, with repeats of the same `what` text rate-limited. A process-wide map, guarded by a
 * mutex, keeps for each text when it was last written and how many calls were dropped since. A
 * repeat within kQuiet is only counted. The next line written after that window reports the count.
 */
#include "server/problem_log.h"

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <string>

namespace scores {
namespace {

constexpr auto kQuiet = std::chrono::seconds(10);

struct Seen {
    std::chrono::steady_clock::time_point last;
    std::uint64_t suppressed = 0;
};

// Printable ASCII only, cut short: a cause may come from a library.
void AppendClean(std::string &out, std::string_view text) {
    for (char c : text.substr(0, 300)) {
        const auto u = static_cast<unsigned char>(c);
        out += (u < 32 || u > 126) ? ' ' : c;
    }
}

}  // namespace

void LogProblem(std::string_view what, std::string_view cause) {
    static std::mutex mutex;
    static std::map<std::string, Seen, std::less<>> seen;
    const auto now = std::chrono::steady_clock::now();
    std::uint64_t suppressed = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = seen.find(what);
        if (it == seen.end()) {
            if (seen.size() > 1000) seen.clear();  // the texts are the server's own; never this many
            it = seen.emplace(std::string(what), Seen{now, 0}).first;
        } else if (now - it->second.last < kQuiet) {
            // Within the window the call is counted, not written. `last` stays as it was, so the
            // window runs from the last written line, not from the last call.
            ++it->second.suppressed;
            return;
        } else {
            // Past the window, this line takes the count and the window restarts from now.
            suppressed = it->second.suppressed;
            it->second = Seen{now, 0};
        }
    }
    char stamp[32];
    // The stamp uses wall-clock time; the steady clock above only measures the window.
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    std::string line = std::string(stamp) + " error: ";
    AppendClean(line, what);
    line += ": ";
    AppendClean(line, cause);
    if (suppressed > 0) line += " (and " + std::to_string(suppressed) + " times more in the last seconds)";
    line += '\n';
    // One write, so lines from several threads never mix.
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace scores
