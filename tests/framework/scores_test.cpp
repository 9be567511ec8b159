// The local score tables: how a finished game is entered and when a report is
// due, and what the in-play header and the scoreboard panel record into the
// draw list.
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "framework/scores.h"
#include "tests/framework/fixture.h"

namespace {

// Exercises the score code by writing its globals directly and reading back what it records into
// the draw list. The Scores fixture resets state through Prepare, seeds a type's table through
// Table and Best, ends a game through Finish, and empties the list through Take. Text is never
// checked against hand-written glyph positions: Glyphs records the same string through
// bb_uzar_Text, copies the new entries, then rolls back the list count and draw style. Find then
// looks for that exact run of glyphs in the captured list. Set 99 stands in for the font and type
// 2 is the one the tests call Normal.
constexpr int kFontSet = 99;
constexpr int kNormal = 2;

// One recorded draw-list entry.
struct Recorded {
    // One entry as kEntrySize floats, indexed by the entry* and style* constants; kind and set
    // truncate the stored floats to int.
    float v[kEntrySize];
    int kind() const { return static_cast<int>(v[entryKind]); }
    int set() const { return static_cast<int>(v[entrySet]); }
};

class Scores : public plimtest::Framework {
protected:
    void SetUp() override {
        Framework::SetUp();
        // Prepare runs after the framework's own setup, so its values are the last ones written;
        // case-looping tests call it again for each case.
        Prepare();
    }
    // Start values, a font, and frame counts for the sets drawn.
    static void Prepare() {
        bb_uzar_InitState();
        bb_uzar_UZAR_Font = kFontSet;
        bb_uzar_UZAR_ImgD[kFontSet] = 128;
        // Sets 74, 82 and 90 are the ones the tests later pick out of the list as scoreboard dots,
        // panel and life icons.
        bb_uzar_UZAR_ImgD[74] = 16;
        bb_uzar_UZAR_ImgD[82] = 1;
        bb_uzar_UZAR_ImgD[90] = 16;
        bb_uzar_UZAR_GameNum = 513;
    }

    // Each game type owns kTypeSlots consecutive ints, so type 2 starts at 2 * kTypeSlots and
    // holds its best, events and recent lists at the table* offsets.
    static int *Table(int type) { return bb_uzar_UZAR_Score.Data() + type * kTypeSlots; }
    static void Best(int type, std::vector<int> scores) {
        // Places past the given scores are zeroed, so Best(type, {}) empties the best list; scores
        // beyond kTablePlaces are ignored.
        for (int i = 0; i < kTablePlaces; ++i) Table(type)[tableBest + i] = i < static_cast<int>(scores.size()) ? scores[i] : 0;
    }
    static std::vector<int> Slots(int type, int from, int count) {
        return std::vector<int>(Table(type) + from, Table(type) + from + count);
    }
    // Records a finished game of this score; the result of RecordGame.
    static int Finish(int type, float score, float events = 0) {
        bb_uzar_UZAR_GameType = type;
        // The score goes in as a float, while the table holds ints: the first test expects 350.7
        // to be stored as 350.
        bb_uzar_plr[plrScore] = score;
        bb_uzar_plr[plrScoreEvents] = events;
        return bb_uzar_RecordGame();
    }

