// The SQL both stores run, written once. Parameters are numbered $1, $2 ...
// in order of first use, which PostgreSQL reads as positions and SQLite as
// names numbered the same way, so one text serves both.
#pragma once

#include <string>

namespace scores::sql {

// The two tables, and the index that ranks the best scores when `rankIndex`
// (PostgreSQL, for the pages of the tables and the players' places; SQLite
// keeps that ranking in memory instead, ranking.h). `tableOptions` follows
// each table's closing parenthesis (SQLite stores them without rowids).
inline std::string Schema(const std::string &tableOptions, bool rankIndex) {
    return "CREATE TABLE IF NOT EXISTS players (id TEXT PRIMARY KEY, name TEXT NOT NULL, reports BIGINT NOT NULL, "
           "first_seen BIGINT NOT NULL, last_seen BIGINT NOT NULL)" +
           tableOptions +
           ";\n"
           "CREATE TABLE IF NOT EXISTS best (player_id TEXT NOT NULL, game_type INTEGER NOT NULL, "
           "score BIGINT NOT NULL, events BIGINT NOT NULL, achieved BIGINT NOT NULL, "
           "PRIMARY KEY (player_id, game_type))" +
           tableOptions + ";\n" +
           (rankIndex ? "CREATE INDEX IF NOT EXISTS best_rank ON best (game_type, score DESC, achieved, player_id);\n"
                      : "");
}

// $1 player ID.
inline constexpr const char *kOldName = "SELECT name FROM players WHERE id = $1";
// $1 player ID, $2 name, $3 time in ms.
inline constexpr const char *kPlayer =
    "INSERT INTO players (id, name, reports, first_seen, last_seen) VALUES ($1, $2, 1, $3, $3) "
    "ON CONFLICT (id) DO UPDATE SET name = excluded.name, reports = players.reports + 1, "
    "last_seen = excluded.last_seen";
// $1 player ID, $2 game type, $3 score, $4 events, $5 time in ms. Changes a
// row only when the score beats the stored one.
inline constexpr const char *kBest =
    "INSERT INTO best (player_id, game_type, score, events, achieved) VALUES ($1, $2, $3, $4, $5) "
    "ON CONFLICT (player_id, game_type) DO UPDATE SET score = excluded.score, events = excluded.events, "
    "achieved = excluded.achieved WHERE excluded.score > best.score";
// $1 game type, $2 rows: the players, best first, with the time each score
// was reached (the order's tie-break, which a store keeping the tables in
// memory needs too).
// The best rows are picked before their names are looked up, so a store
// without a ranking index looks up `$2` names, not one per player.
inline constexpr const char *kTop =
    "SELECT b.player_id, p.name, b.score, b.events, b.achieved FROM (SELECT * FROM best WHERE game_type = $1 "
    "ORDER BY score DESC, achieved, player_id LIMIT $2) b JOIN players p ON p.id = b.player_id "
    "ORDER BY b.score DESC, b.achieved, b.player_id";
inline constexpr const char *kTotals = "SELECT COUNT(*), COALESCE(SUM(reports), 0) FROM players";
// Players with a best, per game type.
inline constexpr const char *kCounts = "SELECT game_type, COUNT(*) FROM best GROUP BY game_type";
// $1 game type, $2 rows, $3 rows skipped: one page of a table.
inline constexpr const char *kRange =
    "SELECT b.player_id, p.name, b.score, b.events, b.achieved FROM (SELECT * FROM best WHERE game_type = $1 "
    "ORDER BY score DESC, achieved, player_id LIMIT $2 OFFSET $3) b JOIN players p ON p.id = b.player_id "
    "ORDER BY b.score DESC, b.achieved, b.player_id";
// $1 game type, $2 score, $3 time reached, $4 rows: the rows from that
// score and time on, in the tables' order (the ones with exactly that
// score and time included, for the caller to skip those already seen).
// "score <= $2" is a bound the ranking index starts its scan at, so a page
// far down costs what the first does; the rest only filters the few rows
// with that very score.
inline constexpr const char *kRangeFrom =
    "SELECT b.player_id, p.name, b.score, b.events, b.achieved FROM (SELECT * FROM best WHERE game_type = $1 "
    "AND score <= $2 AND NOT (score = $2 AND achieved < $3) "
    "ORDER BY score DESC, achieved, player_id LIMIT $4) b JOIN players p ON p.id = b.player_id "
    "ORDER BY b.score DESC, b.achieved, b.player_id";
// $1 player ID: the player's bests as they stand, before a report changes
// them.
inline constexpr const char *kPlayerBests = "SELECT game_type, score, achieved FROM best WHERE player_id = $1";
// Every best, in no order.
inline constexpr const char *kAllBests = "SELECT player_id, game_type, score, events, achieved FROM best";
// $1 player ID, $2 game type.
inline constexpr const char *kBestRow = "SELECT score, events, achieved FROM best WHERE player_id = $1 AND game_type = $2";
// $1 player ID, $2 game type: the player's best and its place (1 for the
// first), counting everyone ranked before it in the tables' order.
inline constexpr const char *kStanding =
    "SELECT b.score, b.events, b.achieved, 1 + (SELECT COUNT(*) FROM best o WHERE o.game_type = b.game_type AND "
    "(o.score > b.score OR (o.score = b.score AND (o.achieved < b.achieved OR "
    "(o.achieved = b.achieved AND o.player_id < b.player_id))))) FROM best b "
    "WHERE b.player_id = $1 AND b.game_type = $2";
// $1 game type, $2 score, $3 time reached, $4 player ID, $5 rows: the rows
// ranked just before that one (kAbove) or just after it (kBelow), nearest
// first. Picked by comparing, not by counting places, so a place far down a
// large table costs one pass over it, not a sort of all of it.
inline constexpr const char *kAbove =
    "SELECT b.player_id, p.name, b.score, b.events, b.achieved FROM (SELECT * FROM best WHERE game_type = $1 AND "
    "(score > $2 OR (score = $2 AND (achieved < $3 OR (achieved = $3 AND player_id < $4)))) "
    "ORDER BY score, achieved DESC, player_id DESC LIMIT $5) b JOIN players p ON p.id = b.player_id "
    "ORDER BY b.score, b.achieved DESC, b.player_id DESC";
inline constexpr const char *kBelow =
    "SELECT b.player_id, p.name, b.score, b.events, b.achieved FROM (SELECT * FROM best WHERE game_type = $1 AND "
    "(score < $2 OR (score = $2 AND (achieved > $3 OR (achieved = $3 AND player_id > $4)))) "
    "ORDER BY score DESC, achieved, player_id LIMIT $5) b JOIN players p ON p.id = b.player_id "
    "ORDER BY b.score DESC, b.achieved, b.player_id";
// $1 player ID.
inline constexpr const char *kName = "SELECT name FROM players WHERE id = $1";
// $1 player ID, $2 game type.
inline constexpr const char *kLookup = "SELECT score, events FROM best WHERE player_id = $1 AND game_type = $2";

}  // namespace scores::sql
