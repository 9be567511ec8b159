// Framework state: start values, the shared generator and the point helpers.
#include <gtest/gtest.h>

#include <vector>

#include "engine/app/app.h"
#include "engine/app/bbgame.h"
#include "framework/game_reset.h"
#include "framework/numeric.h"
#include "framework/particles.h"
#include "framework/points.h"
#include "framework/random.h"
#include "framework/state.h"

namespace {

// The clock the framework reads for time seeds: the test sets now, and a clock-seeded SeedRnd then
// takes that value (5000 becomes UZAR_Seed 5000).
class ClockGame : public BBGame {
public:
    int now = 1000;
    int Millisecs() override { return now; }
};

class FrameworkState : public ::testing::Test {
protected:
    // Runs before each test, so every test starts from the state StartValues checks, with the seed
    // back at 1234.
    void SetUp() override {
        bb_app_Init();
        bb_uzar_InitState();
    }
    ClockGame game_;
};

TEST_F(FrameworkState, StartValues) {
    EXPECT_EQ(bb_uzar_UZAR_Draw.Length(), 150000);
    EXPECT_EQ(bb_uzar_grid.Length(), 5500000);
    EXPECT_EQ(bb_uzar_UZAR_Cred.Length(), 1024);
    EXPECT_EQ(bb_uzar_UZAR_Keyword.Length(), 7);
    EXPECT_EQ(bb_uzar_jscrw, 800);
    EXPECT_EQ(bb_uzar_jscrh, 600);
    EXPECT_EQ(bb_random_Seed, 1234);
    EXPECT_EQ(bb_uzar_UZAR_Loader, 1);
    EXPECT_EQ(bb_uzar_UZAR_Levels, 3);
    EXPECT_EQ(bb_uzar_UZAR_FontKern[0], 24);     // space
    // The kerning table starts at character 32, so 'i' (105) sits at index 73.
    EXPECT_EQ(bb_uzar_UZAR_FontKern['i' - 32], 11);
    EXPECT_EQ(bb_uzar_UZAR_FontKern[127 - 32], 0);
    EXPECT_EQ(bb_uzar_UZAR_Img[149], nullptr);
}

TEST_F(FrameworkState, GeneratorFollowsItsRecurrence) {
    bb_random_Seed = 0;
    float r = bb_random_Rnd();
    // From seed 0 the step gives 0 * 1664525 + 1013904223, and Rnd returns the top 24 bits of the
    // new seed divided by 2^24.
    EXPECT_EQ(static_cast<unsigned>(bb_random_Seed), 1013904223u);
    EXPECT_FLOAT_EQ(r, static_cast<float>(1013904223u >> 8) / 16777216.0f);
    bb_random_Seed = -1;  // wraps modulo 2^32
    bb_random_Rnd();
    // -1 reads as 0xFFFFFFFF, so the expected seed is 1013904223 - 1664525 = 1012239698 once the
    // product wraps.
    EXPECT_EQ(static_cast<unsigned>(bb_random_Seed), 0xFFFFFFFFu * 1664525u + 1013904223u);
}

TEST_F(FrameworkState, RandCoversItsRangeEvenly) {
    bb_uzar_SeedRnd(99);
    std::vector<int> counts(40, 0);
    // 380000 draws over the 38 values 0..37 expect 10000 each; the check allows 10 percent, 1000
    // either way.
    const int draws = 380000;
    for (int i = 0; i < draws; ++i) {
        int v = bb_uzar_Rand(0, 37);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 37);
        ++counts[static_cast<std::size_t>(v)];
    }
    for (int v = 0; v <= 37; ++v) {
        EXPECT_NEAR(counts[static_cast<std::size_t>(v)], draws / 38, draws / 38 / 10) << v;
    }
    // A narrow range must still stay within both of its inclusive ends.
    for (int i = 0; i < 1000; ++i) {
        int v = bb_uzar_Rand(3, 5);
        ASSERT_TRUE(v >= 3 && v <= 5);
    }
}

TEST_F(FrameworkState, FixedSeedsRepeatAndClockSeedsDiffer) {
    auto sequence = [] {
        std::vector<float> out;
        for (int i = 0; i < 8; ++i) out.push_back(bb_random_Rnd());
        return out;
    };
    bb_uzar_SeedRnd(42);
    auto a = sequence();
    bb_uzar_SeedRnd(42);
    EXPECT_EQ(sequence(), a);
    EXPECT_EQ(bb_uzar_UZAR_Seed, 42);

    // With the clock at 5000 and then 5017, the two clock seeds differ, so the sequences must too.
    game_.now = 5000;
    bb_uzar_SeedRnd(kClockSeed);
    EXPECT_EQ(bb_uzar_UZAR_Seed, 5000);
    auto first = sequence();
    game_.now = 5017;
    bb_uzar_SeedRnd(kClockSeed);
    EXPECT_NE(sequence(), first);
}

