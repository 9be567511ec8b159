// The credits through the real renderer with the generated art: a record at
// full size in its glow, the header, the heading list and the corner.
#include "tests/framework/options_gl.h"

namespace {

using namespace plimtest;

class CreditsPicture : public ScreenPicture {};

TEST_F(CreditsPicture, ARecordInItsGlow) {
    Open(800, 600);
    bb_uzar_DefaultCredits();
    bb_uzar_AddCredit("", "", "", "", "");
    bb_uzar_UZAR_Set[setGamesPlayed] = 3;
    bb_uzar_UZAR_CredTickB = 35;  // "Window and Input"
    bb_uzar_UZAR_CredTickA = 10;  // 90 degrees, full size, when the picture is taken
    bb_uzar_UZAR_OptCred = kOverlayCredits;
    for (int i = 0; i < 79; ++i) Update([] { bb_uzar_Credits(); });
    const Picture p = Frame([] { bb_uzar_Credits(); });
    ASSERT_TRUE(p.Save(OutputPath("credits_screen")));
    EXPECT_EQ(bb_uzar_UZAR_CredTickA, 90);

    // The five lines of the record, one above the other round the middle.
    for (int line = 0; line < 5; ++line)
        EXPECT_GT(p.Light(200, 300 + (line - 2) * 32 - 12, 400, 24), 40) << "line " << line;
    // The glow: coloured light round the middle, brighter than the edges.
    const int glow = p.Count(250, 150, 300, 300, [](const Rgb &c) { return c.Max() > 150; });
    EXPECT_GT(glow, 5000);
    // The header top left, the engine's corner bottom right, the heading
    // list down the left edge and the counts top right.
    // Every header line stands clear of the emblems.
    EXPECT_GT(p.Light(40, 14, 112, 20), 20) << "A Game by";
    EXPECT_GT(p.Light(80, 70, 32, 20), 30) << "for";
    EXPECT_GT(p.Light(630, 462, 140, 20), 150) << "Created using";
    EXPECT_GT(p.Light(630, 558, 140, 20), 150) << "its own engine";
    // The emblems, drawn at their own size, fill the room between their
    // header lines and keep out of the lines' bands.
    auto orange = [](const Rgb &c) { return c.r > 200 && c.b < 100; };
    auto blue = [](const Rgb &c) { return c.b > 200 && c.r < 120; };
    EXPECT_GT(p.Count(56, 88, 80, 80, orange), 1000) << "maker's emblem";
    EXPECT_EQ(p.Count(40, 60, 112, 28, orange), 0) << "maker's emblem reaching up to \"for\"";
    EXPECT_EQ(p.Count(40, 170, 112, 30, orange), 0) << "maker's emblem reaching down";
    EXPECT_GT(p.Count(664, 482, 80, 76, blue), 1000) << "engine's emblem";
    EXPECT_EQ(p.Count(640, 440, 128, 38, blue), 0) << "engine's emblem reaching up to \"Created using\"";
    EXPECT_EQ(p.Count(640, 562, 128, 28, blue), 0) << "engine's emblem reaching down to its line";
    EXPECT_GT(p.Light(4, 400, 80, 16), 5) << "the first heading";
    EXPECT_GT(p.Light(700, 4, 100, 20), 20) << "Plays : 3";
    EXPECT_GT(p.Light(700, 26, 100, 20), 20) << "800:600";
}

TEST_F(CreditsPicture, TheWidestRecordInAWideWindow) {
    Open(1280, 720);  // a virtual screen of 800 x 450
    bb_uzar_DefaultCredits();
    bb_uzar_AddCredit("", "", "", "", "");
    bb_uzar_UZAR_CredTickB = 30;  // "Font", the longest lines
    bb_uzar_UZAR_CredTickA = 10;
    bb_uzar_UZAR_OptCred = kOverlayCredits;
    for (int i = 0; i < 79; ++i) Update([] { bb_uzar_Credits(); });
    const Picture p = Frame([] { bb_uzar_Credits(); });
    ASSERT_TRUE(p.Save(OutputPath("credits_screen_wide")));
    // The longest line stays clear of both window edges.
    const int y = static_cast<int>((225 + 64 - 12) * 1.6);
    EXPECT_GT(p.Light(0, y, 1280, static_cast<int>(24 * 1.6)), 200);
    EXPECT_EQ(p.Light(0, y, 12, static_cast<int>(24 * 1.6)), 0);
    EXPECT_EQ(p.Light(1268, y, 12, static_cast<int>(24 * 1.6)), 0);
}

}  // namespace
