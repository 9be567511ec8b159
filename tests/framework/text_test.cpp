// Text layout: where each glyph lands, which frame it shows, and the small
// string helpers.
#include <cmath>
#include <tuple>
#include <vector>

#include "tests/framework/fixture.h"

namespace {

class Text : public plimtest::Framework {
protected:
    void SetUp() override {
        Framework::SetUp();
        bb_uzar_UZAR_Font = 99;
        bb_uzar_UZAR_ImgD[99] = 128;
        bb_uzar_ResetDraw();
    }

    struct Glyph {
        float x, y;
        int frame;
    };
    // The glyphs recorded since the list was last emptied, and empties it.
    static std::vector<Glyph> Glyphs() {
        std::vector<Glyph> out;
        for (int i = 0; i < bb_uzar_Sprtup; ++i) {
            const float *e = Entry(i);
            EXPECT_EQ(e[entryKind], DrawKindImage);
            EXPECT_EQ(e[entrySet], 99);
            out.push_back({e[entryX], e[entryY], static_cast<int>(e[entryFrame])});
        }
        bb_uzar_Sprtup = 0;
        return out;
    }
};

TEST_F(Text, PlacesGlyphsByTheKerningTable) {
    struct Case {
        float x, y;
        const char *text;
        float alignX, alignY, scale;
        std::vector<std::tuple<float, float, int>> glyphs;
        int result;
    };
    const Case cases[] = {
        // The leading space is at 100 and is not drawn; A is 22 wide.
        {100, 50, "AB", 0, 0, 1, {{124, 72, 'A' - 32}, {146, 72, 'B' - 32}}, 168},
        // Centred: the estimate is 24 + 22 (all but the last character).
        {100, 50, "AB", 1, 0, 1, {{101, 72, 'A' - 32}, {123, 72, 'B' - 32}}, 145},
        {100, 50, "AB", 2, 0, 1, {{78, 72, 'A' - 32}, {100, 72, 'B' - 32}}, 122},
        // Vertically centred and bottom-aligned lines.
        {100, 50, "AB", 0, 1, 1, {{124, 50, 'A' - 32}, {146, 50, 'B' - 32}}, 168},
        {100, 50, "AB", 0, 2, 1, {{124, 28, 'A' - 32}, {146, 28, 'B' - 32}}, 168},
        // Half scale: half the advances and half the line height.
        {0, 0, "il", 0, 0, 0.5f, {{12, 11, 'i' - 32}, {17.5f, 11, 'l' - 32}}, 22},
        // The two characters backslash and n break the line: 38 units down,
        // starting 38 units in.
        {0, 0, "A\\nB", 0, 0, 1, {{24, 22, 'A' - 32}, {38, 60, 'B' - 32}}, 60},
        {0, 0, "A\\nB\\nC", 0, 0, 1, {{24, 22, 'A' - 32}, {38, 60, 'B' - 32}, {38, 98, 'C' - 32}}, 60},
        // A lone backslash is a glyph like any other.
        {0, 0, "\\", 0, 0, 1, {{24, 22, '\\' - 32}}, 46},
        // Code 127 has a glyph but no width.
        {0, 0, "\x7F A", 0, 0, 1, {{24, 22, 95}, {24 + 0 + 24, 22, 'A' - 32}}, 70},
    };
    for (const Case &c : cases) {
        bb_uzar_Sprtup = 0;
        bb_uzar_SetSize(c.scale, c.scale);
        int result = bb_uzar_Text(c.x, c.y, c.text, c.alignX, c.alignY);
        EXPECT_EQ(result, c.result) << c.text << " " << c.alignX << " " << c.alignY;
        auto glyphs = Glyphs();
        ASSERT_EQ(glyphs.size(), c.glyphs.size()) << c.text;
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            EXPECT_NEAR(glyphs[i].x, std::get<0>(c.glyphs[i]), 1e-3) << c.text << " glyph " << i;
            EXPECT_NEAR(glyphs[i].y, std::get<1>(c.glyphs[i]), 1e-3) << c.text << " glyph " << i;
            EXPECT_EQ(glyphs[i].frame, std::get<2>(c.glyphs[i])) << c.text << " glyph " << i;
        }
    }
}