    // The list recorded since it was last emptied; empties it.
    static std::vector<Recorded> Take() {
        std::vector<Recorded> out;
        for (int i = 0; i < bb_uzar_Sprtup; ++i) {
            Recorded r;
            for (int k = 0; k < kEntrySize; ++k) r.v[k] = Entry(i)[k];
            out.push_back(r);
        }
        // Only the count is reset; old entries stay in memory but are overwritten by the next
        // recording.
        bb_uzar_Sprtup = 0;
        return out;
    }
    // The glyph entries bb_uzar_Text would record for this text at this
    // scale, worked out on the side without disturbing the list.
    static std::vector<Recorded> Glyphs(float x, float y, const std::string &text, float ax, float ay, float scale) {
        // Recording appends from mark, so putting bb_uzar_Sprtup back to mark afterwards drops the
        // trial glyphs from the list.
        const int mark = bb_uzar_Sprtup;
        // SetSize and SetRot change the draw style, so it is saved here and written back slot by
        // slot, leaving the colour and size the code under test left behind.
        std::vector<float> style(bb_uzar_UZAR_DrawStyle.begin(), bb_uzar_UZAR_DrawStyle.end());
        bb_uzar_SetSize(scale, kSameScale);
        bb_uzar_SetRot(0);
        bb_uzar_Text(x, y, String(text.c_str()), ax, ay);
        std::vector<Recorded> out;
        for (int i = mark; i < bb_uzar_Sprtup; ++i) {
            Recorded r;
            for (int k = 0; k < kEntrySize; ++k) r.v[k] = Entry(i)[k];
            out.push_back(r);
        }
        bb_uzar_Sprtup = mark;
        for (int k = 0; k < static_cast<int>(style.size()); ++k) bb_uzar_UZAR_DrawStyle[k] = style[k];
        return out;
    }
    // Where in `list` the text's glyphs appear in order at exactly their
    // places; -1 if they do not.
    static int Find(const std::vector<Recorded> &list, const std::vector<Recorded> &glyphs) {
        // An empty glyph run would otherwise match at position 0, so text that records nothing
        // reports -1.
        if (glyphs.empty()) return -1;
        for (std::size_t at = 0; at + glyphs.size() <= list.size(); ++at) {
            bool same = true;
            for (std::size_t g = 0; g < glyphs.size() && same; ++g) {
                const Recorded &a = list[at + g], &b = glyphs[g];
                // Colour is left out of the match; tests check it separately on the first glyph
                // with ExpectColour.
                same = a.kind() == DrawKindImage && a.set() == kFontSet && a.v[entryFrame] == b.v[entryFrame] &&
                       std::fabs(a.v[entryX] - b.v[entryX]) < 1e-3f && std::fabs(a.v[entryY] - b.v[entryY]) < 1e-3f &&
                       a.v[styleScaleX] == b.v[styleScaleX];
            }
            if (same) return static_cast<int>(at);
        }
        return -1;
    }
    static int FindText(const std::vector<Recorded> &list, float x, float y, const std::string &text, float ax,
                        float ay, float scale) {
        return Find(list, Glyphs(x, y, text, ax, ay, scale));
    }
    static int Count(const std::vector<Recorded> &list, int set) {
        int n = 0;
        // The comparison adds 1 for each image entry of the set.
        for (const Recorded &r : list) n += r.kind() == DrawKindImage && r.set() == set;
        return n;
    }
    static void ExpectColour(const Recorded &r, float red, float green, float blue, float alpha) {
        EXPECT_FLOAT_EQ(r.v[styleRed], red);
        EXPECT_FLOAT_EQ(r.v[styleGreen], green);
        EXPECT_FLOAT_EQ(r.v[styleBlue], blue);
        EXPECT_FLOAT_EQ(r.v[styleAlpha], alpha);
    }
};

TEST_F(Scores, AFinishedGameTakesItsPlaceAndJoinsTheRecentList) {
    struct Case {
        const char *name;
        std::vector<int> best;
        float score, events;
        std::vector<int> bestAfter, eventsAfter;
        int rank;
    };
    // In the middle case 350.7 becomes 350 at index 2; the seeded events 1..5 shift down to {1, 2,
    // 5, 3, 4}, and the old fifth drops out. Rank is zero-based, and -1 means no place.
    const Case cases[] = {
        {"empty table", {}, 100, 12, {100, 0, 0, 0, 0}, {12, 0, 0, 0, 0}, 0},
        // An equal score goes below the entry already there.
        {"tie with the best", {500, 400}, 500, 9, {500, 500, 400, 0, 0}, {1, 9, 2, 0, 0}, 1},
        {"middle place, last drops", {500, 400, 300, 200, 100}, 350.7f, 5, {500, 400, 350, 300, 200}, {1, 2, 5, 3, 4}, 2},
        {"below all five", {500, 400, 300, 200, 100}, 50, 5, {500, 400, 300, 200, 100}, {1, 2, 3, 4, 5}, -1},
        {"0 takes no place", {}, 0, 0, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Prepare();
        Best(kNormal, c.best);
        // Events are seeded 1, 2, 3... beside the seeded bests so a shift is visible in the events
        // list.
        for (int i = 0; i < static_cast<int>(c.best.size()); ++i) Table(kNormal)[tableEvents + i] = i + 1;
        const std::vector<int> recentBefore = {11, 22, 33, 44, 55};
        for (int i = 0; i < 5; ++i) Table(kNormal)[tableRecent + i] = recentBefore[i];
        bb_uzar_UZAR_Set[setGamesPlayed] = 1;  // the next game is the 2nd: only a new best reports

        const int due = Finish(kNormal, c.score, c.events);
        EXPECT_EQ(Slots(kNormal, tableBest, 5), c.bestAfter);
        EXPECT_EQ(Slots(kNormal, tableEvents, 5), c.eventsAfter);
        // The recent list always takes the new score at its front and loses its oldest, even when
        // the score took no place.
        const std::vector<int> recent = {static_cast<int>(c.score), 11, 22, 33, 44};
        EXPECT_EQ(Slots(kNormal, tableRecent, 5), recent);
        EXPECT_EQ(bb_uzar_UZAR_LastRank, c.rank);
        EXPECT_EQ(bb_uzar_UZAR_LastPlay, kNormal);
        // With the count going from 1 to 2 the game is neither the first nor a fifth, so only a
        // new best (rank 0) makes a report due.
        EXPECT_EQ(due, c.rank == 0 ? 1 : 0);
        EXPECT_EQ(bb_uzar_UZAR_Set[setGamesPlayed], 2);
        // Nothing outside the type's 20 slots moved.
        for (int i = 0; i < 10000; ++i)
            if (i < kNormal * kTypeSlots || i >= (kNormal + 1) * kTypeSlots) {
                ASSERT_EQ(bb_uzar_UZAR_Score[i], 0) << i;
            }
    }
}

TEST_F(Scores, ReportsFallDueAfterTheFirstAndEveryFifthGameAndAfterANewBest) {
    Best(1, {90000, 80000, 70000, 60000, 50000});
    std::vector<int> dueAt;
    for (int game = 1; game <= 12; ++game) {
        // Game 8 sets a new best; the rest do not.
        if (Finish(1, game == 8 ? 99999.0f : 10.0f * game)) dueAt.push_back(game);
    }
    EXPECT_EQ(dueAt, (std::vector<int>{1, 6, 8, 11}));
    EXPECT_EQ(bb_uzar_UZAR_Set[setGamesPlayed], 12);
    EXPECT_EQ(Table(1)[tableBest], 99999);
}

TEST_F(Scores, TheGamesPlayedCountStopsAtTheLargestInt) {
    // The count saturates: one step reaches INT_MAX, and a further game leaves it there instead of
    // wrapping.
    bb_uzar_UZAR_Set[setGamesPlayed] = INT_MAX - 1;
    Finish(3, 10);
    EXPECT_EQ(bb_uzar_UZAR_Set[setGamesPlayed], INT_MAX);
    Finish(3, 10);
    EXPECT_EQ(bb_uzar_UZAR_Set[setGamesPlayed], INT_MAX);
}

TEST_F(Scores, TheHeaderShowsLivesScoreAndTheTargetsToBeat) {
    struct Case {
        const char *name;
        std::vector<int> local, online;
        float score;
        int lives;
        const char *localText, *label;
        bool localFirstColour;
        const char *onlineText, *onlineName;
        bool onlineFirstColour;
    };
    const Case cases[] = {
        {"behind second place", {500, 400, 300, 0, 0}, {}, 350, 3, "400", "2nd", false, nullptr, nullptr, false},
        {"ahead of the best", {500, 400, 300, 0, 0}, {}, 550, 2, "500", "1st", true, nullptr, nullptr, false},
        {"empty local table", {}, {}, 0, 1, "0", "1st", true, nullptr, nullptr, false},
        {"equal to fifth", {500, 400, 300, 200, 100}, {}, 100, 0, "100", "5th", false, nullptr, nullptr, false},
        {"online behind fourth", {500}, {9000, 8000, 7000, 6000, 5000}, 5500, 3, "500", "1st", true, "6000", "D",
         false},
        {"online ahead of all", {}, {9000, 8000}, 9500, 3, "0", "1st", true, "9000", "A", true},
    };
    const char *names[] = {"A", "B", "C", "D", "E"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Prepare();
        bb_uzar_UZAR_GameType = kNormal;
        Best(kNormal, c.local);
        for (int i = 0; i < static_cast<int>(c.online.size()); ++i) {
            bb_uzar_UZAR_OnScore[kNormal * kTypeSlots + i] = c.online[i];
            bb_uzar_UZAR_OnName[kNormal * kTypeSlots + i] = names[i];
        }
        bb_uzar_plr[plrScore] = bb_uzar_plr[plrShownScore] = c.score;
        bb_uzar_plr[plrLives] = static_cast<float>(c.lives);
        bb_uzar_Sprtup = 0;
        bb_uzar_ShowScores(1, 1, 0, 0, 0, 0);
        const std::vector<Recorded> list = Take();
        // With a single panel the header centres on x = 400, and the targets sit 128 to either
        // side.
        const float x = 400;  // one panel across the 800-wide screen

        // Lives: one icon per life up to three, at x - 16, x, x + 16.
        std::vector<float> lifeX;
        // Set 90 entries are the life icons, each at frame 8, y 36 and scale 0.15.
        for (const Recorded &r : list)
            if (r.kind() == DrawKindImage && r.set() == 90) {
                EXPECT_EQ(r.v[entryFrame], 8);
                EXPECT_EQ(r.v[entryY], 36);
                EXPECT_FLOAT_EQ(r.v[styleScaleX], 0.15f);
                lifeX.push_back(r.v[entryX]);
            }
        const std::vector<float> allLives = {x - 16, x, x + 16};
        // Lives are capped at three icons, and 0 lives records none.
        EXPECT_EQ(lifeX, std::vector<float>(allLives.begin(), allLives.begin() + std::min(c.lives, 3)));

        const int score = FindText(list, x, 16, std::to_string(static_cast<int>(c.score)), 1, 1, 0.75f);
        ASSERT_GE(score, 0);
        ExpectColour(list[score], 100, 255, 100, 0.75f);

        // The local target is blue when the player is in first place, counting an empty table, and
        // yellow otherwise. An equal score does not pass: 100 against a fifth of 100 still shows
        // "5th".
        const int local = FindText(list, x + 128, 24, c.localText, 1, 1, 0.35f);
        ASSERT_GE(local, 0);
        if (c.localFirstColour)
            ExpectColour(list[local], 100, 180, 255, 0.75f);
        else
            ExpectColour(list[local], 255, 255, 100, 0.75f);
        const int label = FindText(list, x + 128, 8, c.label, 1, 1, 0.35f);
        ASSERT_GE(label, 0);
        ExpectColour(list[label], 255, 180, 100, 0.75f);

        // Without an online table nothing is drawn on the left.
        int left = 0;
        // Each bool adds 1, so any font glyph left of x - 64 counts as drawn on the online side.
        for (const Recorded &r : list) left += r.set() == kFontSet && r.v[entryX] < x - 64;
        if (!c.onlineText) {
            EXPECT_EQ(left, 0);
            continue;
        }
        // The online target mirrors the local one at x - 128, with the holder's name in place of
        // the place label.
        const int online = FindText(list, x - 128, 24, c.onlineText, 1, 1, 0.35f);
        ASSERT_GE(online, 0);
        if (c.onlineFirstColour)
            ExpectColour(list[online], 100, 180, 255, 0.75f);
        else
            ExpectColour(list[online], 255, 255, 100, 0.75f);
        const int name = FindText(list, x - 128, 8, c.onlineName, 1, 1, 0.35f);
        ASSERT_GE(name, 0);
        ExpectColour(list[name], 255, 180, 100, 0.75f);
    }
}

TEST_F(Scores, TheShownScoreEasesAndSnaps) {
    bb_uzar_UZAR_GameType = 1;
    bb_uzar_plr[plrScore] = 600;
    bb_uzar_plr[plrShownScore] = 0;
    bb_uzar_ShowScores(1, 1, 0, 0, 0, 0);
    // One call moves the shown score a sixth of the gap: 0 toward 600 gives 100.
    EXPECT_FLOAT_EQ(bb_uzar_plr[plrShownScore], 100);
    for (int i = 0; i < 200; ++i) bb_uzar_ShowScores(1, 1, 0, 0, 0, 0);
    EXPECT_EQ(bb_uzar_plr[plrShownScore], 600);  // snapped, not creeping
    bb_uzar_plr[plrScore] = 600.5f;
    // A half-point gap is closed in one call, not eased.
    bb_uzar_ShowScores(1, 1, 0, 0, 0, 0);
    EXPECT_EQ(bb_uzar_plr[plrShownScore], 600.5f);
}

TEST_F(Scores, ScreenshotModeHidesTheHeader) {
    bb_uzar_UZAR_ScreenshotMode = 1;
    bb_uzar_UZAR_GameType = 1;
    bb_uzar_plr[plrLives] = 3;
    bb_uzar_plr[plrScore] = 100;
    bb_uzar_ShowScores(1, 1, 0, 0, 0, 0);
    // Screenshot mode records no entries at all: no lives, score or targets.
    EXPECT_EQ(bb_uzar_Sprtup, 0);
}

TEST_F(Scores, MorePanelsShareTheWidthAndDropTheTargets) {
    bb_uzar_UZAR_GameType = 1;
    Best(1, {500});
    // Players' records are kPlayerRecord floats apart in bb_uzar_plr.
    for (int k = 0; k < 3; ++k) bb_uzar_plr[k * kPlayerRecord + plrScore] = bb_uzar_plr[k * kPlayerRecord + plrShownScore] = 10.0f * (k + 1);
    bb_uzar_ShowScores(0, 1, 1, 0, 1, 0);  // three panels, no lives
    const std::vector<Recorded> list = Take();
    // No life icons are recorded for this call.
    EXPECT_EQ(Count(list, 90), 0);
    // 800 / 3 = 266: centres at 133, 399 and 665, at half scale.
    EXPECT_GE(FindText(list, 133, 16, "10", 1, 1, 0.5f), 0);
    EXPECT_GE(FindText(list, 399, 16, "20", 1, 1, 0.5f), 0);
    EXPECT_GE(FindText(list, 665, 16, "30", 1, 1, 0.5f), 0);
    // Six glyphs, two digits for each panel: the targets are not drawn.
    EXPECT_EQ(Count(list, kFontSet), 6);
}

TEST_F(Scores, TheScoreboardShowsTheHighlightedDifficulty) {
    Best(kNormal, {123456789, 4000, 300, 20, 0});
    Best(1, {7, 6, 5, 4, 3});
    const int recent[5] = {123456789, 0, 61728394, 30864197, 0};
    for (int i = 0; i < 5; ++i) Table(kNormal)[tableRecent + i] = recent[i];
    bb_uzar_UZAR_MenuPos[2] = 1;   // "Normal" highlighted
    bb_uzar_UZAR_MenuPos[12] = 3;  // of three entries
    const float x = 700, y = 410;
    bb_uzar_Draw_Scoreboard(x, y);
    const std::vector<Recorded> list = Take();

    ASSERT_FALSE(list.empty());
    // The panel image is the first entry, placed at the given (x, y).
    EXPECT_EQ(list[0].set(), 82);
    EXPECT_EQ(list[0].v[entryX], x);
    EXPECT_EQ(list[0].v[entryY], y);
    const float top = y - 96;
    EXPECT_GE(FindText(list, x - 64, top, "Top 5", 1, 1, 0.5f), 0);
    // Right-aligned in 8: a longer number keeps its last 8 digits.
    const char *rows[5] = {"23456789", "    4000", "     300", "      20", "       0"};
    for (int i = 0; i < 5; ++i) EXPECT_GE(FindText(list, x - 56, top + 40 + 28 * i, rows[i], 1, 1, 0.5f), 0) << i;

    // The dots: newest leftmost, a score equal to the best 40 above the base.
    std::vector<Recorded> dots;
    for (const Recorded &r : list)
        if (r.set() == 74) dots.push_back(r);
    ASSERT_EQ(dots.size(), 5u);
    // Dot height is recent / best * 40 above the base: 123456789 gives 40, 61728394 gives 20,
    // 30864197 gives 10 and 0 gives 0. Each dot also steps 22 right, turns 15 degrees more and
    // takes its own colour.
    const float base = static_cast<float>(bb_uzar_jscrh - 78);
    const float heights[5] = {40, 0, 20, 10, 0};
    const float colours[5][3] = {{255, 25.5f, 25.5f}, {255, 127.5f, 25.5f}, {255, 255, 25.5f}, {25.5f, 255, 25.5f}, {25.5f, 255, 255}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(dots[i].v[entryX], x - 100 + 22 * i);
        EXPECT_NEAR(dots[i].v[entryY], base - heights[i], 1e-3);
        EXPECT_FLOAT_EQ(dots[i].v[styleRotation], 15.0f * i);
        EXPECT_FLOAT_EQ(dots[i].v[styleScaleX], 0.4f);
        EXPECT_FLOAT_EQ(dots[i].v[styleRed], colours[i][0]);
        EXPECT_FLOAT_EQ(dots[i].v[styleGreen], colours[i][1]);
        EXPECT_FLOAT_EQ(dots[i].v[styleBlue], colours[i][2]);
    }
    // No online table yet: no second panel.
    EXPECT_EQ(Count(list, 82), 1);
}

TEST_F(Scores, AnEmptyTableDrawsItsDotsOnTheBaseLine) {
    // A best of 0 counts as 1: recent scores of 0 sit on the base line, and a
    // stray recent score above an empty best stays a finite height.
    Table(3)[tableRecent + 1] = 1;
    bb_uzar_UZAR_MenuPos[2] = 2;
    bb_uzar_UZAR_MenuPos[12] = 3;
    bb_uzar_Draw_Scoreboard(400, 300);
    const float base = static_cast<float>(bb_uzar_jscrh - 78);
    std::vector<float> ys;
    for (const Recorded &r : Take())
        if (r.set() == 74) ys.push_back(r.v[entryY]);
    EXPECT_EQ(ys, (std::vector<float>{base, base - 40, base, base, base}));
}

TEST_F(Scores, TheScoreboardWithoutAListOnShowHasOnlyItsTitle) {
    Best(1, {100});
    for (int highlighted : {-1, 0, 3}) {
        bb_uzar_UZAR_MenuPos[2] = highlighted;
        // Entry 0 is a real list when three entries are counted (type 1, as a later test shows),
        // so it is paired with a count of 0 here.
        bb_uzar_UZAR_MenuPos[12] = highlighted == 0 ? 0 : 3;  // 0: no list counted yet
        bb_uzar_Draw_Scoreboard(400, 300);
        const std::vector<Recorded> list = Take();
        EXPECT_EQ(Count(list, 74), 0);
        // The space in "Top 5" records no glyph, leaving four.
        EXPECT_EQ(Count(list, kFontSet), 4);  // "Top5"
    }
}

TEST_F(Scores, TheLastRecordedRowWobbles) {
    Best(kNormal, {900, 800, 700});
    bb_uzar_UZAR_MenuPos[2] = 1;
    bb_uzar_UZAR_MenuPos[12] = 3;
    bb_uzar_UZAR_LastPlay = kNormal;
    bb_uzar_UZAR_LastRank = 1;
    // At this time the row at LastRank is drawn 3 right and 0.5 up, while the other rows stay in
    // place.
    game_.now = 270;  // sin(90 degrees) = 1, cos(60 degrees) = 0.5
    bb_uzar_Draw_Scoreboard(400, 300);
    const std::vector<Recorded> list = Take();
    const float top = 300 - 96;
    EXPECT_GE(FindText(list, 400 - 56, top + 40, "     900", 1, 1, 0.5f), 0);
    EXPECT_EQ(FindText(list, 400 - 56, top + 68, "     800", 1, 1, 0.5f), -1);
    EXPECT_GE(FindText(list, 400 - 56 + 3, top + 68 - 0.5f, "     800", 1, 1, 0.5f), 0);
    // Another difficulty on show: nothing wobbles.
    bb_uzar_UZAR_MenuPos[2] = 0;
    // Type 1 is on show while LastPlay is still Normal, so its second row stays put.
    Best(1, {900, 800, 700});
    bb_uzar_Draw_Scoreboard(400, 300);
    EXPECT_GE(FindText(Take(), 400 - 56, top + 68, "     800", 1, 1, 0.5f), 0);
}

TEST_F(Scores, TheOnlinePanelMirrorsTheLocalOne) {
    Best(kNormal, {5000});
    const int online[5] = {9000, 5000, 100, 0, 0};
    const char *names[5] = {"Ann", "Me", "Cy", "", ""};
    for (int i = 0; i < 5; ++i) {
        bb_uzar_UZAR_OnScore[kNormal * kTypeSlots + i] = online[i];
        bb_uzar_UZAR_OnName[kNormal * kTypeSlots + i] = names[i];
    }
    bb_uzar_UZAR_OnlineBoard = 1;
    bb_uzar_UZAR_MenuPos[2] = 1;
    bb_uzar_UZAR_MenuPos[12] = 3;
    game_.now = 0;  // the wobble: x + 0, y - 1
    // The online panel goes at 800 - x and is flipped by a negative x scale, so its texts are
    // placed from x2 outward.
    const float x = 700, y = 400, x2 = 800 - x, top = y - 96;
    bb_uzar_Draw_Scoreboard(x, y);
    const std::vector<Recorded> list = Take();
    std::vector<Recorded> panels;
    for (const Recorded &r : list)
        if (r.set() == 82) panels.push_back(r);
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[1].v[entryX], x2);
    EXPECT_EQ(panels[1].v[styleScaleX], -1);
    EXPECT_EQ(panels[1].v[styleScaleY], 1);
    EXPECT_GE(FindText(list, x2 + 64, top, "Online", 1, 1, 0.45f), 0);
    // Names are left-aligned at x2 + 6 (ax 0), with the score right-aligned at x2 + 56, 16 lower;
    // online rows are 38 apart.
    EXPECT_GE(FindText(list, x2 + 6, top + 30, "Ann", 0, 1, 0.45f), 0);
    EXPECT_GE(FindText(list, x2 + 56, top + 30 + 16, "    9000", 1, 1, 0.45f), 0);
    // The row holding the player's local best wobbles, both its texts.
    EXPECT_GE(FindText(list, x2 + 6, top + 68 - 1, "Me", 0, 1, 0.45f), 0);
    EXPECT_GE(FindText(list, x2 + 56, top + 68 + 16 - 1, "    5000", 1, 1, 0.45f), 0);
    EXPECT_GE(FindText(list, x2 + 56, top + 106 + 16, "     100", 1, 1, 0.45f), 0);
}

}  // namespace
