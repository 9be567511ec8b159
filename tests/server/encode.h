// Builds score reports the way the game sends them (payload, scramble, the
// token escapes, the query), so tests, seeds and benchmarks can talk to the
// server like the game does.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/scramble.h"
#include "framework/wire_format.h"

namespace scorestest {

inline const std::string kKeyword = "Plim wick tower of tiles painted by hopping all day";

struct Best {
    std::int64_t score = 0;
    std::int64_t events = 0;
};

// The plain payload: ID, name, game, version, mode, score and event count
// per game type, end mark; every field followed by "{".
inline std::string Payload(const std::string &id, const std::string &name, const std::array<Best, 3> &best,
                           const std::string &game = "0513", const std::string &version = "0001") {
    std::string p = id + "{" + name + "{" + game + "{" + version + "{0000{";
    for (const Best &b : best) p += std::to_string(b.score) + "{" + std::to_string(b.events) + "{";
    return p + std::string(wire::kEndMark) + "{";
}

inline std::string Scrambled(std::string_view plain, std::string_view keyword = kKeyword, int game = 513) {
    std::u16string key(keyword.begin(), keyword.end());
    const scramble::Table table = scramble::MakeTable(key, game);
    std::u16string text(plain.begin(), plain.end());
    std::string out;
    for (char16_t c : scramble::Scramble(table, text)) out.push_back(static_cast<char>(c));
    return out;
}

// The game's escape table, applied row after row.
inline std::string Escaped(std::string text) {
    for (const auto &[ch, token] : wire::kEscapes) {
        std::string out;
        for (char c : text) {
            if (c == ch)
                out += token;
            else
                out += c;
        }
        text = out;
    }
    return text;
}

// The query after "?" as the game writes it.
inline std::string Query(std::string_view plain, std::string_view keyword = kKeyword, int game = 513) {
    return "Game=0513&Score=" + Escaped(Scrambled(plain, keyword, game));
}

// A player ID of 17 digits made from a small number.
inline std::string PlayerId(int n) {
    const std::string digits = std::to_string(n);
    return "20240101" + std::string(9 - digits.size(), '0') + digits;
}

// A reply or payload split at "{".
inline std::vector<std::string> Fields(const std::string &text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t at = text.find('{', start);
        out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

// The whole request target, with the game's doubled slash.
inline std::string Target(std::string_view plain, std::string_view keyword = kKeyword) {
    return "//Scores.php?" + Query(plain, keyword);
}

}  // namespace scorestest