TEST_F(Text, NonAsciiUnitsAdvanceButFramesAbove127AreNotDrawn) {
    const char16_t units[] = {0x9F, 0xA0, 0x100, 'A'};
    int result = bb_uzar_Text(0, 0, String(units, 4), 0, 0);
    auto glyphs = Glyphs();
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].frame, 127);  // code 159, the last drawable glyph
    EXPECT_EQ(glyphs[1].x, 24 + 3 * 28);
    EXPECT_EQ(result, 24 + 3 * 28 + 22);

    // A code 0 is skipped without advancing.
    const char16_t withNul[] = {'A', 0, 'B'};
    EXPECT_EQ(bb_uzar_Text(0, 0, String(withNul, 3), 0, 0), 24 + 22 + 22);
    glyphs = Glyphs();
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[1].x, 46);
}

TEST_F(Text, NothingWithoutAFont) {
    bb_uzar_UZAR_Font = 0;
    EXPECT_EQ(bb_uzar_Text(100, 50, "AB", 0, 0), 0);
    EXPECT_EQ(bb_uzar_Sprtup, 0);
}

TEST_F(Text, GlyphsOutsideTheWidenedScreenAreCulledButStillAdvance) {
    bb_uzar_jscrw = 800;
    bb_uzar_jscrh = 450;
    // 40 digits from x = 800: the cursor passes 928 after five of them.
    const String digits = "1234567890123456789012345678901234567890";
    int result = bb_uzar_Text(800 - 24, 100, digits, 0, 0);
    auto glyphs = Glyphs();
    ASSERT_EQ(glyphs.size(), 6u);  // 800, 822, ..., 910: strictly inside 928
    EXPECT_EQ(glyphs.back().x, 910);
    EXPECT_EQ(result, 800 + 40 * 22);

    // Left and above: the margin is strict on every side.
    bb_uzar_Text(-128 - 24, 100, "AB", 0, 0);
    glyphs = Glyphs();
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs[0].x, -106);
    bb_uzar_Text(0, -128 - 22, "AB", 0, 0);
    EXPECT_TRUE(Glyphs().empty());
    bb_uzar_Text(0, 450 + 128 - 22 - 0.5f, "AB", 0, 0);
    EXPECT_EQ(Glyphs().size(), 2u);

    // The overscan margin widens the culling.
    bb_uzar_overscan = 30;
    bb_uzar_Text(800 - 24, 100, digits, 0, 0);
    EXPECT_EQ(Glyphs().size(), 8u);  // up to 954, inside 958
}

TEST_F(Text, RotationTurnsTheBaselineAndEveryGlyph) {
    bb_uzar_SetRot(90.7f);  // truncated to whole degrees for the layout
    bb_uzar_Text(100, 100, "AB", 0, 1);
    auto glyphs = Glyphs();
    ASSERT_EQ(glyphs.size(), 2u);
    // Turned 90 degrees the cursor walks upwards: x stays, y falls by the
    // advance minus 7 each step.
    EXPECT_NEAR(glyphs[0].x, 100, 1e-3);
    EXPECT_NEAR(glyphs[0].y, 100 - 17, 1e-3);
    EXPECT_NEAR(glyphs[1].y, 100 - 17 - 15, 1e-3);
    EXPECT_EQ(Entry(0)[styleRotation], 90.7f);
}

