#include "server/api_routes.h"

#include <httplib.h>

#include <charconv>
#include <cstdio>

#include "server/board_render.h"
#include "server/problem_log.h"

namespace scores {
namespace {

// A whole decimal number in [low, high], or the default when absent. False
// for anything else, a repeated key among it.
bool Number(const httplib::Request &req, const char *key, int low, int high, int fallback, int &out) {
    const size_t count = req.get_param_value_count(key);
    if (count == 0) {
        out = fallback;
        return true;
    }
    if (count != 1) return false;
    const std::string text = req.get_param_value(key);
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return false;
    out = value;
    return true;
}

// A page's continuation as the client gets it: the key of the next row and
// its place, "score.time.seen.place". Player IDs stay out of it.
std::string Cursor(const RankKey &key, std::int64_t place) {
    return std::to_string(key.score) + "." + std::to_string(key.achieved) + "." + std::to_string(key.seen) + "." +
           std::to_string(place);
}

// At most one "after"; four whole numbers. The tie count is small in any
// real table (players with the same score in the same millisecond), and
// bounds how many rows one request may read.
bool ParseCursor(const httplib::Request &req, bool &present, RankKey &key, std::int64_t &place) {
    const size_t count = req.get_param_value_count("after");
    present = count > 0;
    if (count == 0) return true;
    if (count != 1) return false;
    const std::string text = req.get_param_value("after");
    std::int64_t parts[4] = {};
    const char *at = text.data(), *end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (at == end || *at != '.') return false;
            ++at;
        }
        if (at == end || *at < '0' || *at > '9') return false;
        auto [next, ec] = std::from_chars(at, end, parts[i]);
        if (ec != std::errc()) return false;
        at = next;
    }
    if (at != end || parts[2] > 1000) return false;
    key = RankKey{parts[0], parts[1], parts[2]};
    place = parts[3];
    return true;
}

void Refuse(httplib::Response &res, int status, const char *why) {
    res.status = status;
    if (status == 503) res.set_header("Retry-After", "2");
    res.set_header("Cache-Control", "no-store");
    res.set_content(std::string("{\"error\":") + JsonString(why) + "}\n", "application/json");
}

void AppendRow(std::string &out, std::int64_t rank, const Ranked &row) {
    out += "{\"rank\":" + std::to_string(rank) + ",\"name\":" + JsonString(row.name) +
           ",\"score\":" + std::to_string(row.score) + ",\"when\":" + JsonString(IsoTime(row.achieved));
    // A verified score: the replay that proves it, as a file and to watch.
    if (row.replay > 0) {
        const std::string id = std::to_string(row.replay);
        out += ",\"verified\":true,\"replay\":\"/replays/" + id + "\",\"watch\":\"/play/?replay=" + id + "\"}";
    } else {
        out += ",\"verified\":false}";
    }
}

}  // namespace

void SendTagged(const httplib::Request &req, httplib::Response &res, const std::string &body, const std::string &tag,
                const char *type) {
    res.set_header("ETag", tag);
    res.set_header("Cache-Control", "no-cache");
    res.set_header("X-Content-Type-Options", "nosniff");
    // If-None-Match may list several tags, or "*".
    const std::string asked = req.get_header_value("If-None-Match");
    if (!asked.empty() && (asked == "*" || asked.find(tag) != std::string::npos)) {
        res.status = 304;
        return;
    }
    res.status = 200;
    res.set_content(body, type);
}

ApiRoutes::ApiRoutes(Store &store, scores::Leaderboard &board, int boardRows, int refreshMs)
    : store_(store), board_(board), boardRows_(boardRows), refresh_(refreshMs) {}

bool ApiRoutes::Totals(std::array<std::int64_t, kGameTypes> &totals) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (!haveTotals_ || now - totalsRead_ >= refresh_) {
        std::array<std::int64_t, kGameTypes> read{};
        if (store_.Counts(read)) {
            totals_ = read;
            totalsRead_ = now;
            haveTotals_ = true;
        }
        // Otherwise the last counts stand while the store is down.
    }
    totals = totals_;
    return haveTotals_;
}

