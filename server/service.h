// The HTTP side of the score server: the report path the game calls, the
// leaderboard page, a health check, the per-address limit and the request
// log. Runs cpp-httplib's server on a pool of threads.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "server/access_log.h"
#include "server/config.h"
#include "server/board_cache.h"
#include "server/rate_limit.h"
#include "server/report.h"
#include "server/store.h"
#include "server/web_root.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace scores {

class ScoreService {
public:
    ScoreService(const Config &config, Store &store, const ReportDecoder &decoder);
    ~ScoreService();
    ScoreService(const ScoreService &) = delete;
    ScoreService &operator=(const ScoreService &) = delete;

    // Binds the configured address; with port 0 a free port is picked.
    bool Bind(std::string &error);
    int Port() const { return port_; }
    // Serves until Stop (from another thread or a signal watcher).
    void Run();
    void Stop();

private:
    void Route(const httplib::Request &req, httplib::Response &res);
    void Report(const httplib::Request &req, httplib::Response &res);

    Config config_;
    Store &store_;
    const ReportDecoder &decoder_;
    Leaderboard board_;
    RateLimiter limiter_;
    WebRoot web_;  // the browser build at /play/, when there is one
    std::unique_ptr<AccessLog> log_;  // null when the log is off
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
};

}  // namespace scores