TEST_F(Text, WaveLiftsGlyphsBySineOfTheirX) {
    bb_uzar_Text(0, 0, "AA", 0, 0, 0, 10);
    auto glyphs = Glyphs();
    ASSERT_EQ(glyphs.size(), 2u);
    // sin(24 * 0.5 degrees) and sin(46 * 0.5 degrees)
    EXPECT_NEAR(glyphs[0].y, 22 + 10 * std::sin(12 * M_PI / 180), 1e-4);
    EXPECT_NEAR(glyphs[1].y, 22 + 10 * std::sin(23 * M_PI / 180), 1e-4);
    bb_uzar_Text(0, 0, "AA", 0, 0, 90, 10);  // the phase moves the wave
    EXPECT_NEAR(Glyphs()[0].y, 22 + 10 * std::sin(102 * M_PI / 180), 1e-4);
    bb_uzar_Text(0, 0, "AA", 0, 0, 90, -10);  // no wave at a negative amplitude
    EXPECT_EQ(Glyphs()[0].y, 22);
}

TEST_F(Text, IconFramesFollowTheControlMethod) {
    const String escape = String::FromChar(kIconEscape);
    struct Case {
        char letter;
        int method;
        int now;
        int frame;
    };
    const Case cases[] = {
        {'W', kMethodKeyboard, 100, 121}, {'W', kMethodJoystick, 250, 105}, {'W', kMethodJoystick, 1199, 104},
        {'W', kMethodPointer, 100, 105},  {'J', kMethodJoystick, 50, 109},   {'O', kMethodJoystick, 0, 110},
        {'Q', kMethodJoystick, 0, 102},   {'D', kMethodKeyboard, 0, 124},    {'I', kMethodPointer, 0, 99},
        {'1', kMethodKeyboard, 0, '1' + 16}, {'1', kMethodJoystick, 0, '1'},
    };
    for (const Case &c : cases) {
        bb_uzar_KeyPadMouse = c.method;
        game_.now = c.now;
        int result = bb_uzar_Text(0, 0, escape + String::FromChar(c.letter) + "A", 0, 0);
        auto glyphs = Glyphs();
        ASSERT_EQ(glyphs.size(), 2u) << c.letter;
        EXPECT_EQ(glyphs[0].frame, c.frame) << c.letter << " method " << c.method << " at " << c.now;
        EXPECT_EQ(glyphs[0].x, 24);
        EXPECT_EQ(glyphs[1].x, 24 + 56);  // an icon advances 56
        EXPECT_EQ(result, 24 + 56 + 22);
    }
    // Centred, an icon counts 30 in the estimate.
    bb_uzar_KeyPadMouse = kMethodKeyboard;
    bb_uzar_Text(100, 0, escape + "WA", 1, 0);
    EXPECT_EQ(Glyphs()[0].x, 100 - (24 + 30) / 2 + 24);
    // A trailing escape shows nothing.
    EXPECT_EQ(bb_uzar_Text(0, 0, "A" + escape, 0, 0), 24 + 22 + 56);
    EXPECT_EQ(Glyphs().size(), 1u);
}

TEST_F(Text, StringHelpers) {
    struct Case {
        String got, want;
    };
    const Case cases[] = {
        {bb_uzar_rstr("42", 6, "0"), "000042"},
        {bb_uzar_rstr("987", 2, " "), "87"},
        {bb_uzar_rstr("7", 30, "0"), String("000000000000000000000000") + "7"},  // at most 24 pads
        {bb_uzar_rstr("7", 0, "0"), ""},
        {bb_uzar_rstr("5", 3, "ab"), "ab5"},
        {bb_uzar_Left("Hello", 2), "He"},
        {bb_uzar_Left("Hello", -2), "Hel"},
        {bb_uzar_Left("Hello", 9), "Hello"},
        {bb_uzar_Left("Hello", -9), ""},
        {bb_uzar_Left("Hello", 0), ""},
        {bb_uzar_Left("Hello", -2147483647 - 1), ""},
        {bb_uzar_Right("Hello", 2), "lo"},
        {bb_uzar_Right("Hello", 0), "Hello"},
        {bb_uzar_Right("Hello", 9), "Hello"},
        {bb_uzar_Right("Hello", -2), "llo"},
        {bb_uzar_Right("Hello", -9), ""},
        {bb_uzar_Right("Hello", -2147483647 - 1), ""},
    };
    for (const Case &c : cases) EXPECT_EQ(c.got.ToUtf8(), c.want.ToUtf8());
}

}  // namespace
