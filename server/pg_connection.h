// One PostgreSQL connection whose every call ends by a deadline. libpq's
// ordinary calls wait for the server as long as it takes, so a database that
// stops answering (frozen, or a network that drops packets) would hold every
// thread that asked it something. Here the socket is non-blocking and each
// wait is a poll() bounded by the caller's deadline; a call that runs out of
// time leaves the connection in an unknown state, so it is closed, and the
// pool opens a new one later.
#pragma once

#include <libpq-fe.h>

#include <chrono>
#include <string>

namespace scores {

using Deadline = std::chrono::steady_clock::time_point;

// One result, cleared whatever way the scope is left.
class PgResult {
public:
    PgResult() = default;
    explicit PgResult(PGresult *r) : r_(r) {}
    ~PgResult() { PQclear(r_); }
    PgResult(PgResult &&other) noexcept : r_(other.r_) { other.r_ = nullptr; }
    PgResult &operator=(PgResult &&other) noexcept {
        if (this != &other) {
            PQclear(r_);
            r_ = other.r_;
            other.r_ = nullptr;
        }
        return *this;
    }
    PgResult(const PgResult &) = delete;
    PgResult &operator=(const PgResult &) = delete;
    PGresult *get() const { return r_; }
    ExecStatusType Status() const { return r_ ? PQresultStatus(r_) : PGRES_FATAL_ERROR; }
    bool Command() const { return Status() == PGRES_COMMAND_OK; }
    bool Rows() const { return Status() == PGRES_TUPLES_OK; }

private:
    PGresult *r_ = nullptr;
};

class PgConnection {
public:
    PgConnection() = default;
    ~PgConnection() { Close(); }
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    // Connects, sets the server-side statement time limit and prepares the
    // given statements, all before `deadline`. The error names the server,
    // never the password.
    struct Statement {
        const char *name;
        const char *sql;
    };
    bool Open(const std::string &conninfo, int statementTimeoutMs, const Statement *statements, int count,
              Deadline deadline, std::string &error);
    // Settings ("SET name = value", separated by ";") run on every opening
    // of this connection from now on, before its statements are prepared.
    void SetSessionSettings(std::string settings) { sessionSettings_ = std::move(settings); }
    void Close();
    bool Ready() const { return conn_ != nullptr; }
    PGconn *get() const { return conn_; }

    // Pipeline mode: queries are queued, sent by Flush and their results read
    // back one by one with Next (a null result ends each query's results).
    bool EnterPipeline();
    bool ExitPipeline();
    // Sends everything queued; false when the deadline passed first or the
    // connection failed (then closed).
    bool Flush(Deadline deadline);
    // The next result, waiting for it until the deadline. `failed` is set
    // (and the connection closed) when the deadline passed or the
    // connection broke; a null result with `failed` unset is the end of one
    // query's results.
    PgResult Next(Deadline deadline, bool &failed);

    // One statement outside any pipeline, with its result (all of them
    // read); a failed status when it ran out of time.
    PgResult Exec(const char *sql, Deadline deadline);
    PgResult ExecPrepared(const char *name, int count, const char *const *params, Deadline deadline);

    // What went wrong last, for the operator's log (libpq's message, which
    // names the server and never the password), or "timed out".
    const std::string &LastError() const { return lastError_; }

private:
    // Waits until the socket is readable (and writable, when asked) or the
    // deadline passes.
    bool Wait(bool write, Deadline deadline);
    void Fail(const std::string &why);
    PgResult Single(Deadline deadline);

    PGconn *conn_ = nullptr;
    std::string lastError_;
    std::string sessionSettings_;
};

}  // namespace scores
