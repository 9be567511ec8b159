/*
 * Serves replay uploads and downloads over HTTP, and wraps a score Store so its ranked rows carry
 * the id of a matching verified replay. Upload decodes a posted file to read its header, then
 * queues it. Download returns the stored bytes, or, under '/verdict', the job's state or verdict.
 * VerifiedStore passes writes and totals straight to the inner store. Its reads either mark each
 * row with its verified replay or, when only verified scores may show, rebuild counts, pages and
 * places from the verified rows among each type's best kCandidateRows.
 */
#include "server/replay_routes.h"

#include <httplib.h>

#include <chrono>
#include <vector>

#include "game/replay_format.h"

namespace scores {

namespace {

// Downloads take a numeric id after this prefix, optionally followed by '/verdict'.
constexpr const char *kPrefix = "/replays/";
// Candidates read per table when only verified scores may show: the
// unverified ones above them are skipped.
constexpr int kCandidateFactor = 20;
// Rows of each type looked through for verified scores by the JSON API
// under `verified`.
constexpr int kCandidateRows = 1000;

// Every plain-text answer is marked not to be cached and ends with a newline.
void Answer(httplib::Response &res, int status, const std::string &text) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(text + "\n", "text/plain; charset=utf-8");
}

bool ReadId(const std::string &text, std::int64_t &id) {
    // At most 15 digits, so the largest value, 999 999 999 999 999, cannot overflow int64. Empty
    // text, non-digits and 0 are refused; '007' reads as 7.
    if (text.empty() || text.size() > 15) return false;
    id = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        id = id * 10 + (c - '0');
    }
    return id > 0;
}

// The game's HTTP client writes the path after the server's address with a
// slash of its own, as it does for reports: "//replays" is the same path.
std::string Plain(const std::string &path) { return path.rfind("//", 0) == 0 ? path.substr(1) : path; }

// Decorates another Store with replay ids from the queue. Only a reference to the queue is kept,
// so it must outlive this store.
class VerifiedStore : public Store {
public:
    VerifiedStore(std::unique_ptr<Store> inner, ReplayQueue &queue, bool only)
        : inner_(std::move(inner)), queue_(queue), only_(only) {}
    bool Record(const Report &report, std::int64_t nowMs, Outcome &outcome) override {
        return inner_->Record(report, nowMs, outcome);
    }
    bool Top(int limit, Tables &tables) override {
        Tables all;
        // Under only_ it reads limit * kCandidateFactor rows per table, e.g. 200 for limit 10, so
        // unverified rows above can be skipped and 10 verified ones still found.
        if (!inner_->Top(only_ ? limit * kCandidateFactor : limit, all)) return false;
        for (std::size_t t = 0; t < all.size(); ++t) {
            tables[t].clear();
            // Marked `limit` candidates at a time, until the table is full.
            for (std::size_t from = 0; from < all[t].size() && static_cast<int>(tables[t].size()) < limit;
                 from += static_cast<std::size_t>(limit)) {
                std::vector<Ranked> slice(all[t].begin() + static_cast<std::ptrdiff_t>(from),
                                          all[t].begin() + static_cast<std::ptrdiff_t>(std::min(
                                                               all[t].size(), from + static_cast<std::size_t>(limit))));
                // Game types are numbered from 1, while table indexes start at 0.
                Mark(static_cast<int>(t) + 1, slice);
                for (const Ranked &r : slice) {
                    if (static_cast<int>(tables[t].size()) >= limit) break;
                    if (only_ && r.replay == 0) continue;
                    tables[t].push_back(r);
                }
            }
        }
        return true;
    }
    bool Totals(std::int64_t &players, std::int64_t &reports) override { return inner_->Totals(players, reports); }
    bool Best(const std::string &id, int gameType, GameBest &best) override { return inner_->Best(id, gameType, best); }
    bool Healthy(std::string &cause) override { return inner_->Healthy(cause); }
    bool Check(std::string &problems) override { return inner_->Check(problems); }