void ApiRoutes::Leaderboard(const httplib::Request &req, httplib::Response &res) {
    int type = 0, limit = 0, offset = 0;
    bool keyed = false;
    RankKey from;
    std::int64_t place = 0;  // of the row before the page
    if (!Number(req, "difficulty", 1, kGameTypes, 0, type) || type == 0 ||
        !Number(req, "limit", 1, kMaxLimit, 20, limit) || !Number(req, "offset", 0, kMaxOffset, 0, offset) ||
        !ParseCursor(req, keyed, from, place) || (keyed && req.has_param("offset")))
        return Refuse(res, 400, "difficulty 1 to 3, limit 1 to 100, offset 0 or more or after a page's next");
    if (!keyed) place = offset;
    std::vector<Ranked> rows;
    if (keyed) {
        // Far down a large table, where counting places to an offset would
        // read every row before it.
        if (!store_.RangeFrom(type, from, limit, rows)) {
            LogProblem("503 on /api/leaderboard", "the store could not be read");
            return Refuse(res, 503, "scores unavailable");
        }
    } else if (offset + limit <= boardRows_) {
        // The rows the page shows, from the same copy.
        auto snapshot = board_.Latest();
        if (!snapshot) return Refuse(res, 503, "scores unavailable");
        const auto &list = snapshot->tables[static_cast<size_t>(type - 1)];
        for (size_t i = static_cast<size_t>(offset); i < list.size() && i < static_cast<size_t>(offset + limit); ++i)
            rows.push_back(list[i]);
    } else if (!store_.Range(type, offset, limit, rows)) {
        LogProblem("503 on /api/leaderboard", "the store could not be read");
        return Refuse(res, 503, "scores unavailable");
    }
    std::array<std::int64_t, kGameTypes> totals{};
    if (!Totals(totals)) return Refuse(res, 503, "scores unavailable");
    std::string body = "{\"difficulty\":" + std::to_string(type) +
                       ",\"total\":" + std::to_string(totals[static_cast<size_t>(type - 1)]) + ",\"rows\":[";
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i) body += ',';
        AppendRow(body, place + static_cast<std::int64_t>(i) + 1, rows[i]);
    }
    // Where the next page starts, while this one came full. (After an
    // offset page made of one score at one time, the rows of it before the
    // page are not known and the next page may repeat some.)
    body += "],\"next\":";
    if (rows.size() == static_cast<size_t>(limit))
        body += JsonString(Cursor(KeyAfter(keyed ? from : RankKey{}, rows), place + limit));
    else
        body += "null";
    body += "}\n";
    SendTagged(req, res, body, EntityTag(body), "application/json");
}

void ApiRoutes::Player(const httplib::Request &req, httplib::Response &res) {
    if (req.get_param_value_count("id") != 1) return Refuse(res, 400, "one id, 17 digits");
    const std::string id = req.get_param_value("id");
    bool digits = id.size() == kIdLength;
    for (char c : id) digits = digits && c >= '0' && c <= '9';
    if (!digits) return Refuse(res, 400, "one id, 17 digits");
    std::string name;
    std::string bests;
    for (int type = 1; type <= kGameTypes; ++type) {
        Ranked own;
        std::int64_t place = 0;
        std::vector<Ranked> above, below;
        if (!store_.Standing(id, type, own, place)) return Refuse(res, 503, "scores unavailable");
        if (place == 0) continue;
        name = own.name;
        if (!store_.Around(type, own, kAround, above, below)) return Refuse(res, 503, "scores unavailable");
        // Best first: those above (nearest last), the player, those below.
        std::vector<Ranked> around(above.rbegin(), above.rend());
        around.push_back(own);
        around.insert(around.end(), below.begin(), below.end());
        const std::int64_t first = place - static_cast<std::int64_t>(above.size());
        if (!bests.empty()) bests += ',';
        bests += "{\"difficulty\":" + std::to_string(type) + ",\"rank\":" + std::to_string(place) +
                 ",\"score\":" + std::to_string(own.score) + ",\"when\":" + JsonString(IsoTime(own.achieved)) +
                 ",\"around\":[";
        for (size_t i = 0; i < around.size(); ++i) {
            if (i) bests += ',';
            AppendRow(bests, first + static_cast<std::int64_t>(i), around[i]);
        }
        bests += "]}";
    }
    if (bests.empty()) return Refuse(res, 404, "no scores for this player");
    const std::string body =
        "{\"id\":" + JsonString(id) + ",\"name\":" + JsonString(name) + ",\"bests\":[" + bests + "]}\n";
    SendTagged(req, res, body, EntityTag(body), "application/json");
}

}  // namespace scores
