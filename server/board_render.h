// The two ways the tables leave the server: the "OnlineScores" reply the game
// reads, and the leaderboard web page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "server/store.h"

namespace scores {

// A name as the game may show it: at most 13 characters, each in 32..126,
// and never the "{" that separates the reply's fields (it becomes a space,
// as every character the report cannot carry does).
std::string ReplyName(const std::string &name);

// "OnlineScores" then, for each game type, a block of 22 fields, every field
// preceded by "{". In a block, place k (0..4) has its name at field 1 + 4k
// and its score at 2 + 4k, which is what the game reads; the fields the game
// skips carry the game type, each place's event count and rank, and how many
// players the type has.
std::string BuildReply(const Tables &tables);

// Every character that means something in HTML, escaped.
std::string HtmlEscape(const std::string &text);

// The leaderboard page: the best `rows` of each difficulty.
std::string BuildPage(const Tables &tables, int rows);

// The page with a notice shown under its title (the tables are old because
// the store cannot be read); `notice` is plain text.
std::string PageWithNotice(const std::string &page, const std::string &notice);

// A JSON string literal, quotes included, for text that may hold anything:
// valid UTF-8 passes through as it is, every byte that is not part of valid
// UTF-8 becomes U+FFFD, control characters and the characters that mean
// something in HTML are written as \u escapes (so the text is safe inside
// a page too), as are U+2028 and U+2029.
std::string JsonString(std::string_view text);

// An entity tag (ETag, quotes included) for a reply body.
std::string EntityTag(const std::string &body);

// Milliseconds since 1970 as "2024-03-05T09:07:02Z".
std::string IsoTime(std::int64_t ms);

// The game types by number (1-based): "Easy", "Normal", "Hard".
const char *GameTypeName(int gameType);

}  // namespace scores
