#include "server/service.h"

#include <httplib.h>
#include <unistd.h>

#include <chrono>

#include "server/http_connection.h"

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
    res.set_content(std::string(text) + "\n", "text/plain; charset=utf-8");
}

}  // namespace

ScoreService::ScoreService(const Config &config, Store &store, const ReportDecoder &decoder)
    : config_(config),
      store_(store),
      decoder_(decoder),
      board_(store, config.boardSize, config.refreshMs),
      limiter_(config.reportsPerMinute, config.reportBurst),
      server_(std::make_unique<HttpServer>()) {
    const int threads = config_.threads;
    server_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    server_->set_read_timeout(config_.readTimeoutSeconds, 0);
    server_->set_write_timeout(config_.readTimeoutSeconds, 0);
    server_->set_keep_alive_max_count(1000);
    server_->set_keep_alive_timeout(5);
    server_->set_tcp_nodelay(true);
    server_->set_payload_max_length(4096);
    // Every request goes through Route, which answers it: nothing reaches
    // the library's own routing or file serving.
    server_->set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        Route(req, res);
        return httplib::Server::HandlerResponse::Handled;
    });
    server_->set_exception_handler(
        [](const httplib::Request &, httplib::Response &res, std::exception_ptr) { Fail(res, 500, "Internal error"); });
    if (config_.accessLog) {
        log_ = std::make_unique<AccessLog>(STDOUT_FILENO);
        server_->set_logger([this](const httplib::Request &req, const httplib::Response &res) {
            // Method, path (never the query, which carries the report) and status.
            log_->Line(req.remote_addr, req.method, req.path, res.status, res.body.size());
        });
    }
}

ScoreService::~ScoreService() = default;

bool ScoreService::Bind(std::string &error) {
    if (!web_.Load(config_.webRoot, error)) return false;
    if (config_.port == 0) {
        port_ = server_->bind_to_any_port(config_.listen);
        if (port_ > 0) return true;
    } else if (server_->bind_to_port(config_.listen, config_.port)) {
        port_ = config_.port;
        return true;
    }
    error = "cannot listen on " + config_.listen + ":" + std::to_string(config_.port);
    return false;
}

void ScoreService::Run() { server_->listen_after_bind(); }

void ScoreService::Stop() { server_->stop(); }

void ScoreService::Route(const httplib::Request &req, httplib::Response &res) {
    const std::string &path = req.path;
    const bool get = req.method == "GET" || req.method == "HEAD";
    if (path == "/Scores.php" || path == "//Scores.php") {
        if (req.method != "GET") {
            res.set_header("Allow", "GET");
            return Fail(res, 405, "Method not allowed");
        }
        AllowOrigin(config_.corsOrigins, req, res);
        return Report(req, res);
    }
    if (WebRoot::Claims(path)) return web_.Serve(req, res);
    if (path == "/" || path == "/index.html") {
        if (!get) return Fail(res, 405, "Method not allowed");
        auto snapshot = board_.Current();
        if (!snapshot) return Fail(res, 503, "Scores unavailable");
        res.set_header("Cache-Control", "no-cache");
        res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_content(snapshot->page, "text/html; charset=utf-8");
        return;
    }
    if (path == "/healthz") {
        if (!get) return Fail(res, 405, "Method not allowed");
        if (!store_.Healthy()) return Fail(res, 503, "unavailable");
        res.set_content("ok\n", "text/plain; charset=utf-8");
        return;
    }
    Fail(res, 404, "Not found");
}

void ScoreService::Report(const httplib::Request &req, httplib::Response &res) {
    if (!limiter_.Allow(req.remote_addr)) {
        res.set_header("Retry-After", "60");
        return Fail(res, 429, "Too many reports");
    }
    // The raw target: the payload may hold "=" and other characters that a
    // general query parser would split or change.
    const size_t mark = req.target.find('?');
    if (mark == std::string::npos) return Fail(res, 400, "Bad report");
    scores::Report report;
    const ReportError error = decoder_.Decode(std::string_view(req.target).substr(mark + 1), report);
    if (error != ReportError::None) {
        return Fail(res, ErrorStatus(error), error == ReportError::Implausible ? "Report not accepted" : "Bad report");
    }
    Outcome outcome;
    if (!store_.Record(report, NowMs(), outcome)) return Fail(res, 503, "Scores unavailable");
    auto snapshot = board_.Current(board_.Committed(outcome));
    // The report is stored; only the table could not be read back.
    if (!snapshot) return Fail(res, 503, "Scores unavailable");
    res.set_header("Cache-Control", "no-store");
    res.set_content(snapshot->reply, "text/plain; charset=utf-8");
}

}  // namespace scores
