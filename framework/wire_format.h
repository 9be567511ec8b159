// What the game and the score server agree on besides the scramble
// (scramble.h): the report's fields and their widths, the escapes that keep
// the scrambled report safe in a query, the end mark, and the layout of the
// reply. Plain constants with no engine dependency, so the game, the server
// and the tests all read the very same ones.
//
// A report, before scrambling, is "{"-terminated fields:
//   ID (17 digits) { name (13 characters) { game (4 digits) { version (4) {
//   mode (4) { then, for each game type, best score { its scoring events {
//   and the end mark "UZAR" {.
// A reply is "OnlineScores" followed, for each game type, by a block of
// kReplyBlock "{"-led fields: the type's number, five places of name, score,
// scoring events and place number, and the number of places filled.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace wire {

constexpr char kSeparator = '{';
constexpr std::string_view kEndMark = "UZAR";
constexpr std::string_view kReplyTag = "OnlineScores";

// Report field widths.
constexpr std::size_t kIdLength = 17;
constexpr std::size_t kNameLength = 13;
constexpr std::size_t kNumberWidth = 4;  // game number, version and mode, zero-padded

// Each game type t owns slots kTypeSlots * t .. kTypeSlots * t + 19 of the
// score area and of the online mirror; the report carries the best score
// (slot 0) and its scoring events (slot 10) of each.
constexpr int kTypeSlots = 20;
constexpr int kBestSlot = 0;
constexpr int kBestEventsSlot = 10;

// Reply blocks: fields per game type and the places each lists.
constexpr int kReplyBlock = 22;
constexpr int kReplyPlaces = 5;
// Within the block of the type whose first field (its number) is field
// 1 + kReplyBlock * (t - 1): place k's name and score, k = 0..4.
constexpr int ReplyNameField(int k) { return 2 + 4 * k; }
constexpr int ReplyScoreField(int k) { return 3 + 4 * k; }

// Every report character that would upset a query, and its token, applied in
// this order; no token uses a character that a later row replaces. A token is
// "*!" letter "!*".
struct Escape {
    char plain;
    const char *token;
};
constexpr std::array<Escape, 19> kEscapes{{
    {'&', "*!A!*"}, {'\\', "*!B!*"}, {'\'', "*!C!*"}, {'`', "*!D!*"}, {'"', "*!E!*"},
    {'/', "*!F!*"}, {'>', "*!G!*"},  {'#', "*!H!*"},  {'^', "*!I!*"}, {'{', "*!J!*"},
    {'}', "*!K!*"}, {'<', "*!L!*"},  {'|', "*!M!*"},  {'%', "*!P!*"}, {'?', "*!Q!*"},
    {'+', "*!R!*"}, {'$', "*!S!*"},  {',', "*!T!*"},  {' ', "*!U!*"},
}};
constexpr std::size_t kTokenLength = 5;
// The letter of a token, at this position.
constexpr std::size_t kTokenLetter = 2;

}  // namespace wire
