// The score report's scramble: a 64-entry table derived from the keyword and
// the game number, and the running-sum substitution over characters 32..123.
// Plain functions over plain data so the game and the score server compile
// the very same code.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace scramble {

using Table = std::array<int, 64>;

// Every entry in 0..91. `keyword` holds character codes (the game's 16-bit
// units); it must not be empty and gameNumber must be above 0.
Table MakeTable(std::u16string_view keyword, int gameNumber);

// Same length as `text`; every output character is in 32..123. Characters
// outside 32..123 scramble as a space would.
std::u16string Scramble(const Table &table, std::u16string_view text);

// The inverse of Scramble for characters 32..123 (anything else gives false).
bool Unscramble(const Table &table, std::string_view text, std::string &plain);

}  // namespace scramble