    // Under `verified` the counts, pages and places below are those of the
    // verified scores among the best kCandidateRows of each type: the store
    // keeps no ranking of verified scores of its own.
    bool Counts(std::array<std::int64_t, kGameTypes> &players) override {
        if (!only_) return inner_->Counts(players);
        // Under only_ each type costs a full Verified pass: a Range of kCandidateRows and one
        // replay lookup for all of them.
        for (int t = 1; t <= kGameTypes; ++t) {
            std::vector<Ranked> rows;
            if (!Verified(t, rows)) return false;
            players[t - 1] = static_cast<std::int64_t>(rows.size());
        }
        return true;
    }
    bool Range(int gameType, int offset, int limit, std::vector<Ranked> &rows) override {
        if (!only_) {
            if (!inner_->Range(gameType, offset, limit, rows)) return false;
            Mark(gameType, rows);
            return true;
        }
        std::vector<Ranked> all;
        if (!Verified(gameType, all)) return false;
        rows.clear();
        // An offset past the verified rows gives an empty page.
        for (std::size_t i = static_cast<std::size_t>(offset); i < all.size() && static_cast<int>(rows.size()) < limit; ++i)
            rows.push_back(all[i]);
        return true;
    }
    bool RangeFrom(int gameType, const RankKey &from, int limit, std::vector<Ranked> &rows) override {
        if (!only_) {
            if (!inner_->RangeFrom(gameType, from, limit, rows)) return false;
            Mark(gameType, rows);
            return true;
        }
        std::vector<Ranked> all;
        if (!Verified(gameType, all)) return false;
        rows.clear();
        for (const Ranked &r : all) {
            // Keeps rows ranked at or after the key: a lower score, or the same score reached at
            // the same time or later.
            if (r.score < from.score || (r.score == from.score && r.achieved >= from.achieved)) rows.push_back(r);
        }
        SkipSeen(from, limit, rows);
        return true;
    }
    bool Standing(const std::string &id, int gameType, Ranked &row, std::int64_t &place) override {
        if (!only_) {
            if (!inner_->Standing(id, gameType, row, place)) return false;
            // Outside only_ the place is the inner store's; only the replay id is added to the row
            // it found.
            row.replay = queue_.VerifiedReplay(row.id, gameType, row.score, row.events);
            return true;
        }
        std::vector<Ranked> all;
        if (!Verified(gameType, all)) return false;
        // place stays 0 when the player has no verified row among the candidates, and the call
        // still returns true.
        place = 0;
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i].id != id) continue;
            row = all[i];
            place = static_cast<std::int64_t>(i) + 1;
        }
        return true;
    }
    bool Around(int gameType, const Ranked &row, int count, std::vector<Ranked> &above,
                std::vector<Ranked> &below) override {
        if (!only_) {
            if (!inner_->Around(gameType, row, count, above, below)) return false;
            Mark(gameType, above);
            Mark(gameType, below);
            return true;
        }
        std::vector<Ranked> all;
        if (!Verified(gameType, all)) return false;
        above.clear();
        below.clear();
        std::size_t at = all.size();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].id == row.id) at = i;
        // A row that is not among the verified candidates gets empty neighbours.
        if (at == all.size()) return true;
        // above is filled walking upward, so its nearest row comes first: at 5 with count 2 gives
        // rows 4 then 3.
        for (std::size_t i = at; i > 0 && static_cast<int>(above.size()) < count; --i) above.push_back(all[i - 1]);
        for (std::size_t i = at + 1; i < all.size() && static_cast<int>(below.size()) < count; ++i)
            below.push_back(all[i]);
        return true;
    }

