// The in-play score header and the scoreboard panels drawn with the game's
// own images and font through the real renderer into a real window, read
// back and saved as scores_screens.png beside the tests.
#include "framework/scores.h"
#include "tests/framework/options_gl.h"

namespace plimtest {
namespace {

using ScoresOnScreen = ScreenPicture;

TEST_F(ScoresOnScreen, HeaderAndScoreboardWithTheGamesImages) {
    // One pixel per virtual unit, with the font and icons the overlay
    // screens use, and the lives' stars and the panel the header draws.
    Open(800, 600);
    Game().dataDir = PLIM_BUILD_DIR "/data";
    bb_uzar_LoadImg(74, "parts_stars", 32, 32, 16);
    bb_uzar_LoadImg(82, "scoreboard", 256, 256, 1);
    Game().dataDir.clear();
    ASSERT_NE(bb_uzar_UZAR_Img[74], nullptr);
    ASSERT_NE(bb_uzar_UZAR_Img[82], nullptr);

    // Normal: a full local table, the third place just recorded; an online
    // table with the player's best in it.
    const int type = 2;
    int *table = bb_uzar_UZAR_Score.Data() + type * kTypeSlots;
    const int best[5] = {12500, 9800, 7200, 3100, 900}, recent[5] = {7200, 12500, 3100, 900, 5000};
    for (int i = 0; i < 5; ++i) {
        table[tableBest + i] = best[i];
        table[tableRecent + i] = recent[i];
    }
    const int online[5] = {20000, 15000, 12500, 4000, 1000};
    const char *names[5] = {"Ada", "Bram", "Plimwick", "Dot", "Eli"};
    for (int i = 0; i < 5; ++i) {
        bb_uzar_UZAR_OnScore[type * kTypeSlots + i] = online[i];
        bb_uzar_UZAR_OnName[type * kTypeSlots + i] = names[i];
    }
    bb_uzar_UZAR_OnlineBoard = 1;
    bb_uzar_UZAR_LastPlay = type;
    bb_uzar_UZAR_LastRank = 2;
    bb_uzar_UZAR_MenuPos[2] = 1;
    bb_uzar_UZAR_MenuPos[12] = 3;
    // In play: 13000 points, ahead of the local best, behind the online
    // second place; three lives.
    bb_uzar_UZAR_GameType = type;
    bb_uzar_plr[plrScore] = bb_uzar_plr[plrShownScore] = 13000;
    bb_uzar_plr[plrLives] = 3;

    float *style = bb_uzar_UZAR_DrawStyle.Data();
    style[clsRed] = style[clsTargetRed] = 0;
    style[clsGreen] = style[clsTargetGreen] = 40;
    style[clsBlue] = style[clsTargetBlue] = 0;
    style[clsAlpha] = 1;

    const Picture p = Frame([] {
        bb_uzar_ShowScores(1, 1, 0, 0, 0, 0);
        // Where the difficulty menu puts the panel: centred on the right edge.
        bb_uzar_Draw_Scoreboard(static_cast<float>(bb_uzar_jscrw), static_cast<float>(bb_uzar_jscrh - 190));
    });
    ASSERT_TRUE(p.Save(OutputPath("scores_screens")));

    auto background = [](const Rgb &c) { return c.r == 0 && c.g == 40 && c.b == 0; };
    auto greenText = [](const Rgb &c) { return c.g > 150 && c.g > c.r + 60 && c.g > c.b + 60; };
    auto blueText = [](const Rgb &c) { return c.b > 150 && c.b > c.r + 40 && c.b >= c.g; };
    auto yellowText = [](const Rgb &c) { return c.r > 150 && c.g > 150 && c.b < 110; };
    auto orangeText = [](const Rgb &c) { return c.r > 150 && c.g > 90 && c.g < 170 && c.b < 110; };
    auto anything = [&](const Rgb &c) { return !background(c); };
    // The score "13000" in green across the top centre.
    EXPECT_GT(p.Count(360, 4, 80, 26, greenText), 40);
    // Three lives in a row under it.
    EXPECT_GT(p.Count(376, 28, 16, 16, anything), 10);
    EXPECT_GT(p.Count(392, 28, 16, 16, anything), 10);
    EXPECT_GT(p.Count(408, 28, 16, 16, anything), 10);
    // The local target, beaten: 12500 in the "1st" blue at x + 128, its
    // label in orange above it at y 8.
    EXPECT_GT(p.Count(500, 17, 60, 15, blueText), 20);
    EXPECT_GT(p.Count(510, 1, 36, 14, orangeText), 10);
    // The online target, not yet beaten: 15000 in yellow at x - 128, the name
    // in orange.
    EXPECT_GT(p.Count(240, 17, 60, 15, yellowText), 20);
    EXPECT_GT(p.Count(250, 1, 60, 14, orangeText), 10);
    // The local panel's left half on the right edge, the online one mirrored
    // on the left edge; nothing in the middle of the screen below the header.
    EXPECT_GT(p.Count(680, 300, 120, 220, anything), 5000);
    EXPECT_GT(p.Count(0, 300, 120, 220, anything), 5000);
    EXPECT_EQ(p.Count(250, 200, 300, 300, anything), 0);
    // The titles in white on the panels' bars: "Top 5" and "Online".
    auto whiteText = [](const Rgb &c) { return c.Min() > 220; };
    EXPECT_GT(p.Count(700, 302, 70, 24, whiteText), 30);
    EXPECT_GT(p.Count(36, 302, 60, 24, whiteText), 30);
    // The rows: white digits of 12500 on the local panel, of 20000 and the
    // name "Ada" on the online one.
    EXPECT_GT(p.Count(730, 344, 62, 20, whiteText), 30);
    EXPECT_GT(p.Count(48, 350, 54, 20, whiteText), 30);
    EXPECT_GT(p.Count(4, 335, 36, 18, whiteText), 15);
}

}  // namespace
}  // namespace plimtest
