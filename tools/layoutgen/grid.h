// A tower layout as the level generator builds it: 28 rows of 38 cells, with
// the rules every playable layout must meet.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace levelgen {

constexpr int kCols = 38;
constexpr int kRows = 28;

struct Grid {
    std::array<std::array<std::uint8_t, kCols>, kRows> cell{};

    bool At(int x, int y) const { return x >= 0 && x < kCols && y >= 0 && y < kRows && cell[y][x]; }
    void Set(int x, int y, bool on = true) {
        if (x >= 0 && x < kCols && y >= 0 && y < kRows) cell[y][x] = on ? 1 : 0;
    }
    int Neighbours(int x, int y) const { return At(x - 1, y) + At(x + 1, y) + At(x, y - 1) + At(x, y + 1); }
    int Count() const;
    bool MirrorsLeftRight() const;
    bool MirrorsTopBottom() const;
    // Rows 0..27, each from column 0: the 1064 characters of '0' and '1'.
    std::string Text() const;
    static Grid FromText(const std::string &text);
};

// Removes every tile with fewer than two neighbouring tiles, repeatedly, then
// keeps only the largest group of connected tiles: what is left has no dead
// ends and can be painted in one walk.
void KeepLoops(Grid &g);

// Why a layout breaks the rules, or an empty text when it meets them all.
std::string RuleBreak(const Grid &g);

}  // namespace levelgen
