// The in-play score header and the scoreboard panels drawn with the game's
// own images and font through the real renderer into a real window, read
// back and saved as scores_screens.png in the build folder.
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/glfwgame.h"
#include "framework/scores.h"
#include "tests/framework/fixture.h"

namespace {

using GlfwTestGame = plimtest::TestGameOf<BBGlfwGame>;

GlfwTestGame &Game() {
    static GlfwTestGame *game = [] {
        glfwSetErrorCallback(onGlfwError);
        if (!glfwInit()) {
            std::fprintf(stderr, "glfwInit failed: these tests need a display\n");
            std::abort();
        }
        return new GlfwTestGame;
    }();
    return *game;
}

constexpr int kW = 800, kH = 600;  // one pixel per virtual unit

struct Picture {
    std::vector<unsigned char> rgba;  // rows from the top
    const unsigned char *At(int x, int y) const { return rgba.data() + (y * kW + x) * 4; }
    // Pixels in the box [x0, x1) x [y0, y1) for which `match` holds.
    int Count(int x0, int y0, int x1, int y1, const std::function<bool(int, int, int)> &match) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char *p = At(x, y);
                n += match(p[0], p[1], p[2]);
            }
        return n;
    }
    bool Save(const std::string &path) const {
        const std::string raw = path + ".rgba";
        std::FILE *f = std::fopen(raw.c_str(), "wb");
        if (!f) return false;
        std::fwrite(rgba.data(), 1, rgba.size(), f);
        std::fclose(f);
        const bool ok = plimtest::Shell("convert -size " + std::to_string(kW) + "x" + std::to_string(kH) +
                                        " -depth 8 rgba:" + raw + " PNG24:" + path);
        std::remove(raw.c_str());
        return ok;
    }
};

class ScoresOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        Game();
        bb_app_Init();
        bb_uzar_InitState();
        bb_uzar_ResetDraw();
        Game().SetDeviceWindow(kW, kH, 6);
        bb_app_ValidateDeviceWindow(false);
        graphics_ = std::make_unique<gxtkGraphics>();
        bb_graphics_device = graphics_.get();
    }
    void TearDown() override {
        for (c_Image *&image : bb_uzar_UZAR_Img) {
            delete image;
            image = nullptr;
        }
        bb_graphics_Init();
        graphics_.reset();
    }
    Picture Render() {
        graphics_->BeginRender();
        bb_graphics_BeginRender();
        bb_uzar_RenderWorld();
        bb_graphics_EndRender();
        graphics_->EndRender();  // the last batch goes out here
        Picture p;
        p.rgba.resize(static_cast<std::size_t>(kW * kH * 4));
        std::vector<unsigned char> bottomUp(p.rgba.size());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        for (int y = 0; y < kH; ++y)
            std::copy_n(bottomUp.data() + (kH - 1 - y) * kW * 4, kW * 4, p.rgba.data() + y * kW * 4);
        return p;
    }
    std::unique_ptr<gxtkGraphics> graphics_;
};

TEST_F(ScoresOnScreen, HeaderAndScoreboardWithTheGamesImages) {
    // The game's own content, as the loader brings it in.
    Game().dataDir = PLIM_BUILD_DIR "/data";
    bb_uzar_UZAR_GameNum = 513;
    bb_uzar_LoadFont(99, "bandwidth");
    bb_uzar_LoadImg(74, "parts_stars", 32, 32, 16);
    bb_uzar_LoadImg(90, "icons", 128, 128, 16);
    bb_uzar_LoadImg(82, "scoreboard", 256, 256, 1);
    Game().dataDir.clear();
    ASSERT_NE(bb_uzar_UZAR_Img[82], nullptr);
    ASSERT_NE(bb_uzar_UZAR_Img[90], nullptr);
    ASSERT_NE(bb_uzar_UZAR_Font, 0);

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
    Render();  // lays out the virtual screen: 800 x 600

    bb_uzar_ShowScores(1, 1, 0, 0, 0, 0);
    // Where the difficulty menu puts the panel: centred on the right edge.
    bb_uzar_Draw_Scoreboard(static_cast<float>(bb_uzar_jscrw), static_cast<float>(bb_uzar_jscrh - 190));
    bb_uzar_Buffer();
    const Picture p = Render();
    ASSERT_TRUE(p.Save(PLIM_BUILD_DIR "/scores_screens.png"));

    auto background = [](int r, int g, int b) { return r == 0 && g == 40 && b == 0; };
    auto greenText = [](int r, int g, int b) { return g > 150 && g > r + 60 && g > b + 60; };
    auto blueText = [](int r, int g, int b) { return b > 150 && b > r + 40 && b >= g; };
    auto yellowText = [](int r, int g, int b) { return r > 150 && g > 150 && b < 110; };
    auto orangeText = [](int r, int g, int b) { return r > 150 && g > 90 && g < 170 && b < 110; };
    auto anything = [&](int r, int g, int b) { return !background(r, g, b); };
    // The score "13000" in green across the top centre.
    EXPECT_GT(p.Count(360, 4, 440, 30, greenText), 40);
    // Three lives in a row under it.
    EXPECT_GT(p.Count(376, 28, 392, 44, anything), 10);
    EXPECT_GT(p.Count(392, 28, 408, 44, anything), 10);
    EXPECT_GT(p.Count(408, 28, 424, 44, anything), 10);
    // The local target, beaten: 12500 in the "1st" blue at x + 128, its
    // label in orange above it at y 8.
    EXPECT_GT(p.Count(500, 17, 560, 32, blueText), 20);
    EXPECT_GT(p.Count(510, 1, 546, 15, orangeText), 10);
    // The online target, not yet beaten: 15000 in yellow at x - 128, the name
    // in orange.
    EXPECT_GT(p.Count(240, 17, 300, 32, yellowText), 20);
    EXPECT_GT(p.Count(250, 1, 310, 15, orangeText), 10);
    // The local panel's left half on the right edge, the online one mirrored
    // on the left edge; nothing in the middle of the screen below the header.
    EXPECT_GT(p.Count(680, 300, 800, 520, anything), 5000);
    EXPECT_GT(p.Count(0, 300, 120, 520, anything), 5000);
    EXPECT_EQ(p.Count(250, 200, 550, 500, anything), 0);
    // The titles in white on the panels' bars: "Top 5" and "Online".
    auto whiteText = [](int r, int g, int b) { return r > 220 && g > 220 && b > 220; };
    EXPECT_GT(p.Count(700, 302, 770, 326, whiteText), 30);
    EXPECT_GT(p.Count(36, 302, 96, 326, whiteText), 30);
    // The rows: white digits of 12500 on the local panel, of 20000 and the
    // name "Ada" on the online one.
    EXPECT_GT(p.Count(730, 344, 792, 364, whiteText), 30);
    EXPECT_GT(p.Count(48, 350, 102, 370, whiteText), 30);
    EXPECT_GT(p.Count(4, 335, 40, 353, whiteText), 15);
}

}  // namespace
