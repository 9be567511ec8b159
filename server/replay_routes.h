// The replay paths of the score server: POST /replays takes a replay file
// (202 with its id, 413 past the size limit, 400 for anything that is not a
// replay), GET /replays/ID gives the file back, GET /replays/ID/verdict where
// its verification stands. Handlers in cpp-httplib's (request, response)
// form.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "server/replay_queue.h"
#include "server/store.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace scores {

class ReplayRoutes {
public:
    ReplayRoutes(ReplayQueue &queue, std::size_t maxBytes) : queue_(queue), maxBytes_(maxBytes) {}

    // Where the game uploads: POST of /replays (or //replays, as the game
    // writes it).
    static constexpr std::string_view kUploadPath = "/replays";
    static bool IsUpload(const httplib::Request &req);
    // GET or HEAD of a path under /replays/.
    static bool IsDownload(const httplib::Request &req);

    void Upload(const httplib::Request &req, httplib::Response &res);
    void Download(const httplib::Request &req, httplib::Response &res);

    std::size_t MaxBytes() const { return maxBytes_; }

private:
    ReplayQueue &queue_;
    std::size_t maxBytes_;
};

// A store whose tables mark every score a verified replay proves with that
// replay, and with onlyVerified list no other (ranking = verified);
// everything else passes through.
std::unique_ptr<Store> WithVerifiedReplays(std::unique_ptr<Store> inner, ReplayQueue &queue, bool onlyVerified);

}  // namespace scores
