// Level set-up through the real game: where the hopper starts and when its
// first tile is painted, the themes level by level with their tiles, tune
// and clear colour, and what a tower sheet too small for its frames does.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "engine/graphics/graphics.h"
#include "game/layouts.h"
#include "tests/game/play_fixture.h"

namespace playtest {
namespace {

namespace fs = std::filesystem;

using LevelSetUp = Play;

TEST_F(LevelSetUp, TheHopperStartsOnATileNearTheMiddlePaintedOnTheFirstPlayedUpdate) {
    for (int clock : {1000, 2345, 31337, 77777, 123456, 999999}) {
        SCOPED_TRACE("clock " + std::to_string(clock));
        Boot(clock);
        StartGame();
        const int x = static_cast<int>(P(plrCellX)), y = static_cast<int>(P(plrCellY));
        EXPECT_GE(x, 17);
        EXPECT_LE(x, 21);
        EXPECT_GE(y, 2);
        EXPECT_LE(y, 26);
        EXPECT_EQ(Tile(x, y), kTileUnpainted);

        // Four updates of start delay show the score and nothing else; the
        // level must not count as painted out while its tiles go uncounted.
        for (int i = 0; i < 4; ++i) {
            Update();
            EXPECT_EQ(Tile(x, y), kTileUnpainted);
            EXPECT_EQ(P(plrScore), 0);
            EXPECT_EQ(P(plrDone), 0);
            EXPECT_EQ(P(plrLevel), 1);
        }
        // The fifth is the first played one: the start tile is painted while
        // the hopper is still dropping in and the tower still rising.
        Update();
        EXPECT_EQ(Tile(x, y), kTilePainted);
        EXPECT_EQ(P(plrScore), 1);
        EXPECT_LT(P(plrDrop), 0);
        EXPECT_GT(P(plrBuild), 0);
    }
}

TEST_F(LevelSetUp, EveryLayoutTheGeneratorPicksGivesAStartTileInTheSearchedArea) {
    StartGame();
    // Many set-ups in a row from one generator: a fresh layout each time,
    // the tower sheet reloaded into its slot each time.
    std::vector<bool> seen(bb_levs_Count, false);
    for (int i = 0; i < 400; ++i) {
        bb_game_App->p_GetLev();
        const int x = static_cast<int>(P(plrCellX)), y = static_cast<int>(P(plrCellY));
        ASSERT_EQ(Tile(x, y), kTileUnpainted) << "set-up " << i;
        ASSERT_TRUE(x >= 17 && x <= 21 && y >= 2 && y <= 26) << x << "," << y;
        for (int n = 0; n < bb_levs_Count; ++n) {
            const String cells = bb_levs_GetLevDat(n);
            bool same = true;
            for (int c = 0; c < 1064 && same; ++c) same = (Tile(c % 38, c / 38) > 0) == (cells[c] == '1');
            if (same) seen[n] = true;
        }
    }
    int distinct = 0;
    for (bool s : seen) distinct += s;
    // 400 draws out of 300 layouts reach well over half of them.
    EXPECT_GT(distinct, 200);
}

TEST_F(LevelSetUp, ThemesFollowOneAnotherWithTheirTilesTuneAndColour) {
    struct Theme {
        int r, g, b;
    };
    const Theme colours[] = {{40, 120, 180}, {0, 0, 0}, {0, 80, 0}, {120, 0, 0}};
    StartGame();
    for (int level = 1; level <= 8; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        if (level > 1) bb_game_App->p_GetLev();
        const int theme = (level - 1) % 4 + 1;
        EXPECT_EQ(P(plrLevel), level);
        EXPECT_EQ(P(plrTower), theme);
        EXPECT_EQ(bb_uzar_UZAR_LastTune.ToUtf8(), "Learning" + std::to_string(theme));
        EXPECT_EQ(P(plrTime), 7259);
        EXPECT_EQ(P(plrBuild), 90);
        EXPECT_EQ(P(plrDrop), -bb_uzar_jscrh);
        c_Image *tiles = bb_uzar_UZAR_Img[kImageTower];
        ASSERT_NE(tiles, nullptr);
        EXPECT_EQ(tiles->m_frames.Length(), 4);
        EXPECT_EQ(tiles->m_width, 16);
        EXPECT_EQ(tiles->m_height, 128);
        Update();
        const float *style = bb_uzar_UZAR_DrawStyle.Data();
        const Theme &c = colours[theme - 1];
        EXPECT_EQ(style[clsTargetRed], c.r);
        EXPECT_EQ(style[clsTargetGreen], c.g);
        EXPECT_EQ(style[clsTargetBlue], c.b);
    }
}

// A data folder whose first tower sheet is smaller than the four 16 x 128
// frames asked of it.
class ShortTowerSheet : public Play {
protected:
    void SetUp() override {
        fs::copy(DataDir(), dir_, fs::copy_options::recursive);
        std::vector<unsigned char> pixels(16 * 128 * 4, 200);
        ASSERT_NE(stbi_write_png((dir_ / "513" / "tower1.png").c_str(), 16, 128, 4, pixels.data(), 16 * 4), 0);
        Boot(1000, dir_.string());
    }
    void TearDown() override {
        Play::TearDown();
        fs::remove_all(dir_);
    }
    fs::path dir_ = fs::temp_directory_path() / ("plim_short_tower_" + std::to_string(getpid()));
};

TEST_F(ShortTowerSheet, IsTreatedAsMissingAndThePlayGoesOn) {
    // The loader asked for it once already, and the first level asks again.
    EXPECT_EQ(bb_uzar_UZAR_Img[kImageTower], nullptr);
    StartGame();
    EXPECT_EQ(bb_uzar_UZAR_Img[kImageTower], nullptr);
    Update(100);
    EXPECT_EQ(bb_uzar_UZAR_EndofGame, 0);
    EXPECT_GT(P(plrScore), 0);
    // The next theme's sheet is whole and takes the slot again.
    bb_game_App->p_GetLev();
    ASSERT_NE(bb_uzar_UZAR_Img[kImageTower], nullptr);
    EXPECT_EQ(bb_uzar_UZAR_Img[kImageTower]->m_frames.Length(), 4);
}

}  // namespace
}  // namespace playtest
