/*
 * Reads the server's settings and its report keyword from text files. ParseConfig splits the text
 * into trimmed "key = value" lines, skipping blank lines and lines that start with '#', and Apply
 * hands each key to a typed reader: a bounded number, a boolean word, an integer list, a network
 * list or an origin list. Each reader writes its Config field only when the value passes its
 * checks. All changes go to a copy that replaces the caller's config only after every line has
 * passed, so one bad line leaves the caller's config as it was.
 */
#include "server/config.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

#include "server/networks.h"

namespace scores {
namespace {

// Only spaces, tabs and carriage returns are stripped, from both ends; a carriage return matters
// for files with Windows line ends, so "  a b\r" becomes "a b".
std::string Trim(const std::string &s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return s.substr(a, b - a);
}

// The text passes only if from_chars consumes all of it and the value lies in [low, high], so
// "12x", "" and " 12" all fail and leave `out` unchanged; for double fields, text such as "30.5"
// is read the same way.
template <typename T>
bool ReadNumber(const std::string &text, T &out, T low, T high) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
    out = value;
    return true;
}

// The comma expression stores the value and then yields true, so one return both sets `out` and
// reports success.
bool ReadBool(const std::string &text, bool &out) {
    if (text == "on" || text == "true" || text == "yes" || text == "1") return out = true, true;
    if (text == "off" || text == "false" || text == "no" || text == "0") return out = false, true;
    return false;
}

// Each comma-separated item is trimmed and must be 0..9999, so "1, 2" gives {1, 2} while "1,,2"
// fails on the empty item; text with no items is refused, so the list can never end up empty.
bool ReadList(const std::string &text, std::vector<int> &out) {
    std::vector<int> values;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        int v = 0;
        if (!ReadNumber(Trim(item), v, 0, 9999)) return false;
        values.push_back(v);
    }
    if (values.empty()) return false;
    out = values;
    return true;
}

// A comma-separated list of addresses or networks, each checked; "none"
// (or nothing) for an empty list.
bool ReadNetworks(const std::string &text, std::vector<std::string> &out) {
    std::vector<std::string> values;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        item = Trim(item);
        if (item.empty() || item == "none") continue;
        if (!ValidNetwork(item)) return false;
        values.push_back(item);
    }
    // Empty items and "none" were skipped, so "none" or "" clears the list; the old list is
    // replaced only after every item has passed ValidNetwork.
    out = values;
    return true;
}

// Origins separated by spaces or commas, each "http(s)://host[:port]" with a
// host of letters, digits, dots and hyphens.
bool ReadOrigins(const std::string &text, std::vector<std::string> &out) {
    // The list is emptied before parsing; if an origin fails, the partly filled list is discarded
    // along with the rest of ParseConfig's copy.
    out.clear();
    std::string item;
    auto take = [&]() {
        if (item.empty()) return true;
        const auto scheme = item.find("://");
        if (scheme == std::string::npos || (item.substr(0, scheme) != "http" && item.substr(0, scheme) != "https"))
            return false;
        const std::string rest = item.substr(scheme + 3);
        const auto colon = rest.find(':');
        const std::string host = rest.substr(0, colon);
        if (host.empty()) return false;
        for (char ch : host)
            if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '.' && ch != '-') return false;
        if (colon != std::string::npos) {
            int port = 0;
            if (!ReadNumber(rest.substr(colon + 1), port, 1, 65535)) return false;
        }
        out.push_back(item);
        item.clear();
        return true;
    };
    for (char ch : text) {
        if (ch == ' ' || ch == ',' || ch == '\t') {
            if (!take()) return false;
        } else {
            item += ch;
        }
    }
    // The last item has no separator after it, so it is checked here.
    return take();
}

// The file is read whole, in binary mode so bytes are not altered; this fails only if the file
// cannot be opened or a hard read error occurs.
bool ReadFile(const std::string &path, std::string &text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return !in.bad();
}

