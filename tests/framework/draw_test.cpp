// The drawing style, recording into the draw list and the hand-over, without
// a window: what lands in the list is the contract the replay draws from.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tests/framework/fixture.h"
#include "tests/support/child.h"

namespace {

class DrawList : public plimtest::Framework {};

float Style(int slot) { return bb_uzar_UZAR_DrawStyle[slot]; }

TEST_F(DrawList, SetColClampsAndMinus100KeepsTheAlpha) {
    struct Case {
        float r, g, b, a;
        float red, green, blue, alpha;
    };
    const Case cases[] = {
        {10, 300, -5, kKeepAlpha, 10, 255, 0, 0.25f},  // alpha untouched
        {0, 0, 0, 2, 0, 0, 0, 1},
        {255, 255, 255, -1, 255, 255, 255, 0},
        {12.5f, 0, 0, 0.5f, 12.5f, 0, 0, 0.5f},
        {1, 2, 3, -99.9f, 1, 2, 3, 0},  // only exactly -100 means "keep"
    };
    for (const Case &c : cases) {
        bb_uzar_Alpha(0.25f);
        bb_uzar_SetCol(c.r, c.g, c.b, c.a);
        EXPECT_EQ(Style(styleRed), c.red);
        EXPECT_EQ(Style(styleGreen), c.green);
        EXPECT_EQ(Style(styleBlue), c.blue);
        EXPECT_EQ(Style(styleAlpha), c.alpha) << c.a;
    }
    bb_uzar_Alpha(7);
    EXPECT_EQ(Style(styleAlpha), 1);
}

TEST_F(DrawList, SetSizeMinus37171MeansUniform) {
    bb_uzar_SetSize(2, kSameScale);
    EXPECT_EQ(Style(styleScaleX), 2);
    EXPECT_EQ(Style(styleScaleY), 2);
    bb_uzar_SetSize(2, 3);
    EXPECT_EQ(Style(styleScaleY), 3);
    bb_uzar_SetSize(0.5f, -1);  // negative scales mirror; only the marker is special
    EXPECT_EQ(Style(styleScaleY), -1);
}

TEST_F(DrawList, InkPaletteAndHueWheel) {
    struct Case {
        int type;
        float brightness;
        float r, g, b;
    };
    const Case cases[] = {
        {4, 0.5f, 12.75f, 127.5f, 12.75f}, {1, 1, 255, 25.5f, 25.5f}, {9, 1, 255, 255, 255},
        {0, 1, 76.5f, 76.5f, 76.5f},        {10, 1, 76.5f, 76.5f, 76.5f}, {7, 2, 255, 51, 255},
        {3, -1, 0, 0, 0},
    };
    for (const Case &c : cases) {
        bb_uzar_Alpha(0.5f);
        bb_uzar_Ink(c.type, c.brightness);
        EXPECT_FLOAT_EQ(Style(styleRed), c.r) << c.type;
        EXPECT_FLOAT_EQ(Style(styleGreen), c.g) << c.type;
        EXPECT_FLOAT_EQ(Style(styleBlue), c.b) << c.type;
        EXPECT_EQ(Style(styleAlpha), 0.5f);
    }
    // Angle 0, full saturation and brightness: red at the top of the wheel,
    // the other two at cos 120 = -0.5 below the middle.
    bb_uzar_InkRot(0, 1, 1);
    EXPECT_NEAR(Style(styleRed), 255, 1e-3);
    EXPECT_NEAR(Style(styleGreen), 63.75, 1e-3);
    EXPECT_NEAR(Style(styleBlue), 63.75, 1e-3);
    bb_uzar_InkRot(120, 2, 1);  // saturation 2 pushes past both ends: clamped
    EXPECT_NEAR(Style(styleRed), 0, 1e-3);
    EXPECT_NEAR(Style(styleGreen), 0, 1e-3);
    EXPECT_NEAR(Style(styleBlue), 255, 1e-3);
    EXPECT_EQ(Style(clsTargetRed), 0);  // the background is left alone

    bb_uzar_BGRot(240, 0, 0.5f);  // grey at half brightness, into the background target
    EXPECT_EQ(Style(clsTargetRed), 0);
    EXPECT_EQ(Style(clsTargetBlue), 0);
    bb_uzar_BGRot(240, 0, 1.5f);
    EXPECT_NEAR(Style(clsTargetGreen), 255, 1e-3);
    EXPECT_EQ(Style(clsAlpha), 1);
}

TEST_F(DrawList, BackgroundTargetIsClampedAndFadesInAtOneSixteenth) {
    bb_uzar_SetCLSCol(300, 128, -4, 3);
    EXPECT_EQ(Style(clsTargetRed), 255);
    EXPECT_EQ(Style(clsTargetGreen), 128);
    EXPECT_EQ(Style(clsTargetBlue), 0);
    EXPECT_EQ(Style(clsAlpha), 1);  // takes effect at once
    EXPECT_EQ(Style(clsRed), 0);    // the colour does not

    Update();
    EXPECT_FLOAT_EQ(Style(clsRed), 255 * 0.0625f);
    for (int i = 1; i < 16; ++i) Update();
    // After 16 updates 1 - (15/16)^16, about 64 %, of the way.
    const double share = 1 - std::pow(15.0 / 16.0, 16);
    EXPECT_NEAR(Style(clsRed), 255 * share, 0.01);
    EXPECT_NEAR(Style(clsGreen), 128 * share, 0.01);
    EXPECT_NEAR(share, 0.644, 0.001);
    for (int i = 0; i < 400; ++i) Update();
    EXPECT_NEAR(Style(clsRed), 255, 0.01);
}

TEST_F(DrawList, RectAndOvalAnchorsAreMultiplesOfHalfTheSize) {
    struct Case {
        float hx, hy;
        float left, top;
    };
    const Case cases[] = {{0, 0, 100, 100}, {1, 1, 75, 90}, {2, 2, 50, 80}, {2, 0, 50, 100}, {0.5f, 1, 87.5f, 90}};
    for (const Case &c : cases) {
        bb_uzar_Sprtup = 0;
        bb_uzar_Rect(100, 100, 50, 20, c.hx, c.hy);
        bb_uzar_Oval(100, 100, 50, 20, c.hx, c.hy);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(Entry(i)[entryKind], i == 0 ? DrawKindRect : DrawKindOval);
            EXPECT_EQ(Entry(i)[entryX], c.left) << c.hx;
            EXPECT_EQ(Entry(i)[entryY], c.top) << c.hy;
            EXPECT_EQ(Entry(i)[entryW], 50);
            EXPECT_EQ(Entry(i)[entryH], 20);
        }
    }
}

