// The two ways the tables leave the server: the "OnlineScores" reply the game
// reads, and the leaderboard web page.
#pragma once

#include <string>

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

}  // namespace scores
