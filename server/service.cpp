#include "server/service.h"

#include <httplib.h>
#include <unistd.h>

#include <chrono>

#include "server/board_render.h"
#include "server/http_connection.h"
#include "server/problem_log.h"

namespace scores {
namespace {

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Answers with a short text that can never be taken for a table: the game
// reads a reply only when it starts with "OnlineScores".
void Fail(httplib::Response &res, int status, const char *text) {
    res.status = status;
    // A client may come back once the store is back; most are within a
    // few seconds (a restart, a failover).
    if (status == 503) res.set_header("Retry-After", "5");
    res.set_content(std::string(text) + "\n", "text/plain; charset=utf-8");
}

}  // namespace

ConnectionSettings ScoreService::Connections(const Config &config) {
    ConnectionSettings s;
    s.request.maxHead = static_cast<std::size_t>(config.maxHeadBytes);
    s.request.maxLine = static_cast<std::size_t>(config.maxLineBytes);
    s.request.maxHeaders = static_cast<std::size_t>(config.maxHeaders);
    s.request.maxBody = static_cast<std::size_t>(config.maxBodyBytes);
    // Replay uploads are the one request with a larger body; the reader lets
    // only them past the general limit, up to their own.
    s.request.uploadPath = ReplayRoutes::kUploadPath;
    s.request.maxUploadBody = static_cast<std::size_t>(config.replayMaxBytes);
    s.headTimeoutMs = config.headTimeoutSeconds * 1000;
    s.bodyTimeoutMs = config.bodyTimeoutSeconds * 1000;
    s.keepAliveTimeoutMs = config.keepAliveTimeoutSeconds * 1000;
    s.writeTimeoutMs = config.writeTimeoutSeconds * 1000;
    s.keepAliveRequests = static_cast<std::size_t>(config.keepAliveRequests);
    s.maxConnections = static_cast<std::size_t>(config.maxConnections);
    s.connectionsPerAddress = static_cast<std::size_t>(config.connectionsPerAddress);
    s.workers = config.threads;
    return s;
}

ScoreService::ScoreService(const Config &config, Store &store, const ReportDecoder &decoder)
    : config_(config),
      store_(store),
      decoder_(decoder),
      board_(store, config.boardSize, config.refreshMs),
      api_(store, board_, config.boardSize, config.refreshMs),
      limiter_(config.reportsPerMinute, config.reportBurst),
      metricsAllow_(config.metricsAllow),
      trustedProxies_(config.trustedProxies),
      server_(std::make_unique<HttpServer>(Connections(config))) {
    // Every request goes through Route, which answers it: nothing reaches
    // the library's own routing or file serving.
    server_->set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        Route(req, res);
        return httplib::Server::HandlerResponse::Handled;
    });
    server_->set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
        LogProblem("500", "a request handler failed with an exception");
        Fail(res, 500, "Internal error");
    });
    if (config_.accessLog) {
        log_ = std::make_unique<AccessLog>(STDOUT_FILENO);
        server_->set_logger([this](const httplib::Request &req, const httplib::Response &res) {
            // Method, path (never the query, which carries the report) and status.
            log_->Line(ClientOf(req), req.method, req.path, res.status, res.body.size());
        });
    }
    // Requests the connection loop refuses before they reach a route, and
    // clients that leave mid-request: counted like any other reply, and logged.
    server_->SetRefusalLogger([this](std::string_view address, std::string_view method, std::string_view path,
                                     int status, std::size_t bytes) {
        ServerMetrics().Request(scores::Route::Other, status, std::chrono::nanoseconds(0));
        if (log_) log_->Line(address, method, path, status, bytes);
    });
}

ScoreService::~ScoreService() = default;

void ScoreService::AddReplays(ReplayRoutes &replays) {
    replays_ = &replays;
}

bool ScoreService::Bind(std::string &error) {
    if (!web_.Load(config_.webRoot, error)) return false;
    port_ = server_->Bind(config_.listen, config_.port, error);
    return port_ > 0;
}

void ScoreService::Run() { server_->Run(); }

void ScoreService::Stop() { server_->Stop(); }

std::string ScoreService::ClientOf(const httplib::Request &req) const {
    if (trustedProxies_.Empty()) return req.remote_addr;
    std::string forwarded;
    const size_t count = req.get_header_value_count("X-Forwarded-For");
    for (size_t i = 0; i < count; ++i) {
        if (i) forwarded += ',';
        forwarded += req.get_header_value("X-Forwarded-For", i);
    }
    return ClientAddress(req.remote_addr, forwarded, trustedProxies_);
}

void ScoreService::Route(const httplib::Request &req, httplib::Response &res) {
    const auto started = std::chrono::steady_clock::now();
    const scores::Route route = Dispatch(req, res);
    // A handler that set no status answers 200 (the library's default).
    ServerMetrics().Request(route, res.status < 0 ? 200 : res.status, std::chrono::steady_clock::now() - started);
}

