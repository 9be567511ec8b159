// The options screen through the real renderer with the generated art: the
// list after it glided into place, and after it followed the selection to the
// last row.
#include "tests/framework/options_gl.h"

namespace {

using namespace plimtest;

class OptionsPicture : public ScreenPicture {
protected:
    Picture Settle(int updates) {
        for (int i = 1; i < updates; ++i) Update([] { bb_uzar_Options(); });
        return Frame([] { bb_uzar_Options(); });
    }
};

TEST_F(OptionsPicture, OpenedFromTheMenu) {
    Open(800, 600);
    bb_uzar_SetDefaults();
    bb_uzar_LockKeys();
    bb_uzar_UZAR_MenuPos[47] = 128;
    bb_uzar_UZAR_OptCred = kOverlayOptions;
    const Picture p = Settle(90);
    ASSERT_TRUE(p.Save(OutputPath("options_screen")));
    EXPECT_EQ(bb_uzar_UZAR_MenuPos[48], 128);

    // "Back" (selected: bright red) and "Fullscreen [F11]" (dim orange).
    const Rgb back = p.At(580, 150), fullscreen = p.At(580, 266);
    EXPECT_GT(back.r, 180) << back;
    EXPECT_LT(back.g, 110) << back;
    EXPECT_LT(back.b, 110) << back;
    EXPECT_GT(fullscreen.r, fullscreen.g) << fullscreen;
    EXPECT_GT(fullscreen.g, fullscreen.b) << fullscreen;
    EXPECT_LT(fullscreen.r, back.r) << "the selected row is the brighter";
    // Labels above the panels, the icons in their dark squares.
    EXPECT_GT(p.Light(192, 72, 80, 24), 20) << "Back";
    EXPECT_GT(p.Light(192, 188, 200, 24), 60) << "Fullscreen [F11]";
    const int iconPixels = p.Count(193, 95, 64, 64, [&](const Rgb &c) { return c.Max() > 120; });
    EXPECT_GT(iconPixels, 100);
    // The SFX markers: the "#" at 7 and the dots before it, nothing past 10.
    EXPECT_GT(p.Light(456, 350, 22, 24), 10) << "#";
    EXPECT_GT(p.Light(304, 352, 16, 20), 2) << "the first dot";
    EXPECT_EQ(p.Light(560, 320, 48, 80), 0);
    // The tiled background everywhere else, never black.
    for (auto [x, y] : {std::pair{10, 10}, std::pair{790, 590}, std::pair{100, 400}})
        EXPECT_GT(p.At(x, y).Max(), 30) << x << "," << y << p.At(x, y);
}

TEST_F(OptionsPicture, TheLastRowsInAWideWindow) {
    Open(1280, 720);  // a virtual screen of 800 x 450
    bb_uzar_SetDefaults();
    bb_uzar_UZAR_Set[setScreenshot] = 1;
    bb_uzar_UZAR_MenuPos[47] = bb_uzar_UZAR_MenuPos[48] = 128;
    bb_uzar_UZAR_MenuPos[49] = 7;  // "Framerate [F1]", the list following it
    bb_uzar_UZAR_OptCred = kOverlayOptions;
    const Picture p = Settle(120);
    ASSERT_TRUE(p.Save(OutputPath("options_screen_wide")));
    const int last = bb_uzar_UZAR_MenuPos[48] + 116 * 7;
    // In view (the list overshoots a little while it catches up).
    EXPECT_LE(last, 450 - 63);
    EXPECT_GT(last, 63);
    const double s = 1.6;  // pixels per virtual unit
    // "Off" of the frame rate, left of centre; "On" of screenshot mode, right.
    EXPECT_GT(p.Light(static_cast<int>((400 + 72 - 60) * s), static_cast<int>((last - 22) * s), static_cast<int>(60 * s),
                      static_cast<int>(30 * s)),
              30);
    EXPECT_GT(p.Light(static_cast<int>((400 + 72) * s), static_cast<int>((last - 116 - 22) * s), static_cast<int>(60 * s),
                      static_cast<int>(30 * s)),
              30);
}

}  // namespace
