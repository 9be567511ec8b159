// The shared store: PostgreSQL, so that several server processes (on one
// machine or several) can serve the same tables. Each process keeps a small
// pool of connections with its statements prepared on each; every report is
// one transaction on one connection, its statements sent together.
#include <libpq-fe.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "server/sql.h"
#include "server/store.h"

namespace scores {
namespace {

// The advisory lock that serialises schema set-up between server processes
// sharing one database: any fixed number no other user of the database takes
// (this one is the game number, 513, twice).
constexpr long long kSchemaLock = 513513;

struct Prepared {
    const char *name;
    const char *sql;
};

const Prepared kStatements[] = {
    {"old_name", sql::kOldName}, {"player", sql::kPlayer}, {"best", sql::kBest},
    {"top", sql::kTop},          {"totals", sql::kTotals}, {"lookup", sql::kLookup},
};

// One result, cleared whatever way the scope is left.
class Result {
public:
    explicit Result(PGresult *r) : r_(r) {}
    ~Result() { PQclear(r_); }
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;
    PGresult *get() const { return r_; }
    bool Command() const { return r_ && PQresultStatus(r_) == PGRES_COMMAND_OK; }
    bool Rows() const { return r_ && PQresultStatus(r_) == PGRES_TUPLES_OK; }

private:
    PGresult *r_;
};

std::int64_t Int(PGresult *r, int row, int column) { return std::strtoll(PQgetvalue(r, row, column), nullptr, 10); }

class PostgresStore final : public Store {
public:
    ~PostgresStore() override {
        for (PGconn *c : all_) PQfinish(c);
    }

    bool Open(const std::string &conninfo, int connections, std::string &error) {
        conninfo_ = conninfo;
        for (int i = 0; i < connections; ++i) {
            PGconn *c = Connect(error);
            if (!c) return false;
            all_.push_back(c);
            idle_.push_back(c);
        }
        // Several processes may start together: an advisory lock keeps their
        // schema set-up from racing.
        PGconn *c = all_.front();
        Result lock(PQexec(c, ("SELECT pg_advisory_lock(" + std::to_string(kSchemaLock) + ")").c_str()));
        Result schema(PQexec(c, sql::Schema("", true).c_str()));
        const bool ok = schema.Command();
        if (!ok) error = std::string("cannot set up the PostgreSQL store: ") + PQerrorMessage(c);
        Result unlock(PQexec(c, ("SELECT pg_advisory_unlock(" + std::to_string(kSchemaLock) + ")").c_str()));
        if (!ok) return false;
        for (PGconn *each : all_) {
            if (!PrepareAll(each, error)) return false;
        }
        return true;
    }

    bool Record(const Report &report, std::int64_t nowMs, Outcome &outcome) override {
        Lease lease(*this);
        if (!lease) return false;
        outcome = Outcome{};
        if (!RecordPipelined(lease.get(), report, nowMs, outcome)) return lease.Broken();
        return true;
    }

    bool Top(int limit, Tables &tables) override {
        Lease lease(*this);
        if (!lease) return false;
        Tables out;
        const std::string limitText = std::to_string(limit);
        for (int t = 0; t < kGameTypes; ++t) {
            const std::string type = std::to_string(t + 1);
            const char *params[] = {type.c_str(), limitText.c_str()};
            Result r(PQexecPrepared(lease.get(), "top", 2, params, nullptr, nullptr, 0));
            if (!r.Rows()) return lease.Broken();
            for (int i = 0; i < PQntuples(r.get()); ++i) {
                out[static_cast<size_t>(t)].push_back(Ranked{PQgetvalue(r.get(), i, 0), PQgetvalue(r.get(), i, 1),
                                                             Int(r.get(), i, 2), Int(r.get(), i, 3)});
            }
        }
        tables = std::move(out);
        return true;
    }

    bool Totals(std::int64_t &players, std::int64_t &reports) override {
        Lease lease(*this);
        if (!lease) return false;
        Result r(PQexecPrepared(lease.get(), "totals", 0, nullptr, nullptr, nullptr, 0));
        if (!r.Rows() || PQntuples(r.get()) != 1) return lease.Broken();
        players = Int(r.get(), 0, 0);
        reports = Int(r.get(), 0, 1);
        return true;
    }

    bool Best(const std::string &id, int gameType, GameBest &best) override {
        Lease lease(*this);
        if (!lease) return false;
        const std::string type = std::to_string(gameType);
        const char *params[] = {id.c_str(), type.c_str()};
        Result r(PQexecPrepared(lease.get(), "lookup", 2, params, nullptr, nullptr, 0));
        if (!r.Rows()) return lease.Broken();
        if (PQntuples(r.get()) != 1) return false;
        best = GameBest{Int(r.get(), 0, 0), Int(r.get(), 0, 1)};
        return true;
    }