scores::Route ScoreService::Dispatch(const httplib::Request &req, httplib::Response &res) {
    const std::string &path = req.path;
    const bool get = req.method == "GET" || req.method == "HEAD";
    if (path == "/Scores.php" || path == "//Scores.php") {
        if (req.method != "GET") {
            res.set_header("Allow", "GET");
            Fail(res, 405, "Method not allowed");
        } else {
            AllowOrigin(config_.corsOrigins, req, res);
            Report(req, res);
        }
        return scores::Route::Report;
    }
    if (WebRoot::Claims(path)) {
        web_.Serve(req, res);
        return scores::Route::Play;
    }
    if (replays_ && ReplayRoutes::IsUpload(req)) {
        replays_->Upload(req, res);
        return scores::Route::Replays;
    }
    if (replays_ && ReplayRoutes::IsDownload(req)) {
        // A page hosted elsewhere (cors_origins) watches replays from here.
        AllowOrigin(config_.corsOrigins, req, res);
        replays_->Download(req, res);
        return scores::Route::Replays;
    }
    // The rest only read.
    struct Reader {
        const char *path;
        scores::Route route;
    };
    static const Reader kReaders[] = {
        {"/", scores::Route::Page},
        {"/index.html", scores::Route::Page},
        {"/healthz", scores::Route::Health},
        {"/api/leaderboard", scores::Route::ApiLeaderboard},
        {"/api/player", scores::Route::ApiPlayer},
        {"/metrics", scores::Route::Metrics},
    };
    for (const Reader &r : kReaders) {
        if (path != r.path) continue;
        if (!get) {
            res.set_header("Allow", "GET, HEAD");
            Fail(res, 405, "Method not allowed");
            return r.route;
        }
        switch (r.route) {
            case scores::Route::Page: Page(req, res); break;
            case scores::Route::Health: Health(res); break;
            case scores::Route::ApiLeaderboard: api_.Leaderboard(req, res); break;
            case scores::Route::ApiPlayer: api_.Player(req, res); break;
            case scores::Route::Metrics: MetricsPage(req, res); break;
            default: break;
        }
        return r.route;
    }
    Fail(res, 404, "Not found");
    return scores::Route::Other;
}

void ScoreService::Page(const httplib::Request &req, httplib::Response &res) {
    auto snapshot = board_.Latest();
    if (!snapshot) {
        LogProblem("503 on the page", "the tables were never read from the store");
        return Fail(res, 503, "Scores unavailable");
    }
    res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    // While the store cannot be read the last good tables are shown, with
    // how old they are.
    // The copy is old when reading it again failed, or has been under way
    // for over a second (a store that does not answer).
    const auto age = std::chrono::steady_clock::now() - snapshot->built;
    const auto refresh = std::chrono::milliseconds(config_.refreshMs);
    if ((board_.Failing() && age >= refresh) || age >= refresh + std::chrono::seconds(1)) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(age).count();
        const std::string page =
            PageWithNotice(snapshot->page, "These scores are from " + std::to_string(seconds) +
                                               " s ago (" + IsoTime(snapshot->builtMs) +
                                               "): the score store is not answering right now.");
        return SendTagged(req, res, page, EntityTag(page), "text/html; charset=utf-8");
    }
    SendTagged(req, res, snapshot->page, snapshot->pageTag, "text/html; charset=utf-8");
}

void ScoreService::Health(httplib::Response &res) {
    std::string cause;
    const bool up = store_.Healthy(cause);
    storeUp_.store(up, std::memory_order_relaxed);
    res.set_header("Cache-Control", "no-store");
    if (!up) {
        LogProblem("health check", cause);
        return Fail(res, 503, ("unavailable: " + cause).c_str());
    }
    res.set_content("ok\n", "text/plain; charset=utf-8");
}

void ScoreService::MetricsPage(const httplib::Request &req, httplib::Response &res) {
    // The proxy's address counts here, never a forwarded one: the metrics
    // are for the machine's own tools.
    if (!metricsAllow_.Contains(req.remote_addr)) return Fail(res, 403, "Forbidden");
    const auto snapshot = board_.Last();
    const double age =
        snapshot ? std::chrono::duration<double>(std::chrono::steady_clock::now() - snapshot->built).count() : -1.0;
    res.set_header("Cache-Control", "no-store");
    res.set_content(ServerMetrics().Text(age, storeUp_.load(std::memory_order_relaxed)),
                    "text/plain; version=0.0.4; charset=utf-8");
}

void ScoreService::Report(const httplib::Request &req, httplib::Response &res) {
    if (!limiter_.Allow(ClientOf(req))) {
        ServerMetrics().Report(ReportOutcome::RateLimited);
        res.set_header("Retry-After", "60");
        return Fail(res, 429, "Too many reports");
    }
    // The raw target: the payload may hold "=" and other characters that a
    // general query parser would split or change.
    const size_t mark = req.target.find('?');
    if (mark == std::string::npos) {
        ServerMetrics().Report(ReportOutcome::Malformed);
        return Fail(res, 400, "Bad report");
    }
    scores::Report report;
    const ReportError error = decoder_.Decode(std::string_view(req.target).substr(mark + 1), report);
    if (error != ReportError::None) {
        const bool implausible = error == ReportError::Implausible;
        ServerMetrics().Report(implausible ? ReportOutcome::Implausible : ReportOutcome::Malformed);
        return Fail(res, ErrorStatus(error), implausible ? "Report not accepted" : "Bad report");
    }
    Outcome outcome;
    if (!store_.Record(report, NowMs(), outcome)) {
        ServerMetrics().Report(ReportOutcome::StoreFailed);
        LogProblem("503 on a report", "the store did not record it (its own error is logged apart)");
        return Fail(res, 503, "Scores unavailable");
    }
    ServerMetrics().Report(ReportOutcome::Stored);
    // With the store failing right after the commit the last good tables
    // come back: the report is stored either way.
    auto snapshot = board_.Current(board_.Committed(outcome));
    if (!snapshot) {
        LogProblem("503 on a report", "stored, but the tables were never read from the store");
        return Fail(res, 503, "Scores unavailable");
    }
    res.set_header("Cache-Control", "no-store");
    res.set_content(snapshot->reply, "text/plain; charset=utf-8");
}

}  // namespace scores
