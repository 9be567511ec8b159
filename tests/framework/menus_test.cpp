// The title-menu helpers: switching modes and image buttons with their hit
// squares, on the real input device.
#include "tests/framework/fixture.h"

namespace {

using MenuHelpers = plimtest::Framework;

TEST_F(MenuHelpers, GotoSetsTheModeAndATypeOfZeroOrMore) {
    struct Case {
        int mode, type;
        int wantType;
    };
    const Case cases[] = {{11, 3, 3}, {10, -1, 3}, {0, 0, 0}, {1, -5, 0}};
    for (const Case &c : cases) {
        bb_uzar_Goto(c.mode, c.type);
        EXPECT_EQ(bb_uzar_UZAR_GameMode, c.mode);
        EXPECT_EQ(bb_uzar_UZAR_GameType, c.wantType);
    }
}

TEST_F(MenuHelpers, AButtonIsASquareOfItsFrameWidthScaledByTheStyle) {
    bb_uzar_UZAR_ImgW[90] = 128;
    bb_uzar_UZAR_ImgD[90] = 16;
    bb_uzar_UZAR_Scale = 1;
    struct Case {
        float scale;
        float px, py;
        int hit;
    };
    // A button at (200, 200): 128 wide at scale 1, 64 at 0.5; edges count.
    const Case cases[] = {{1, 264, 200, 1}, {1, 265, 200, 0}, {1, 136, 136, 1}, {0.5f, 232, 232, 1},
                          {0.5f, 233, 200, 0}, {0.5f, 200, 167, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + " at " + std::to_string(c.px) + ", " + std::to_string(c.py));
        Mouse(c.px, c.py, true);
        Update();
        bb_uzar_Sprtup = 0;
        bb_uzar_ResetDraw();
        bb_uzar_SetSize(c.scale, kSameScale);
        EXPECT_EQ(bb_uzar_Button(90, 200, 200, 18), c.hit);
        ASSERT_EQ(bb_uzar_Sprtup, 1);
        EXPECT_EQ(Entry(0)[entryFrame], 2);  // frames wrap at the set's count
        Mouse(c.px, c.py, false);
        Update();
    }
    // Sets outside 1..99 draw nothing and cannot be hit.
    Mouse(200, 200, true);
    Update();
    for (int set : {0, 100, 120}) {
        bb_uzar_Sprtup = 0;
        bb_uzar_UZAR_ImgW[set] = 128;
        EXPECT_EQ(bb_uzar_Button(set, 200, 200, 0), 0);
        EXPECT_EQ(bb_uzar_Sprtup, 0);
    }
    Mouse(200, 200, false);
}

}  // namespace
