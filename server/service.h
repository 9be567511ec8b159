// The HTTP side of the score server: the report path the game calls, the
// leaderboard page, a health check, the per-address limit and the request
// log. Connections are held by one event loop; the routes run on a pool of
// worker threads (server/http_connection.h).
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "server/access_log.h"
#include "server/api_routes.h"
#include "server/metrics.h"
#include "server/networks.h"
#include "server/config.h"
#include "server/board_cache.h"
#include "server/rate_limit.h"
#include "server/replay_routes.h"
#include "server/report.h"
#include "server/store.h"
#include "server/web_root.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace scores {

class HttpServer;
struct ConnectionSettings;

class ScoreService {
public:
    ScoreService(const Config &config, Store &store, const ReportDecoder &decoder);
    ~ScoreService();
    ScoreService(const ScoreService &) = delete;
    ScoreService &operator=(const ScoreService &) = delete;

    // Binds the configured address; with port 0 a free port is picked.
    bool Bind(std::string &error);
    // Serves the replay paths too (before Bind).
    void AddReplays(ReplayRoutes &replays);
    int Port() const { return port_; }
    // Serves until Stop (from another thread or a signal watcher).
    void Run();
    void Stop();

private:
    static ConnectionSettings Connections(const Config &config);
    void Route(const httplib::Request &req, httplib::Response &res);
    scores::Route Dispatch(const httplib::Request &req, httplib::Response &res);
    void Report(const httplib::Request &req, httplib::Response &res);
    void Page(const httplib::Request &req, httplib::Response &res);
    void Health(httplib::Response &res);
    void MetricsPage(const httplib::Request &req, httplib::Response &res);
    // The player's address: the connection's, or the one a trusted proxy
    // passes on.
    std::string ClientOf(const httplib::Request &req) const;

    Config config_;
    Store &store_;
    const ReportDecoder &decoder_;
    Leaderboard board_;
    ApiRoutes api_;
    RateLimiter limiter_;
    NetworkList metricsAllow_, trustedProxies_;
    std::atomic<bool> storeUp_{true};  // the last health check's answer, for the metrics
    WebRoot web_;  // the browser build at /play/, when there is one
    std::unique_ptr<AccessLog> log_;  // null when the log is off
    std::unique_ptr<HttpServer> server_;
    ReplayRoutes *replays_ = nullptr;
    int port_ = 0;
};

}  // namespace scores