TEST_F(DrawList, EntriesCarryTheStyleAndTheirKindsSlots) {
    bb_uzar_SetCol(10, 20, 30, 0.5f);
    bb_uzar_SetSize(2, 3);
    bb_uzar_SetRot(45);
    bb_uzar_Line(1, 2, 3, 4);
    bb_uzar_Triangle(1, 2, 3, 4, 5, 6);
    bb_uzar_UZAR_ImgD[5] = 4;
    bb_uzar_DrawImg(5, 7, 8, 13);  // 13 mod 4 frames
    ASSERT_EQ(bb_uzar_Sprtup, 3);
    const float style[9] = {0.5f, 10, 20, 30, 2, 3, 45, 0, 0};
    for (int i = 0; i < 3; ++i)
        for (int s = 0; s < 9; ++s) EXPECT_EQ(Entry(i)[s], style[s]) << i << " " << s;
    EXPECT_EQ(Entry(0)[entryKind], DrawKindLine);
    EXPECT_EQ(Entry(0)[entryY2], 4);
    EXPECT_EQ(Entry(1)[entryKind], DrawKindTriangle);
    EXPECT_EQ(Entry(1)[entryX3], 5);
    EXPECT_EQ(Entry(1)[entryY3], 6);
    EXPECT_EQ(Entry(2)[entryKind], DrawKindImage);
    EXPECT_EQ(Entry(2)[entrySet], 5);
    EXPECT_EQ(Entry(2)[entryX], 7);
    EXPECT_EQ(Entry(2)[entryFrame], 1);
}

