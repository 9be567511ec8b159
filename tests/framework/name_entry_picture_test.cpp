// Name entry through the real renderer with the generated font and icons.
#include <algorithm>

#include "tests/framework/options_gl.h"

namespace {

using namespace plimtest;

class NameEntryPicture : public ScreenPicture {};

TEST_F(NameEntryPicture, AHalfSpelledName) {
    Open(800, 600);
    const char *name = "PLIMWICK";
    for (int i = 0; name[i]; ++i) bb_uzar_UZAR_Username[i] = name[i] - 32;
    bb_uzar_UZAR_MenuPos[47] = 8;  // the cursor on the first empty box
    bb_uzar_UZAR_OptCred = kOverlayNameEntry;
    for (int i = 0; i < 80; ++i) Update([] { bb_uzar_EnterName(); });
    const Picture p = Frame([] { bb_uzar_EnterName(); });
    ASSERT_TRUE(p.Save(OutputPath("name_entry_screen")));

    auto boxX = [](int i) { return 400 - 192 + 32 * i; };
    // Letters in the first eight boxes, none in the rest.
    for (int i = 0; i < 13; ++i) {
        const int light = p.Light(boxX(i) - 16, 300 - 16, 30, 30);
        if (i < 8)
            EXPECT_GT(light, 15) << "box " << i;
        else
            EXPECT_EQ(light, 0) << "box " << i;
    }
    // Each letter sits in the middle of its box: nothing above the box, the
    // ink's middle on the box's middle.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(p.Light(boxX(i) - 16, 300 - 30, 30, 13), 0) << "above box " << i;
        int left = 1000, right = -1, top = 1000, bottom = -1;
        for (int y = 300 - 20; y < 300 + 20; ++y)
            for (int x = boxX(i) - 16; x < boxX(i) + 14; ++x)
                if (p.At(x, y).Min() > 200) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, left) << "box " << i;
        EXPECT_NEAR((left + right) / 2.0, boxX(i) - 1, 3) << "box " << i;
        EXPECT_NEAR((top + bottom) / 2.0, 300 - 1, 3) << "box " << i;
    }
    // The cursor box is raised and green; the others are orange.
    const Rgb cursor = p.At(boxX(8) - 12, 292 + 10), other = p.At(boxX(10) - 12, 300 + 10);
    EXPECT_GT(cursor.g, cursor.r + 40) << cursor;
    EXPECT_GT(other.r, other.g + 30) << other;
    EXPECT_GT(other.g, other.b) << other;
    // The arrows above and below the cursor box, the title, the finish icon
    // and its labels.
    EXPECT_GT(p.Light(boxX(8) - 24, 292 - 80, 40, 40), 10) << "upper arrow";
    EXPECT_GT(p.Light(boxX(8) - 24, 292 + 40, 40, 40), 10) << "lower arrow";
    EXPECT_GT(p.Light(220, 155, 360, 35), 200) << "Enter Your Name";
    EXPECT_GT(p.Count(0, 0, 96, 76, [](const Rgb &c) { return c.Max() > 150; }), 200) << "finish icon";
    EXPECT_GT(p.Light(20, 76, 56, 16), 20) << "Finish";
}

}  // namespace
