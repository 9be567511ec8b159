/*
 * Derives the report's 64-step table from the keyword and the game number. Scramble and Unscramble
 * then apply or reverse a substitution over characters 32..123 whose shift is a running sum of
 * table steps, all modulo 92.
 */
#include "framework/scramble.h"

namespace scramble {

Table MakeTable(std::u16string_view keyword, int gameNumber) {
    Table table{};
    if (keyword.empty() || gameNumber <= 0) return table;
    for (int i = 0; i < 64; ++i) {
        // Index, keyword character and game number mixed in 64 bits so no
        // input can overflow, then reduced into the alphabet's 92 steps.
        const std::uint64_t k = keyword[static_cast<size_t>(i) % keyword.size()];
        const std::uint64_t g = static_cast<std::uint64_t>(gameNumber);
        const std::uint64_t mixed = (k * 31u + static_cast<std::uint64_t>(i) * 17u + g * 7u + (k ^ g) * (i + 3u));
        table[static_cast<size_t>(i)] = static_cast<int>(mixed % 92u);
    }
    return table;
}

std::u16string Scramble(const Table &table, std::u16string_view text) {
    std::u16string out(text.size(), u' ');
    int a = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Example: table[0] of 5 and 'A' (65) give c 33, a 5, output 70. The steps repeat every 64
        // characters while the sum keeps running.
        a = (a + table[i % 64]) % 92;
        const int ch = text[i];
        const int c = (ch >= 32 && ch <= 123) ? ch - 32 : 0;
        out[i] = static_cast<char16_t>((a + c) % 92 + 32);
    }
    return out;
}

bool Unscramble(const Table &table, std::string_view text, std::string &plain) {
    plain.assign(text.size(), ' ');
    int a = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        a = (a + table[i % 64]) % 92;
        const int ch = static_cast<unsigned char>(text[i]);
        if (ch < 32 || ch > 123) return false;
        // Adding 92 before the last modulo keeps a negative difference in 0..91. On a bad
        // character, plain keeps spaces from that point on.
        plain[i] = static_cast<char>(((ch - 32 - a) % 92 + 92) % 92 + 32);
    }
    return true;
}

}  // namespace scramble