TEST_F(DrawList, DrawImgTakesOnlySets1To99) {
    for (int set : {0, 100, 149, -1}) bb_uzar_DrawImg(set, 0, 0, 0);
    EXPECT_EQ(bb_uzar_Sprtup, 0);
    // A set whose frame count is still 0 records frame 0 instead of failing.
    bb_uzar_DrawImg(99, 0, 0, 7);
    bb_uzar_DrawImg(1, 0, 0, 0);
    EXPECT_EQ(bb_uzar_Sprtup, 2);
    EXPECT_EQ(Entry(0)[entryFrame], 0);
}

TEST_F(DrawList, RecordingStopsAfter5001Entries) {
    for (int i = 0; i < 6000; ++i) bb_uzar_Rect(static_cast<float>(i), 0, 1, 1, 0, 0);
    EXPECT_EQ(bb_uzar_Sprtup, 5001);
    EXPECT_EQ(Entry(5000)[entryX], 5000);
    EXPECT_EQ(Entry(5001)[entryKind], 0);  // never written
    bb_uzar_SetSkew(1, 1);                 // a full list takes no skew either
    EXPECT_EQ(bb_uzar_Sprtup, 5001);
}

TEST_F(DrawList, ResetDrawRecordsAnUnskewOnlyAfterDrawingWithASkew) {
    bb_uzar_SetCol(1, 2, 3, 0.5f);
    bb_uzar_ResetDraw();  // nothing recorded, nothing skewed: no entry
    EXPECT_EQ(bb_uzar_Sprtup, 0);
    const float reset[9] = {1, 255, 255, 255, 1, 1, 0, 0, 0};
    for (int s = 0; s < 9; ++s) EXPECT_EQ(Style(s), reset[s]);

    bb_uzar_SetSkew(0.5f, 0.25f);
    ASSERT_EQ(bb_uzar_Sprtup, 1);
    EXPECT_EQ(Entry(0)[entryKind], DrawKindSkew);
    EXPECT_EQ(Entry(0)[styleSkewX], 0.5f);
    EXPECT_EQ(Entry(0)[styleSkewY], 0.25f);
    bb_uzar_Rect(0, 0, 1, 1, 0, 0);
    bb_uzar_ResetDraw();
    ASSERT_EQ(bb_uzar_Sprtup, 3);
    EXPECT_EQ(Entry(2)[entryKind], DrawKindSkew);
    EXPECT_EQ(Entry(2)[styleSkewX], 0);
    EXPECT_EQ(Entry(2)[styleSkewY], 0);
    bb_uzar_ResetDraw();
    EXPECT_EQ(bb_uzar_Sprtup, 3);

    // A skew set at the start of an update, before anything was recorded,
    // is simply cleared.
    bb_uzar_Sprtup = 0;
    bb_uzar_UZAR_DrawStyle[styleSkewX] = 1;
    bb_uzar_ResetDraw();
    EXPECT_EQ(bb_uzar_Sprtup, 0);
    EXPECT_EQ(Style(styleSkewX), 0);
}

TEST_F(DrawList, BufferHandsOverOnlyListsOfMoreThan15Entries) {
    for (int i = 0; i < 20; ++i) bb_uzar_Rect(static_cast<float>(i), 0, 1, 1, 0, 0);
    bb_uzar_Buffer();
    EXPECT_EQ(bb_uzar_Bufferup, 20);
    EXPECT_EQ(bb_uzar_Sprtup, 0);
    EXPECT_EQ(bb_uzar_UZAR_Buffer[19 * kEntrySize + entryX], 19);

    for (int count : {15, 10, 0}) {
        bb_uzar_Sprtup = 0;
        for (int i = 0; i < count; ++i) bb_uzar_Rect(100, 0, 1, 1, 0, 0);
        bb_uzar_Buffer();
        EXPECT_EQ(bb_uzar_Bufferup, 20) << count;  // the previous picture stays
        EXPECT_EQ(bb_uzar_UZAR_Buffer[19 * kEntrySize + entryX], 19);
    }

    bb_uzar_Sprtup = 0;
    for (int i = 0; i < 16; ++i) bb_uzar_Rect(200, 0, 1, 1, 0, 0);
    bb_uzar_Buffer();
    EXPECT_EQ(bb_uzar_Bufferup, 16);
    EXPECT_EQ(bb_uzar_UZAR_Buffer[0 * kEntrySize + entryX], 200);
}