// Returns false for an unknown key or a bad value. In `check && (field = value, true)` the
// assignment runs only after the check has passed, so a refused value never reaches the field.
bool Apply(const std::string &key, const std::string &value, Config &c) {
    if (key == "listen") return !value.empty() && (c.listen = value, true);
    if (key == "port") return ReadNumber(value, c.port, 0, 65535);
    if (key == "threads") return ReadNumber(value, c.threads, 1, 1024);
    // The older single setting for reading a request.
    if (key == "read_timeout")
        return ReadNumber(value, c.headTimeoutSeconds, 1, 300) && ReadNumber(value, c.bodyTimeoutSeconds, 1, 300);
    if (key == "head_timeout") return ReadNumber(value, c.headTimeoutSeconds, 1, 300);
    if (key == "body_timeout") return ReadNumber(value, c.bodyTimeoutSeconds, 1, 300);
    if (key == "keep_alive_timeout") return ReadNumber(value, c.keepAliveTimeoutSeconds, 1, 300);
    if (key == "write_timeout") return ReadNumber(value, c.writeTimeoutSeconds, 1, 300);
    if (key == "keep_alive_requests") return ReadNumber(value, c.keepAliveRequests, 1, 1'000'000);
    if (key == "max_head_bytes") return ReadNumber(value, c.maxHeadBytes, 1024, 1 << 20);
    // The request reader behind the loop takes no longer line than this.
    if (key == "max_line_bytes") return ReadNumber(value, c.maxLineBytes, 256, 8192);
    if (key == "max_headers") return ReadNumber(value, c.maxHeaders, 1, 1000);
    if (key == "max_body_bytes") return ReadNumber(value, c.maxBodyBytes, 0, 64 << 20);
    if (key == "max_connections") return ReadNumber(value, c.maxConnections, 1, 1'000'000);
    if (key == "connections_per_address") return ReadNumber(value, c.connectionsPerAddress, 0, 1'000'000);
    if (key == "store") return (value == "sqlite" || value == "postgresql") && (c.store = value, true);
    if (key == "sqlite_path") return !value.empty() && (c.sqlitePath = value, true);
    if (key == "sqlite_synchronous") return (value == "normal" || value == "full") && (c.sqliteSync = value, true);
    if (key == "postgresql") return (c.postgres = value, true);
    if (key == "postgresql_connections") return ReadNumber(value, c.postgresConnections, 1, 256);
    if (key == "store_timeout_ms") return ReadNumber(value, c.storeTimeoutMs, 100, 600'000);
    if (key == "metrics_allow") return ReadNetworks(value, c.metricsAllow);
    if (key == "trusted_proxies") return ReadNetworks(value, c.trustedProxies);
    if (key == "keyword_file") return (c.keywordFile = value, true);
    if (key == "game_number") return ReadNumber(value, c.gameNumber, 1, 9999);
    if (key == "versions") return ReadList(value, c.versions);
    if (key == "max_score") return ReadNumber<std::int64_t>(value, c.limits.maxScore, 1, 999'999'999);
    if (key == "max_events") return ReadNumber<std::int64_t>(value, c.limits.maxEvents, 1, 999'999'999);
    if (key == "max_points_per_event")
        return ReadNumber<std::int64_t>(value, c.limits.maxPointsPerEvent, 1, 999'999'999);
    // This is the only floating-point setting; 0 is allowed here.
    if (key == "reports_per_minute") return ReadNumber(value, c.reportsPerMinute, 0.0, 1e9);
    if (key == "report_burst") return ReadNumber(value, c.reportBurst, 1, 1'000'000);
    if (key == "refresh_ms") return ReadNumber(value, c.refreshMs, 0, 3'600'000);
    if (key == "board_size") return ReadNumber(value, c.boardSize, 5, 100);
    if (key == "access_log") return ReadBool(value, c.accessLog);
    if (key == "ranking") return (value == "all" || value == "verified") && (c.ranking = value, true);
    if (key == "replay_max_bytes") return ReadNumber(value, c.replayMaxBytes, 1024, 1 << 20);
    if (key == "verifier") return !value.empty() && (c.verifier = value, true);
    if (key == "verifiers") return ReadNumber(value, c.verifiers, 0, 64);
    if (key == "verifier_cpu_seconds") return ReadNumber(value, c.verifierCpuSeconds, 1, 3600);
    if (key == "verifier_memory_mb") return ReadNumber(value, c.verifierMemoryMb, 64, 65536);
    // The upper bound works out to 1,728,000 updates.
    if (key == "verifier_max_updates") return ReadNumber(value, c.verifierMaxUpdates, 1, 8 * 60 * 60 * 60);
    if (key == "web_root") return !value.empty() && (c.webRoot = value, true);
    if (key == "cors_origins") return ReadOrigins(value, c.corsOrigins);
    return false;
}

}  // namespace

// `number` counts every line, including blank and comment lines, so the error reports the line's
// place in the file.
bool ParseConfig(const std::string &text, Config &config, std::string &error) {
    Config next = config;
    std::stringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string t = Trim(line);
        if (t.empty() || t[0] == '#') continue;
        // The line is split at its first '=', so a value may itself contain '='. For example,
        // "postgresql = host=x" gives the key "postgresql" and the value "host=x".
        const size_t eq = t.find('=');
        if (eq == std::string::npos) {
            error = "line " + std::to_string(number) + ": expected key = value";
            return false;
        }
        const std::string key = Trim(t.substr(0, eq));
        const std::string value = Trim(t.substr(eq + 1));
        if (!Apply(key, value, next)) {
            // The value is left out: the database setting may hold a password.
            error = "line " + std::to_string(number) + ": unknown key or bad value for \"" + key + "\"";
            return false;
        }
    }
    // The copy is committed only here, after every line has applied cleanly.
    config = next;
    return true;
}

bool LoadConfig(const std::string &path, Config &config, std::string &error) {
    std::string text;
    if (!ReadFile(path, text)) {
        error = "cannot read " + path;
        return false;
    }
    if (!ParseConfig(text, config, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// Only a line that starts exactly with "keyword=" counts, with no leading spaces and no space
// before '='. Its value is not trimmed beyond a trailing carriage return, and the first such line
// decides the result.
bool LoadKeyword(const std::string &path, std::string &keyword, std::string &error) {
    std::string text;
    if (!ReadFile(path, text)) {
        error = "cannot read the keyword file " + path;
        return false;
    }
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("keyword=", 0) != 0) continue;
        std::string value = line.substr(8);
        for (unsigned char ch : value) {
            if (ch < 32 || ch > 126) {
                error = "the keyword in " + path + " holds a character outside printable ASCII";
                return false;
            }
        }
        // If the first keyword= line is empty, the search stops and an error is reported, even if
        // a later keyword= line would have a value.
        if (value.empty()) break;
        keyword = value;
        return true;
    }
    error = "no keyword= line with a value in " + path;
    return false;
}

}  // namespace scores
