// The JSON API beside the page: GET /api/leaderboard (one page of one
// difficulty's table) and GET /api/player (one player's bests, places and
// the players around them). Replies carry an entity tag; a request naming
// it in If-None-Match gets 304 and no body. Player IDs are never in a reply
// except the one asked about.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "server/board_cache.h"
#include "server/store.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace scores {

class ApiRoutes {
public:
    static constexpr int kMaxLimit = 100;
    static constexpr int kMaxOffset = 1'000'000;
    static constexpr int kAround = 5;  // players shown above and below

    ApiRoutes(Store &store, Leaderboard &board, int boardRows, int refreshMs);

    void Leaderboard(const httplib::Request &req, httplib::Response &res);
    void Player(const httplib::Request &req, httplib::Response &res);

private:
    bool Totals(std::array<std::int64_t, kGameTypes> &totals);

    Store &store_;
    scores::Leaderboard &board_;
    const int boardRows_;
    const std::chrono::milliseconds refresh_;
    std::mutex mutex_;
    std::array<std::int64_t, kGameTypes> totals_{};
    std::chrono::steady_clock::time_point totalsRead_{};
    bool haveTotals_ = false;
};

// Sends `body` with its entity tag, or 304 when the request already holds it.
void SendTagged(const httplib::Request &req, httplib::Response &res, const std::string &body, const std::string &tag,
                const char *type);

}  // namespace scores
