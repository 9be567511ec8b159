/*
 * Reads each level layout as a 1064-character text of '0' (no tile) and '1' (tile) through
 * bb_levs_GetLevDat and checks it as a grid. Shape wraps one layout and answers the grid
 * questions: tile at a cell, side neighbours, tile count, how many tiles one flood fill reaches,
 * and mirror symmetry. The tests require every layout to be unique, one connected piece with no
 * dead ends and a tile in the central band, and never mirrored top to bottom. They also require
 * the first two layouts to match the printed texts, the whole set to match a fixed digest, indices
 * to wrap both ways, and the listing program to print the same texts in order.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "game/layouts.h"

namespace {

// 38 columns by 28 rows gives the 1064 cells of each layout text, stored row by row from the top.
constexpr int kCols = 38, kRows = 28;

// The two layouts every game carries first, as printed in the game's design.
const char *const kPrinted[2] = {
    // layout 0
    "11111111000000000000000000000011111111"
    "10000001000000000000000000000010000001"
    "10000011111111111111111111111111000001"
    "10000011000000000011000000000011000001"
    "10000011000000000011000000000011000001"
    "10000011000000000011000000000011000001"
    "10000011001111111111111111110011000001"
    "10000011001000000000000000010011000001"
    "10000011001000000000000000010011000001"
    "10000011001000000000000000010011000001"
    "10111111111000000000000000011111111101"
    "10100011001000000000000000010011000101"
    "11111111001000000000000000010011111111"
    "00100010001000000000000000010001000100"
    "00100010001000000000000000010001000100"
    "00100010001000000000000000010001000100"
    "00100010001000000000000000010001000100"
    "00100010001000000000000000010001000100"
    "11111111111000000000000000011111111111"
    "10100000001000000000000000010000000101"
    "10100000001000000000000000010000000101"
    "10100000001000000000000000010000000101"
    "10100000001111111111111111110000000101"
    "10100000000101000000000010100000000101"
    "10100000000101000000000010100000000101"
    "10100000000101000000000010100000000101"
    "11111111111111000000000011111111111111"
    "00000000000000000000000000000000000000",
    // layout 1
    "11111111111111000000000011111111111111"
    "10000000000001000000000010000000000001"
    "10000000000001000000000010000000000001"
    "10000000000001000000000010000000000001"
    "10000000000001000000000010000000000001"
    "10000000000001000000000010000000000001"
    "10000000000011111111111111000000000001"
    "10000000000010000000000001000000000001"
    "10000000000010000000000001000000000001"
    "10000000000010000000000001000000000001"
    "10000011111110000000000001111111000001"
    "10000010000010000000000001000001000001"
    "11111110000010000000000001000001111111"
    "00000010000010000000000001000001000000"
    "00000011111110000000000001111111000000"
    "00000010000010000000000001000001000000"
    "11111110000010000000000001000001111111"
    "10000010000010000000000001000001000001"
    "10000010000010000000000001000001000001"
    "10000010000010000000000001000001000001"
    "10000010000010000000000001000001000001"
    "10000010000010000000000001000001000001"
    "10000011111111111111111111111111000001"
    "10000000010000000000000000001000000001"
    "11111111110000000000000000001111111111"
    "00000000000000000000000000000000000000"
    "00000000000000000000000000000000000000"
    "00000000000000000000000000000000000000",
};

std::string Layout(int n) { return bb_levs_GetLevDat(n).ToUtf8(); }

struct Shape {
    std::string cells;
    // Cells outside the grid read as empty, so Neighbours and Reachable can probe one step past an
    // edge; a cell's index is y * kCols + x, so (2, 1) is cell 40.
    bool Tile(int x, int y) const { return x >= 0 && y >= 0 && x < kCols && y < kRows && cells[y * kCols + x] == '1'; }
    int Neighbours(int x, int y) const { return Tile(x - 1, y) + Tile(x + 1, y) + Tile(x, y - 1) + Tile(x, y + 1); }
    int Count() const {
        int n = 0;
        for (char c : cells) n += c == '1';
        return n;
    }
    // Depth-first flood fill from the first tile in reading order over the four side neighbours;
    // it returns 0 for a layout with no tiles and equals Count only when every tile is in one
    // piece.
    int Reachable() const {
        std::vector<char> seen(cells.size());
        std::vector<int> todo;
        for (int i = 0; i < kCols * kRows && todo.empty(); ++i)
            if (cells[i] == '1') todo.push_back(i), seen[i] = 1;
        int n = 0;
        while (!todo.empty()) {
            const int i = todo.back();
            todo.pop_back();
            ++n;
            const int x = i % kCols, y = i / kCols;
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (auto &p : next)
                if (Tile(p[0], p[1]) && !seen[p[1] * kCols + p[0]]) seen[p[1] * kCols + p[0]] = 1, todo.push_back(p[1] * kCols + p[0]);
        }
        return n;
    }
    // Column x is compared with column 37 - x; with an even column count, no column is paired with
    // itself.
    bool MirrorsLeftRight() const {
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kCols; ++x)
                if (Tile(x, y) != Tile(kCols - 1 - x, y)) return false;
        return true;
    }
    bool MirrorsTopBottom() const {
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kCols; ++x)
                if (Tile(x, y) != Tile(x, kRows - 1 - y)) return false;
        return true;
    }
};

TEST(Levels, EveryLayoutIsAPlayableLoopNetwork) {
    std::set<std::string> seen;
    int mirrored = 0;
    long tiles = 0;
    for (int i = 0; i < bb_levs_Count; ++i) {
        SCOPED_TRACE("layout " + std::to_string(i));
        const Shape s{Layout(i)};
        // These two asserts end the check of this layout, because every later step indexes 1064
        // cells and counts only '1'.
        ASSERT_EQ(s.cells.size(), 1064u);
        ASSERT_EQ(s.cells.find_first_not_of("01"), std::string::npos);
        EXPECT_TRUE(seen.insert(s.cells).second) << "repeats an earlier layout";
        const int n = s.Count();
        EXPECT_GE(n, 216);
        EXPECT_LE(n, 430);
        tiles += n;
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kCols; ++x)
                if (s.Tile(x, y)) {
                    // An isolated tile also fails here, with 0 neighbours.
                    EXPECT_GE(s.Neighbours(x, y), 2) << "dead end at " << x << "," << y;
                }
        EXPECT_EQ(s.Reachable(), n) << "not every tile can be reached";
        bool start = false;
        for (int y = 2; y <= 26; ++y)
            for (int x = 17; x <= 21; ++x) start = start || s.Tile(x, y);
        EXPECT_TRUE(start) << "no start tile in columns 17..21, rows 2..26";
        EXPECT_FALSE(s.MirrorsTopBottom());
        mirrored += s.MirrorsLeftRight();
    }
    // The exact number of left-right symmetric layouts in the whole set must hold.
    EXPECT_EQ(mirrored, 276);
    EXPECT_NEAR(static_cast<double>(tiles) / bb_levs_Count, 303, 20);
}

TEST(Levels, FirstTwoAreThePrintedLayouts) {
    for (int k = 0; k < 2; ++k) EXPECT_EQ(Layout(k), kPrinted[k]) << "layout " << k;
}

// The layouts are written by the generator at build time; every build, with
// any compiler and any build type, must write the same 300 the game has
// always shipped with (players' scores were made on them). The digest is
// 64-bit FNV-1a over the 300 layout texts in index order, taken from the
// layouts as first committed.
TEST(Levels, BuildWritesTheLayoutsTheGameHasAlwaysShipped) {
    // FNV-1a: each byte is XORed in before the multiply, so a change to any character, or to the
    // order of the layouts, changes the result.
    std::uint64_t h = 0xcbf29ce484222325ull;
    std::size_t bytes = 0;
    for (int i = 0; i < bb_levs_Count; ++i)
        for (const char c : Layout(i)) {
            h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
            ++bytes;
        }
    // The length is checked on its own, so a wrong layout size is reported apart from a content
    // change.
    EXPECT_EQ(bytes, 300u * 1064u);
    EXPECT_EQ(h, 0x036c537148939441ull);
}

TEST(Levels, IndexWrapsRoundTheList) {
    // C++ % truncates toward zero, so the negative expectations add 300. For example, INT_MIN %
    // 300 is -248, giving index 52, and INT_MAX maps to 247.
    const struct {
        int n, index;
    } cases[] = {{0, 0}, {299, 299}, {300, 0}, {600, 0}, {301, 1}, {-1, 299}, {-300, 0}, {-301, 299},
                 {INT_MAX, INT_MAX % 300}, {INT_MIN, INT_MIN % 300 + 300}};
    for (const auto &c : cases) EXPECT_EQ(Layout(c.n), Layout(c.index)) << "n = " << c.n;
    // This rules out a Layout that returns one text for every index, which would pass every case
    // above.
    EXPECT_NE(Layout(0), Layout(299));
}

TEST(Levels, ListingProgramPrintsEveryLayoutInOrder) {
    std::FILE *p = popen(PLIM_BUILD_DIR "/plimwick-levels", "r");
    ASSERT_NE(p, nullptr);
    std::vector<std::string> lines;
    // The buffer is larger than a 1064-character line plus its newline, so each fgets reads a
    // whole line; a longer line would be split into two entries and fail the count.
    char buf[2048];
    while (std::fgets(buf, sizeof buf, p)) {
        std::string line = buf;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        lines.push_back(line);
    }
    // pclose returns the wait status, which is 0 only when the program exited normally with status
    // 0.
    EXPECT_EQ(pclose(p), 0);
    ASSERT_EQ(lines.size(), 300u);
    for (int i = 0; i < 300; ++i) EXPECT_EQ(lines[i], Layout(i)) << "line " << i;
}

}  // namespace