TEST_F(FrameworkState, GimmeAwardsPointsAndPopUps) {
    bb_uzar_Gimme(100, 50, 60, 1);
    EXPECT_EQ(bb_uzar_plr[plrScore], 100);
    EXPECT_EQ(bb_uzar_plr[plrScoreEvents], 1);
    EXPECT_EQ(bb_uzar_UZAR_Partto, 1);
    // The first pop-up fills record 1, the ten floats from part[10], and carries the call's 50, 60
    // and 100.
    const float popup[10] = {10, 50, 60, 0, 0, 0, 0, 1, 100, 3};
    for (int s = 0; s < 10; ++s) EXPECT_EQ(bb_uzar_part[10 + s], popup[s]) << s;

    bb_uzar_Gimme(5, kNoPopup, 0, 1);  // points, no pop-up
    EXPECT_EQ(bb_uzar_plr[plrScore], 105);
    EXPECT_EQ(bb_uzar_UZAR_Partto, 1);

    // Players 0 and 8 score nothing, yet each still adds a pop-up, moving Partto from 1 to 3.
    for (int player : {0, 8}) {
        bb_uzar_Gimme(7, 1, 1, player);  // pop-up, no points
    }
    EXPECT_EQ(bb_uzar_plr[plrScore], 105);
    EXPECT_EQ(bb_uzar_UZAR_Partto, 3);

    bb_uzar_Gimme(1, 1, 1, 2);
    // Player 2's score lies one player record past player 1's.
    EXPECT_EQ(bb_uzar_plr[kPlayerRecord + plrScore], 1);
}

TEST_F(FrameworkState, PopUpRingWrapsBeforeRecord250) {
    // After 600 pop-ups the ring index has wrapped several times without reaching 250, so records
    // from part[2500] stay zero.
    for (int i = 0; i < 600; ++i) {
        bb_uzar_Gimme(1, 1, 1, 1);
        ASSERT_LT(bb_uzar_UZAR_Partto, 250);
    }
    for (int slot = 2500; slot < 2600; ++slot) EXPECT_EQ(bb_uzar_part[slot], 0) << slot;
}

TEST_F(FrameworkState, EndGameKeepsTheFirstReason) {
    bb_uzar_EndGame(kEndTimeUp);
    bb_uzar_EndGame(kEndQuit);
    EXPECT_EQ(bb_uzar_UZAR_EndofGame, 1);
    EXPECT_EQ(bb_uzar_UZAR_EndReason, kEndTimeUp);
}

TEST_F(FrameworkState, FreeObjAndResets) {
    EXPECT_EQ(bb_uzar_FreeObj(10, 10), 0);
    bb_uzar_obj[0] = 1;
    bb_uzar_obj[10] = 1;
    EXPECT_EQ(bb_uzar_FreeObj(10, 10), 20);
    // With slots 0 and 10 taken the search moves on to 20; a first argument of 1 or -1 gives -1,
    // while 5000 still gives 20.
    EXPECT_EQ(bb_uzar_FreeObj(1, 10), -1);
    EXPECT_EQ(bb_uzar_FreeObj(-1, 10), -1);
    EXPECT_EQ(bb_uzar_FreeObj(5000, 10), 20);

    bb_uzar_obj[5099] = 3;
    bb_uzar_obj[5100] = 4;
    // Each reset clears its array up to a fixed end: obj through 5099, part through 2500, and grid
    // and plr past the indices set here.
    bb_uzar_ResetObjs();
    EXPECT_EQ(bb_uzar_obj[5099], 0);
    EXPECT_EQ(bb_uzar_obj[5100], 4);  // beyond the reset range
    bb_uzar_part[2500] = 1;
    bb_uzar_part[2501] = 1;
    bb_uzar_ResetParticles();
    EXPECT_EQ(bb_uzar_part[2500], 0);
    EXPECT_EQ(bb_uzar_part[2501], 1);
    bb_uzar_grid[4999999] = 1;
    bb_uzar_ResetGrid();
    EXPECT_EQ(bb_uzar_grid[4999999], 0);
    bb_uzar_plr[1023] = 1;
    bb_uzar_ResetPlrs();
    EXPECT_EQ(bb_uzar_plr[1023], 0);
}

}  // namespace
