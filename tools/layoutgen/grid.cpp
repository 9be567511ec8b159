/*
 * Implements the grid's tile count, symmetry checks and text form, plus the pruning and rule check
 * applied to each generated candidate. KeepLoops and RuleBreak share Flood, which sizes one
 * connected group and marks it in a second grid. Text and FromText use the same row-major order,
 * cell (x, y) at index y * 38 + x.
 */
#include "tools/layoutgen/grid.h"

#include <vector>

namespace levelgen {

int Grid::Count() const {
    int n = 0;
    for (const auto &row : cell)
        for (auto c : row) n += c;
    return n;
}

bool Grid::MirrorsLeftRight() const {
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kCols / 2; ++x)
            if (cell[y][x] != cell[y][kCols - 1 - x]) return false;
    return true;
}

bool Grid::MirrorsTopBottom() const {
    // kRows is even, so every row is compared with its partner and there is no unpaired middle
    // row.
    for (int y = 0; y < kRows / 2; ++y)
        if (cell[y] != cell[kRows - 1 - y]) return false;
    return true;
}

std::string Grid::Text() const {
    std::string s;
    s.reserve(kCols * kRows);
    for (const auto &row : cell)
        for (auto c : row) s += c ? '1' : '0';
    return s;
}

Grid Grid::FromText(const std::string &text) {
    Grid g;
    // A short text leaves the remaining cells empty, characters past 1064 are ignored, and
    // anything but '1' is open space.
    for (int i = 0; i < kCols * kRows && i < static_cast<int>(text.size()); ++i)
        g.cell[i / kCols][i % kCols] = text[i] == '1';
    return g;
}

namespace {

// Size of the group of connected tiles around (x, y), marking it in `seen`.
int Flood(const Grid &g, int x, int y, Grid &seen) {
    std::vector<std::pair<int, int>> todo{{x, y}};
    seen.Set(x, y);
    int n = 0;
    while (!todo.empty()) {
        auto [cx, cy] = todo.back();
        todo.pop_back();
        ++n;
        const int dx[] = {-1, 1, 0, 0}, dy[] = {0, 0, -1, 1};
        for (int d = 0; d < 4; ++d) {
            int nx = cx + dx[d], ny = cy + dy[d];
            // At is false off the grid, so edge cells need no bounds checks.
            if (g.At(nx, ny) && !seen.At(nx, ny)) {
                seen.Set(nx, ny);
                todo.push_back({nx, ny});
            }
        }
    }
    return n;
}

}  // namespace

void KeepLoops(Grid &g) {
    // Removing a tile can drop a neighbour below two, so passes repeat until one removes nothing.
    for (bool changed = true; changed;) {
        changed = false;
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kCols; ++x)
                if (g.At(x, y) && g.Neighbours(x, y) < 2) {
                    g.Set(x, y, false);
                    changed = true;
                }
    }
    Grid seen;
    int best = 0, bx = -1, by = -1;
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kCols; ++x)
            if (g.At(x, y) && !seen.At(x, y)) {
                int n = Flood(g, x, y, seen);
                // The strict comparison keeps the first group scanned when sizes tie.
                if (n > best) best = n, bx = x, by = y;
            }
    if (bx < 0) return;
    Grid keep;
    // Flooding into an empty grid leaves `keep` holding exactly the largest group.
    Flood(g, bx, by, keep);
    g = keep;
}

std::string RuleBreak(const Grid &g) {
    int n = g.Count();
    // Checking the count first guarantees at least 216 tiles, so `find` below always finds a '1'.
    if (n < 216 || n > 430) return "has " + std::to_string(n) + " tiles";
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kCols; ++x)
            if (g.At(x, y) && g.Neighbours(x, y) < 2) return "has a dead end";
    int first = g.Text().find('1');
    Grid seen;
    if (Flood(g, first % kCols, first / kCols, seen) != n) return "falls apart";
    for (int y = 2; y <= 26; ++y)
        for (int x = 17; x <= 21; ++x)
            if (g.At(x, y)) return {};
    return "has no start tile";
}

}  // namespace levelgen
