// Where accepted reports go: the best score of every player in every game
// type. One interface, two stores: SQLite in a single file (the default, no
// set-up) and PostgreSQL (several server processes sharing one database).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/config.h"
#include "server/report.h"

namespace scores {

struct Ranked {
    std::string id;
    std::string name;
    std::int64_t score = 0;
    std::int64_t events = 0;
    std::int64_t achieved = 0;  // when the score was reached, ms since 1970
    std::int64_t replay = 0;  // a verified replay of exactly this score, 0 if none
};

// Where a page of a table starts without counting places: after the
// first `seen` rows that have exactly this score and time (usually all
// of them, one), i.e. at the next row in the tables' order. It names no
// player, so it can be handed to clients.
struct RankKey {
    std::int64_t score = 0;
    std::int64_t achieved = 0;
    std::int64_t seen = 0;
};

// Best first, per game type (index 0 is game type 1).
using Tables = std::array<std::vector<Ranked>, kGameTypes>;

// What one recorded report changed, for the cached tables.
struct Outcome {
    // A known player now has another name. A store that keeps the ranked
    // players in memory tells it only for those, the only names shown.
    bool nameChanged = false;
    std::array<std::int64_t, kGameTypes> raised{-1, -1, -1};  // new best per type, -1 if none
};

class Store {
public:
    virtual ~Store() = default;

    // Applies one report atomically: the player's name and report count, and
    // each game type's score where it beats the stored best. A store may put
    // reports recorded at the same time into one transaction, each in a
    // savepoint of its own so that a failing one takes nothing else with it.
    // Returns true only once the transaction holding the report has
    // committed; safe to call from many threads at once.
    virtual bool Record(const Report &report, std::int64_t nowMs, Outcome &outcome) = 0;

    // The best `limit` players of every game type: score descending, then
    // whoever reached it first, then by ID.
    virtual bool Top(int limit, Tables &tables) = 0;

    // Totals over the whole store: players and reports recorded.
    virtual bool Totals(std::int64_t &players, std::int64_t &reports) = 0;

    // The stored best of one player in one game type; false when none.
    virtual bool Best(const std::string &id, int gameType, GameBest &best) = 0;

    // Players with a best in each game type.
    virtual bool Counts(std::array<std::int64_t, kGameTypes> &players) = 0;

    // `limit` rows of one game type (1-based) from place `offset` + 1 on.
    virtual bool Range(int gameType, int offset, int limit, std::vector<Ranked> &rows) = 0;

    // `limit` rows of one game type from `from` on: an indexed seek, so
    // any page costs what the first does.
    virtual bool RangeFrom(int gameType, const RankKey &from, int limit, std::vector<Ranked> &rows) = 0;

    // One player's best in one game type and its place (1 for the first);
    // `place` 0 when the player has none there.
    virtual bool Standing(const std::string &id, int gameType, Ranked &row, std::int64_t &place) = 0;

    // Up to `count` rows ranked just before `row` (`above`, nearest first)
    // and just after it (`below`, nearest first) in one game type.
    virtual bool Around(int gameType, const Ranked &row, int count, std::vector<Ranked> &above,
                        std::vector<Ranked> &below) = 0;

    // Whether the store answers and can be written to; when not, `cause`
    // says why in words fit for the operator's log (never a report's
    // contents). Answers within about half a second, however stuck the
    // store is.
    virtual bool Healthy(std::string &cause) = 0;

    // Reads the whole store and checks that it holds together (the schema
    // version, the tables' integrity, no best without its player); what is
    // wrong goes to `problems`, one line each.
    virtual bool Check(std::string &problems) = 0;
};

// The version of the tables this server writes, kept in the store (SQLite's
// user_version, PostgreSQL's schema_version table). A store from an older
// version is brought up to this one when opened; one from a newer version
// is refused.
inline constexpr int kSchemaVersion = 1;

// How long one call to the store may take before it is given up and counted
// as failed.
struct StoreTimeouts {
    int statementMs = 2000;
};

std::unique_ptr<Store> OpenSqliteStore(const std::string &path, const std::string &synchronous, std::string &error,
                                       StoreTimeouts timeouts = {});
std::unique_ptr<Store> OpenPostgresStore(const std::string &conninfo, int connections, std::string &error,
                                         StoreTimeouts timeouts = {});
// The key that follows `rows` (a page that began at `from`, which counts
// when the whole page has its score and time).
RankKey KeyAfter(const RankKey &from, const std::vector<Ranked> &rows);

// Rows read by sql::kRangeFrom with `from.seen` more than wanted: drops
// the rows of that score and time already seen.
void SkipSeen(const RankKey &from, int limit, std::vector<Ranked> &rows);

// The store the settings name.
std::unique_ptr<Store> OpenStore(const Config &config, std::string &error);

}  // namespace scores