private:
    // Each row's verified replay (0 for none), asked for all rows at once.
    void Mark(int gameType, std::vector<Ranked> &rows) {
        std::vector<ReplayQueue::Game> games;
        games.reserve(rows.size());
        for (const Ranked &r : rows) games.push_back({r.id, r.score, r.events});
        const std::vector<std::int64_t> ids = queue_.VerifiedReplays(gameType, games);
        // If the answer is shorter than the rows, the rest are set to 0.
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i].replay = i < ids.size() ? ids[i] : 0;
    }
    // The verified scores among the best kCandidateRows of one type, best first.
    bool Verified(int gameType, std::vector<Ranked> &out) {
        std::vector<Ranked> rows;
        // Best first, as the inner store ranks them; a verified score below row kCandidateRows is
        // never seen.
        if (!inner_->Range(gameType, 0, kCandidateRows, rows)) return false;
        Mark(gameType, rows);
        out.clear();
        for (const Ranked &r : rows)
            if (r.replay != 0) out.push_back(r);
        return true;
    }

    std::unique_ptr<Store> inner_;
    ReplayQueue &queue_;
    bool only_;
};

}  // namespace

bool ReplayRoutes::IsUpload(const httplib::Request &req) {
    // Both route tests strip the client's extra leading slash first.
    return req.method == "POST" && Plain(req.path) == kUploadPath;
}

bool ReplayRoutes::IsDownload(const httplib::Request &req) {
    return (req.method == "GET" || req.method == "HEAD") && Plain(req.path).rfind(kPrefix, 0) == 0;
}

void ReplayRoutes::Upload(const httplib::Request &req, httplib::Response &res) {
    // The connection loop read the body by its Content-Length (a body sent
    // any other way is refused there); one sent without a length is empty
    // and fails to decode below.
    if (req.body.size() > maxBytes_) return Answer(res, 413, "Replay too large");
    const std::vector<std::uint8_t> bytes(req.body.begin(), req.body.end());
    replay::Replay r;
    const replay::ReadError error = replay::Decode(bytes, r);
    // The size is checked twice: the raw body against maxBytes_ before decoding, then Decode's own
    // limit.
    if (error == replay::ReadError::TooLarge) return Answer(res, 413, "Replay too large");
    if (error != replay::ReadError::None) return Answer(res, 400, std::string("Not a replay: ") + replay::Describe(error));
    // Milliseconds since the Unix epoch by the wall clock, stored as received_ms.
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // The player, game type, score and events stored are those the replay's own header claims;
    // verification judges them later.
    const std::int64_t id = queue_.Add(bytes, r.playerId, r.difficulty, r.score, r.events, now);
    if (id == 0) return Answer(res, 503, "Replays unavailable");
    // 202 with the id: the replay is accepted but not yet verified, and the id is what the
    // download and verdict paths take.
    Answer(res, 202, std::to_string(id));
}

void ReplayRoutes::Download(const httplib::Request &req, httplib::Response &res) {
    std::string rest = Plain(req.path).substr(std::string(kPrefix).size());
    // The text must be longer than 8 characters, so '/verdict' with nothing before it is not taken
    // as a verdict request, while '42/verdict' becomes id 42 with verdict set.
    const bool verdict = rest.size() > 8 && rest.compare(rest.size() - 8, 8, "/verdict") == 0;
    if (verdict) rest.resize(rest.size() - 8);
    std::int64_t id = 0;
    if (!ReadId(rest, id)) return Answer(res, 404, "Not found");
    if (verdict) {
        const auto record = queue_.Record(id);
        if (!record) return Answer(res, 404, "Not found");
        // Before judgement the body is the state, 'queued' or 'running'; once done, it is the
        // verdict text.
        return Answer(res, 200, record->state == "done" ? record->verdict : record->state);
    }
    std::vector<std::uint8_t> bytes;
    if (!queue_.File(id, bytes)) return Answer(res, 404, "Not found");
    res.status = 200;
    // A stored file is never rewritten by the queue, so downloads may be cached for a day.
    res.set_header("Cache-Control", "public, max-age=86400");
    res.set_header("Content-Disposition", "attachment; filename=\"plimwick-" + std::to_string(id) + ".plwr\"");
    res.set_content(std::string(bytes.begin(), bytes.end()), "application/octet-stream");
}

// onlyVerified chooses between marking rows with their replays and showing only verified rows.
std::unique_ptr<Store> WithVerifiedReplays(std::unique_ptr<Store> inner, ReplayQueue &queue, bool onlyVerified) {
    return std::make_unique<VerifiedStore>(std::move(inner), queue, onlyVerified);
}

}  // namespace scores
