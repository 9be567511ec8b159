/*
 * Carries out the deadline-bound connection. Every wait for the socket goes through Wait's poll(),
 * and any failure or timeout goes through Fail, which records the cause and closes the connection,
 * so that Ready() turns false. Open drives libpq's asynchronous connect, then runs the session
 * settings and prepares the statements with Exec and Single. Single reads every result of one sent
 * query through Next. Pipelined callers use EnterPipeline, Flush, Next and then ExitPipeline, in
 * that order.
 */
#include "server/pg_connection.h"

#include <poll.h>

#include <cerrno>

namespace scores {
namespace {

int RemainingMs(Deadline deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Whole milliseconds are truncated, so less than 1 ms left counts as expired. Otherwise one is
    // added so that poll does not wake just before the deadline: 2.7 ms left gives 2, then 3.
    return left.count() <= 0 ? 0 : static_cast<int>(left.count()) + 1;
}

std::string Trimmed(const char *message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    // libpq's messages end in a newline. An empty message becomes a fixed cause, so the log never
    // records an empty reason.
    return text.empty() ? std::string("connection lost") : text;
}

}  // namespace

void PgConnection::Close() {
    if (conn_) PQfinish(conn_);
    // Nulling the pointer makes a second Close harmless and lets Ready() report the connection as
    // closed.
    conn_ = nullptr;
}

void PgConnection::Fail(const std::string &why) {
    lastError_ = why;
    Close();
}

bool PgConnection::Wait(bool write, Deadline deadline) {
    // Only an interrupted poll, or a poll that timed out, loops again. After a timeout,
    // RemainingMs then returns 0 and the loop ends with false.
    while (conn_) {
        const int ms = RemainingMs(deadline);
        if (ms <= 0) return false;
        // POLLIN is always asked for, so a wait for writing also ends when the server has sent
        // something.
        pollfd p{PQsocket(conn_), static_cast<short>(POLLIN | (write ? POLLOUT : 0)), 0};
        if (p.fd < 0) return false;
        const int n = ::poll(&p, 1, ms);
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
    return false;
}

bool PgConnection::Open(const std::string &conninfo, int statementTimeoutMs, const Statement *statements, int count,
                        Deadline deadline, std::string &error) {
    // Any earlier connection is dropped first, so Open also serves to reopen.
    Close();
    conn_ = PQconnectStart(conninfo.c_str());
    if (!conn_ || PQstatus(conn_) == CONNECTION_BAD) {
        error = "cannot connect to PostgreSQL: " + Trimmed(conn_ ? PQerrorMessage(conn_) : "out of memory");
        Fail(error);
        return false;
    }
    // As if the last poll had asked to write, which is where libpq starts.
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK) {
        if (state == PGRES_POLLING_FAILED) {
            error = "cannot connect to PostgreSQL: " + Trimmed(PQerrorMessage(conn_));
            Fail(error);
            return false;
        }
        if (!Wait(state == PGRES_POLLING_WRITING, deadline)) {
            error = "cannot connect to PostgreSQL: no answer in time";
            Fail(error);
            return false;
        }
        state = PQconnectPoll(conn_);
    }
    // Without non-blocking mode, the sends and PQflush could block past the deadline.
    if (PQsetnonblocking(conn_, 1) != 0) {
        error = "cannot connect to PostgreSQL: " + Trimmed(PQerrorMessage(conn_));
        Fail(error);
        return false;
    }
    // The server gives up on a statement by itself too, so one stuck behind
    // a lock ends even though the connection that sent it is gone.
    const std::string limit = "SET statement_timeout = " + std::to_string(statementTimeoutMs) +
                              "; SET client_min_messages = warning" +
                              (sessionSettings_.empty() ? "" : "; " + sessionSettings_);
    if (!Exec(limit.c_str(), deadline).Command()) {
        error = "cannot set up the PostgreSQL connection: " + lastError_;
        Close();
        return false;
    }
    for (int i = 0; i < count; ++i) {
        // Single may already have closed the connection after a previous statement.
        if (!conn_ || PQsendPrepare(conn_, statements[i].name, statements[i].sql, 0, nullptr) != 1) {
            error = std::string("cannot prepare ") + statements[i].name;
            Close();
            return false;
        }
        if (!Single(deadline).Command()) {
            error = std::string("cannot prepare ") + statements[i].name + ": " + lastError_;
            Close();
            return false;
        }
    }
    return true;
}

bool PgConnection::EnterPipeline() { return conn_ && PQenterPipelineMode(conn_) == 1; }

bool PgConnection::ExitPipeline() {
    if (!conn_) return false;
    // Leaving pipeline mode is refused while results are still unread.
    if (PQexitPipelineMode(conn_) == 1) return true;
    // Results still owed: where the connection stands is unknown.
    Fail("the connection was left with results owed");
    return false;
}

bool PgConnection::Flush(Deadline deadline) {
    while (conn_) {
        const int r = PQflush(conn_);
        // PQflush returns 0 when all is sent, 1 when data remains and -1 on failure.
        if (r == 0) return true;
        if (r < 0) {
            Fail(Trimmed(PQerrorMessage(conn_)));
            return false;
        }
        if (!Wait(true, deadline)) {
            Fail("no answer in time");
            return false;
        }
        // The server may be waiting for us to read before it reads more.
        if (PQconsumeInput(conn_) != 1) {
            Fail(Trimmed(PQerrorMessage(conn_)));
            return false;
        }
    }
    return false;
}

PgResult PgConnection::Next(Deadline deadline, bool &failed) {
    failed = false;
    while (conn_) {
        // Once the connection is not busy, PQgetResult returns without waiting.
        if (!PQisBusy(conn_)) {
            PgResult r(PQgetResult(conn_));
            if (r.get() && PQstatus(conn_) == CONNECTION_BAD) {
                failed = true;
                Fail(Trimmed(PQerrorMessage(conn_)));
            } else if (r.get() && r.Status() == PGRES_FATAL_ERROR) {
                // Only the error's code: its message may quote the values
                // of the statement, which hold a player's ID and name.
                const char *code = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
                lastError_ = std::string("statement refused, SQLSTATE ") + (code ? code : "unknown");
            }
            return r;
        }
        // Queued output may still be unsent. A pending flush adds POLLOUT to the wait, so that the
        // rest of the query can go out.
        const int pending = PQflush(conn_);
        if (pending < 0 || !Wait(pending == 1, deadline)) {
            failed = true;
            Fail(pending < 0 ? Trimmed(PQerrorMessage(conn_)) : "no answer in time");
            return {};
        }
        if (PQconsumeInput(conn_) != 1) {
            failed = true;
            Fail(Trimmed(PQerrorMessage(conn_)));
            return {};
        }
    }
    // Reached only when the connection was already closed on entry.
    failed = true;
    return {};
}

PgResult PgConnection::Single(Deadline deadline) {
    if (!Flush(deadline)) return {};
    PgResult kept;
    while (true) {
        bool failed = false;
        PgResult r = Next(deadline, failed);
        if (failed) return {};
        // A null result ends the query. If nothing came before it, kept is empty, and its Status()
        // reports a fatal error.
        if (!r.get()) return kept;
        // The first error stands; otherwise the last result.
        if (!kept.get() || kept.Status() != PGRES_FATAL_ERROR) kept = std::move(r);
    }
}

PgResult PgConnection::Exec(const char *sql, Deadline deadline) {
    if (!conn_) return {};
    // A text holding several statements separated by ";" produces one result for each, which
    // Single reads to the end.
    if (PQsendQuery(conn_, sql) != 1) {
        Fail(Trimmed(PQerrorMessage(conn_)));
        return {};
    }
    return Single(deadline);
}

PgResult PgConnection::ExecPrepared(const char *name, int count, const char *const *params, Deadline deadline) {
    if (!conn_) return {};
    // The null lengths and formats send every parameter as zero-terminated text and ask for text
    // results.
    if (PQsendQueryPrepared(conn_, name, count, params, nullptr, nullptr, 0) != 1) {
        Fail(Trimmed(PQerrorMessage(conn_)));
        return {};
    }
    return Single(deadline);
}

}  // namespace scores
