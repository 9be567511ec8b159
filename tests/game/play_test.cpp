// The play update through the real update path, with the controls pressed
// on the real input device: hops and their timing, when the hopper may not
// act, the diagonal walk, the clock and its dial, the time item, and the
// level-complete pay-out leading into the next level.
#include <algorithm>
#include <string>
#include <utility>

#include "tests/game/play_fixture.h"

namespace playtest {
namespace {

struct Dir {
    int key, dx, dy;
};
constexpr Dir kDirs[] = {{kKeyLeft, -1, 0}, {kKeyRight, 1, 0}, {kKeyUp, 0, -1}, {kKeyDown, 0, 1}};

// A direction with a tile next to the hopper.
Dir OpenDirection() {
    const int x = static_cast<int>(P(plrCellX)), y = static_cast<int>(P(plrCellY));
    for (const Dir &d : kDirs)
        if (tower::Inside(x + d.dx, y + d.dy) && Tile(x + d.dx, y + d.dy) > 0) return d;
    return {0, 0, 0};
}

// The text the dial shows: its glyphs, drawn at half size near (w - 48, 32).
std::string DialText() {
    struct Glyph {
        float x;
        char c;
    };
    std::vector<Glyph> glyphs;
    for (int i = 0; i < bb_uzar_Bufferup; ++i) {
        const float *e = bb_uzar_UZAR_Buffer.Data() + i * kEntrySize;
        if (e[entryKind] != DrawKindImage || e[entrySet] != bb_uzar_UZAR_Font || e[styleScaleX] != 0.5f) continue;
        if (e[entryY] < 16 || e[entryY] > 48 || e[entryX] < bb_uzar_jscrw - 140 || e[entryX] > bb_uzar_jscrw - 40)
            continue;
        glyphs.push_back({e[entryX], static_cast<char>(e[entryFrame] + 32)});
    }
    std::sort(glyphs.begin(), glyphs.end(), [](const Glyph &a, const Glyph &b) { return a.x < b.x; });
    std::string text;
    for (const Glyph &g : glyphs) text += g.c;
    return text;
}

TEST_F(Play, AHopTakesEightUpdatesAndMovesTheCellOnTheEighth) {
    StartGame();
    Settle();
    const Dir d = OpenDirection();
    ASSERT_NE(d.key, 0);
    const float x0 = P(plrCellX), y0 = P(plrCellY);
    Press(d.key);
    Update();
    Release(d.key);
    for (int i = 1; i <= 7; ++i) {
        EXPECT_EQ(P(plrCellX), x0);
        EXPECT_EQ(P(plrCellY), y0);
        EXPECT_FLOAT_EQ(std::abs(P(plrStepX) + P(plrStepY)), 0.125f * static_cast<float>(i));
        Update();
    }
    EXPECT_EQ(P(plrCellX), x0 + static_cast<float>(d.dx));
    EXPECT_EQ(P(plrCellY), y0 + static_cast<float>(d.dy));
    EXPECT_EQ(P(plrStepX), 0);
    EXPECT_EQ(P(plrStepY), 0);
    EXPECT_EQ(Tile(static_cast<int>(P(plrCellX)), static_cast<int>(P(plrCellY))), kTilePainted);
}

TEST_F(Play, ControlsAreIgnoredWhileTheHopperDropsInAndTheTowerRises) {
    StartGame();
    Update(5);  // the start delay
    const float x0 = P(plrCellX), y0 = P(plrCellY);
    for (const Dir &d : kDirs) Press(d.key);
    int waited = 0;
    while (P(plrBuild) > 0 || P(plrDrop) < 0) {
        EXPECT_EQ(P(plrStepX), 0);
        EXPECT_EQ(P(plrStepY), 0);
        EXPECT_EQ(P(plrCellX), x0);
        EXPECT_EQ(P(plrCellY), y0);
        Update();
        ASSERT_LT(++waited, 200);
    }
    // Both the drop-in (600 units at 8 a time) and the rise (90 updates)
    // had to end first.
    EXPECT_GE(waited, 85);
    Update();
    EXPECT_NE(P(plrStepX) + P(plrStepY), 0);
}

TEST_F(Play, RightAndDownTogetherAlternateAndRightAloneStopsAtTheRowsEnd) {
    StartGame();
    Settle();
    OpenBoard(5, 5, 30, 20, 10, 8);
    Press(kKeyRight);
    Press(kKeyDown);
    // Each landing starts the next hop in the same update.
    std::string axes;
    for (int u = 0; u < 100 && axes.size() < 8; ++u) {
        const float x = P(plrCellX), y = P(plrCellY);
        Update();
        if (P(plrCellX) != x) axes += 'R';
        if (P(plrCellY) != y) axes += 'D';
    }
    EXPECT_EQ(axes, "RDRDRDRD");
    EXPECT_EQ(P(plrCellX), 14);
    EXPECT_EQ(P(plrCellY), 12);

    Release(kKeyDown);
    Update(8 * 30);
    EXPECT_EQ(P(plrCellX), 30);
    EXPECT_EQ(P(plrCellY), 12);
    EXPECT_EQ(P(plrStepX), 0);
}

TEST_F(Play, TheClockReadsZeroThenTheGameEndsOutOfTime) {
    StartGame();
    Settle();
    ClearObjects();
    P(plrTime) = 7259;
    Update();
    EXPECT_EQ(DialText(), "2:00");
    P(plrTime) = 61 * 60 + 1;
    Update();
    EXPECT_EQ(DialText(), "1:01");
    P(plrTime) = 1;
    Update();
    EXPECT_EQ(P(plrTime), 0);
    EXPECT_EQ(DialText(), "0:00");
    EXPECT_EQ(bb_uzar_UZAR_EndofGame, 0);
    Update();
    EXPECT_GE(bb_uzar_UZAR_EndofGame, 1);
    EXPECT_EQ(bb_uzar_UZAR_EndReason, kEndTimeUp);
}

TEST_F(Play, TheTimeItemGainsFiveUpdatesPerUpdateForOneHundredUpdates) {
    StartGame();
    Settle();
    ClearObjects();
    P(plrTime) = 180;  // three seconds left
    Place(4, kItemTime, static_cast<int>(P(plrCellX)), static_cast<int>(P(plrCellY)));
    Update();
    EXPECT_EQ(Obj(4)[objType], 0);
    EXPECT_EQ(P(plrTimeGain), 100);
    EXPECT_EQ(P(plrTime), 179);
    for (int i = 1; i <= 100; ++i) {
        Update();
        ASSERT_EQ(P(plrTime), 179 + 5 * i) << "update " << i;
    }
    Update();
    EXPECT_EQ(P(plrTime), 678);
    EXPECT_EQ(P(plrTimeGain), 0);
}

TEST_F(Play, APaintedOutLevelPaysItsTimeLeftAndTheNextLevelFollows) {
    StartGame();
    Settle();
    // Every tile but one painted; the hopper stands beside the last one.
    OpenBoard(5, 5, 30, 20, 10, 8);
    for (int y = 5; y <= 20; ++y)
        for (int x = 5; x <= 30; ++x) Tile(x, y) = kTilePainted;
    Tile(11, 8) = kTileUnpainted;
    P(plrTime) = 2000;
    const float score = P(plrScore);
    const float events = P(plrScoreEvents);
    Press(kKeyRight);
    Update(8);
    Release(kKeyRight);
    EXPECT_EQ(P(plrScore), score + 1);
    EXPECT_EQ(P(plrDone), 0);
    // The next update counts no unpainted tile: the sequence starts in it.
    Update();
    EXPECT_EQ(P(plrDone), 1);
    EXPECT_EQ(bb_uzar_UZAR_MusicPlaying, kMusicStopped);
    const float timeLeft = P(plrTime);
    const float before = P(plrScore);

    int paidOutBy = 0;
    for (int i = 2; i <= 300; ++i) {
        Update();
        ASSERT_EQ(P(plrLevel), 1);
        if (i <= 101) { EXPECT_EQ(P(plrScore), before) << "no pay-out before update 101"; }
        if (paidOutBy == 0 && P(plrTime) == 0) paidOutBy = i;
    }
    EXPECT_GT(paidOutBy, 101);
    EXPECT_LT(paidOutBy, 300);
    // About a point per four updates of time.
    EXPECT_NEAR(P(plrScore) - before, timeLeft / 4, 10);
    EXPECT_EQ(P(plrScoreEvents), events + 1);  // the pay-out is not a scoring event

    Update();
    EXPECT_EQ(P(plrLevel), 2);
    EXPECT_EQ(P(plrDone), 0);
    EXPECT_EQ(P(plrTower), 2);
    EXPECT_EQ(P(plrTime), 7259);
}

// The level-complete texts on a screen of odd size: centred on whole-number
// halves of it, as every screen places its middle.
TEST_F(Play, LevelCompleteAndBonusStandOnWholeHalvesOfAnOddScreen) {
    StartGame();
    Settle();
    bb_uzar_jscrw = 801;
    bb_uzar_jscrh = 451;
    P(plrDone) = 1;  // the sequence runs
    Update();
    ASSERT_GE(P(plrDone), 2);
    // The first glyph of each text as it lies in the list handed over.
    auto firstGlyph = [](float scale, char c) -> const float * {
        for (int i = 0; i < bb_uzar_Bufferup; ++i) {
            const float *e = bb_uzar_UZAR_Buffer.Data() + i * kEntrySize;
            if (e[entryKind] == DrawKindImage && e[entrySet] == bb_uzar_UZAR_Font && e[styleScaleX] == scale &&
                e[entryFrame] == c - 32)
                return e;
        }
        return nullptr;
    };
    // Where the same text lands drawn centred on the given point.
    auto laid = [](float x, float y, const char *text, float scale) {
        const int before = bb_uzar_Sprtup;
        bb_uzar_ResetDraw();
        bb_uzar_SetSize(scale, scale);
        bb_uzar_Text(x, y, text, 1, 1);
        const float *e = bb_uzar_UZAR_Draw.Data() + before * kEntrySize;
        const std::pair<float, float> at{e[entryX], e[entryY]};
        bb_uzar_Sprtup = before;
        bb_uzar_ResetDraw();
        return at;
    };
    const struct {
        const char *text;
        float scale, x, y;
    } texts[] = {{"Level Complete", 2, 400, 451 * 0.25f}, {"Bonus", 1, 400, 225 - 32}};
    for (const auto &t : texts) {
        SCOPED_TRACE(t.text);
        const float *shown = firstGlyph(t.scale, t.text[0]);
        ASSERT_NE(shown, nullptr);
        const std::pair<float, float> want = laid(t.x, t.y, t.text, t.scale);
        EXPECT_FLOAT_EQ(shown[entryX], want.first);
        EXPECT_FLOAT_EQ(shown[entryY], want.second);
    }
}

}  // namespace
}  // namespace playtest