    bool Healthy() override {
        Lease lease(*this);
        if (!lease) return false;
        return Result(PQexec(lease.get(), "SELECT 1")).Rows() || lease.Broken();
    }

private:
    // A connection borrowed from the pool for one call. A connection found
    // broken is reset before it is handed out again.
    class Lease {
    public:
        explicit Lease(PostgresStore &store) : store_(store) {
            std::unique_lock<std::mutex> lock(store_.mutex_);
            store_.available_.wait(lock, [&] { return !store_.idle_.empty(); });
            conn_ = store_.idle_.back();
            store_.idle_.pop_back();
            lock.unlock();
            if (PQstatus(conn_) != CONNECTION_OK) {
                PQreset(conn_);
                std::string ignored;
                if (PQstatus(conn_) != CONNECTION_OK || !PrepareAll(conn_, ignored)) ok_ = false;
            }
        }
        ~Lease() {
            std::lock_guard<std::mutex> lock(store_.mutex_);
            store_.idle_.push_back(conn_);
            store_.available_.notify_one();
        }
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        explicit operator bool() const { return ok_; }
        PGconn *get() const { return conn_; }
        // Marks the call failed; a connection in a bad state is reset on its
        // next lease. Returns false for the caller to pass on.
        bool Broken() {
            if (PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_IDLE)
                Result(PQexec(conn_, "ROLLBACK"));
            return false;
        }

    private:
        PostgresStore &store_;
        PGconn *conn_ = nullptr;
        bool ok_ = true;
    };

    PGconn *Connect(std::string &error) {
        PGconn *c = PQconnectdb(conninfo_.c_str());
        if (PQstatus(c) != CONNECTION_OK) {
            // libpq's message names the server, never the password.
            error = std::string("cannot connect to PostgreSQL: ") + PQerrorMessage(c);
            PQfinish(c);
            return nullptr;
        }
        return c;
    }

    static bool PrepareAll(PGconn *c, std::string &error) {
        for (const Prepared &p : kStatements) {
            Result r(PQprepare(c, p.name, p.sql, 0, nullptr));
            if (!r.Command()) {
                error = std::string("cannot prepare ") + p.name + ": " + PQerrorMessage(c);
                return false;
            }
        }
        return true;
    }

    // The report's statements go out together and run as one implicit
    // transaction, which the sync point that ends them commits: one round
    // trip to the server instead of one per statement. A statement that
    // fails rolls back those before it and the rest are skipped, so a
    // report is stored whole or not at all; the sync point's answer comes
    // only after the commit is durable.
    static bool RecordPipelined(PGconn *c, const Report &report, std::int64_t nowMs, Outcome &outcome) {
        if (PQenterPipelineMode(c) != 1) return false;
        const std::string now = std::to_string(nowMs);
        const char *nameParams[] = {report.id.c_str()};
        const char *playerParams[] = {report.id.c_str(), report.name.c_str(), now.c_str()};
        bool sent = PQsendQueryPrepared(c, "old_name", 1, nameParams, nullptr, nullptr, 0) == 1 &&
                    PQsendQueryPrepared(c, "player", 3, playerParams, nullptr, nullptr, 0) == 1;
        std::vector<int> types;  // the game type of each "best" sent, in order
        for (int t = 0; t < kGameTypes && sent; ++t) {
            const GameBest &b = report.best[static_cast<size_t>(t)];
            if (b.score <= 0) continue;  // nothing played in this type yet
            const std::string type = std::to_string(t + 1), score = std::to_string(b.score),
                              events = std::to_string(b.events);
            const char *params[] = {report.id.c_str(), type.c_str(), score.c_str(), events.c_str(), now.c_str()};
            sent = PQsendQueryPrepared(c, "best", 5, params, nullptr, nullptr, 0) == 1;
            types.push_back(t);
        }
        sent = sent && PQpipelineSync(c) == 1;

        // Each statement's result (then a null that ends it), then the sync
        // point's. Nothing counts as stored unless all of them succeeded.
        bool ok = sent, synced = false;
        size_t index = 0;  // 0 old_name, 1 player, 2... best
        while (sent && !synced) {
            Result r(PQgetResult(c));
            if (!r.get()) {
                if (PQstatus(c) != CONNECTION_OK) break;
                continue;
            }
            const ExecStatusType status = PQresultStatus(r.get());
            if (status == PGRES_PIPELINE_SYNC) {
                synced = true;
            } else if (index == 0) {
                ok = ok && status == PGRES_TUPLES_OK;
                if (ok && PQntuples(r.get()) == 1) outcome.nameChanged = report.name != PQgetvalue(r.get(), 0, 0);
                ++index;
            } else {
                ok = ok && status == PGRES_COMMAND_OK;
                if (ok && index >= 2 && std::atoi(PQcmdTuples(r.get())) > 0) {
                    const int t = types[index - 2];
                    outcome.raised[static_cast<size_t>(t)] = report.best[static_cast<size_t>(t)].score;
                }
                ++index;
            }
        }
        ok = ok && synced && index == 2 + types.size();
        if (PQexitPipelineMode(c) != 1) {
            // Results still owed: the connection's state is unknown, so it
            // starts over.
            PQreset(c);
            std::string ignored;
            if (PQstatus(c) == CONNECTION_OK) PrepareAll(c, ignored);
            return false;
        }
        return ok;
    }

    std::string conninfo_;
    std::vector<PGconn *> all_, idle_;
    std::mutex mutex_;
    std::condition_variable available_;
};

}  // namespace

std::unique_ptr<Store> OpenPostgresStore(const std::string &conninfo, int connections, std::string &error) {
    auto store = std::make_unique<PostgresStore>();
    if (!store->Open(conninfo, connections, error)) return nullptr;
    return store;
}

}  // namespace scores