TEST_F(DrawList, BufferRecordsTheFrameRateLineWhenAsked) {
    bb_uzar_UZAR_Font = 99;
    bb_uzar_UZAR_ImgD[99] = 128;
    bb_uzar_jscrh = 450;
    bb_uzar_UZAR_Data[dataUpdateRate] = 60;
    bb_uzar_UZAR_Data[dataRenderRate] = 59.9f;
    bb_uzar_UZAR_Data[dataSprites] = 123;
    bb_uzar_Buffer();
    EXPECT_EQ(bb_uzar_Sprtup, 0);  // off: nothing

    bb_uzar_UZAR_DebugMode = 1;
    bb_uzar_Buffer();
    const String line = "Update 60 - Render 59 (123 sprites)";
    int glyphs = 0;
    for (int i = 0; i < line.Length(); ++i) glyphs += line[i] != ' ';
    ASSERT_EQ(bb_uzar_Bufferup, glyphs);
    // The glyphs at half scale, on one line 32 units above the bottom.
    const float *first = bb_uzar_UZAR_Buffer.Data();
    EXPECT_EQ(first[entryFrame], 'U' - 32);
    EXPECT_EQ(first[styleScaleX], 0.5f);
    EXPECT_EQ(first[entryY], 450 - 32 + 11);
    EXPECT_EQ(first[entryX], 16 + 12);
    const float *last = first + (glyphs - 1) * kEntrySize;
    EXPECT_EQ(last[entryFrame], ')' - 32);
}

TEST_F(DrawList, SetSetWritesReadsAndIgnoresSlotsOutside0To249) {
    EXPECT_EQ(bb_uzar_SetSet(21, 5), 5);
    EXPECT_EQ(bb_uzar_UZAR_Set[21], 5);
    EXPECT_EQ(bb_uzar_SetSet(21, kSetRead), 5);
    EXPECT_EQ(bb_uzar_UZAR_Set[21], 5);
    EXPECT_EQ(bb_uzar_SetSet(249, 8), 8);
    EXPECT_EQ(bb_uzar_SetSet(250, 8), 0);
    EXPECT_EQ(bb_uzar_UZAR_Set[250], 0);
    EXPECT_EQ(bb_uzar_SetSet(-1, 8), 0);

    bb_uzar_UZAR_Set[22] = 1;
    bb_uzar_UZAR_Set[30] = 9;
    bb_uzar_SetDefaults();
    const int desktop[][2] = {{0, 7}, {1, 7}, {11, 1}, {12, 1}, {21, 0}, {22, 0}, {30, 9}};
    for (auto [slot, value] : desktop) EXPECT_EQ(bb_uzar_UZAR_Set[slot], value) << slot;
    bb_uzar_isOuya = 1;
    bb_uzar_SetDefaults();
    const int console[][2] = {{11, 0}, {12, 0}, {21, 5}};
    for (auto [slot, value] : console) EXPECT_EQ(bb_uzar_UZAR_Set[slot], value) << slot;
}

}  // namespace

namespace {

// What the list drops is said once per cause, naming the module: a full
// list, and image sets outside 1 to 99; the list itself is as before.
TEST_F(DrawList, DroppedEntriesAreReportedOncePerCause) {
    // The fixture has just made a fresh state: the child starts from it,
    // with every cause unreported (earlier tests here filled the list too).
    auto result = plimtest::RunInChild([] {
        bbWarning::RearmAll();
        bb_uzar_DrawImg(150, 1, 1, 0);
        bb_uzar_DrawImg(0, 1, 1, 0);
        for (int i = 0; i < 5003; ++i) bb_uzar_Rect(1, 1, 1, 1, 0, 0);
        bb_uzar_Line(0, 0, 1, 1);
        std::printf("recorded %d\n", bb_uzar_Sprtup);
        std::fflush(stdout);
        std::_Exit(0);
    });
    EXPECT_EQ(result.out,
              "uzar: DrawImg of image set 150, sets are 1 to 99; not recorded\n"
              "uzar: draw list full at 5001 entries; later entries are dropped\n"
              "recorded 5001\n");
}

}  // namespace
