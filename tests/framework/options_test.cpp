// The options screen driven through the real input device: the list's glide
// and snap, the selection's range and the list following it, value changes by
// keys, buttons, markers and taps, dragging with its decaying velocity, and
// closing.
#include "tests/framework/options_fixture.h"

namespace {

using namespace plimtest;

constexpr int kVelocity = 46, kTarget = 47, kScroll = 48, kSelected = 49;
constexpr int kPitch = 116;

class Options : public Screen {
protected:
    void SetUp() override {
        Screen::SetUp();
        bb_uzar_UZAR_OptCred = kOverlayOptions;
    }
    void Run() { Step([] { bb_uzar_Options(); }); }
    void Run(int updates) {
        for (int i = 0; i < updates; ++i) Run();
    }
    void TapKey(int key) { Tap(key, [] { bb_uzar_Options(); }); }
    // Opened from the main menu: everything locked, the list aimed at 128.
    static void Open(int position) {
        bb_uzar_LockKeys();
        bb_uzar_UZAR_MenuPos[kTarget] = 128;
        bb_uzar_UZAR_MenuPos[kScroll] = position;
        bb_uzar_UZAR_OptCred = kOverlayOptions;
    }
    // The y each row's panel was drawn at, by row order.
    static std::vector<float> RowYs() {
        std::vector<float> ys;
        for (const float *e : Rects(420, 68)) ys.push_back(e[entryY] + 34);
        return ys;
    }
    static int Pos(int slot) { return bb_uzar_UZAR_MenuPos[slot]; }
    // The value marker shown as "#" on the row drawn at y, or -1.
    static int MarkerAt(float y) {
        int index = 0;
        for (int i = 0; i < bb_uzar_Sprtup; ++i) {
            const float *e = Entry(i);
            if (e[entryKind] != DrawKindImage || e[entrySet] != kTestFont) continue;
            const int c = static_cast<int>(e[entryFrame]) + 32;
            if ((c != '#' && c != '.') || std::fabs(e[entryY] - y) > 24) continue;
            if (c == '#') return index;
            ++index;
        }
        return -1;
    }
};

TEST_F(Options, OpeningGlidesRowZeroDownAndSnaps) {
    Open(0);
    bb_uzar_UZAR_MenuPos[kSelected] = 7;  // far below the screen
    std::vector<int> positions;
    std::vector<float> drawnAt;
    for (int i = 0; i < 40; ++i) {
        Run();
        positions.push_back(Pos(kScroll));
        drawnAt.push_back(RowYs().front());
    }
    const int glide[] = {16, 30, 42, 52, 61, 69, 76, 82};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(positions[i], glide[i]) << i;
    // Each update draws from the position it started with.
    EXPECT_EQ(drawnAt[0], 0);
    for (int i = 1; i < 40; ++i) EXPECT_EQ(drawnAt[i], positions[i - 1]) << i;
    // The steps shrink but never stop short: the list arrives at 128 exactly
    // and stays there.
    for (int i = 1; i < 40; ++i) {
        const int step = positions[i] - positions[i - 1];
        if (positions[i - 1] == 128) {
            EXPECT_EQ(step, 0) << i;
        } else {
            EXPECT_GE(step, 1) << i;
            EXPECT_LE(step, positions[i - 1] - (i > 1 ? positions[i - 2] : 0)) << i;
        }
    }
    EXPECT_EQ(positions.back(), 128);
    // Opening locked everything: the list has not chased row 7.
    EXPECT_EQ(Pos(kTarget), 128);
    EXPECT_EQ(RowYs().size(), 5u) << "rows 0..4 on an 800 x 600 screen, 5..7 are off it";
}

TEST_F(Options, KeysMoveTheSelectionWithinItsRangeAndTheListFollows) {
    struct Case {
        int console;
        int last;
    };
    for (Case c : {Case{0, 7}, Case{1, 8}}) {
        SCOPED_TRACE(c.console);
        bb_uzar_isOuya = c.console;
        Open(128);
        bb_uzar_UZAR_MenuPos[kSelected] = 0;
        Run();  // nothing held: the locks come free
        for (int i = 0; i < 12; ++i) TapKey(KEY_DOWN);
        EXPECT_EQ(Pos(kSelected), c.last);
        // A key move lets the list follow again: the last row comes into view.
        Run(60);
        const std::vector<float> ys = RowYs();
        ASSERT_FALSE(ys.empty());
        EXPECT_LE(ys.back(), bb_uzar_jscrh - 63);
        for (int i = 0; i < 12; ++i) TapKey(KEY_UP);
        EXPECT_EQ(Pos(kSelected), 0);
        // Holding down moves once per press, not per update.
        Press(KEY_DOWN);
        Run(10);
        Release(KEY_DOWN);
        Run();
        EXPECT_EQ(Pos(kSelected), 1);
        bb_uzar_UZAR_MenuPos[kSelected] = 0;
    }
}

TEST_F(Options, UpAtTheFirstRowLetsDownThrough) {
    struct Case {
        int from, to;
    };
    for (Case c : {Case{0, 1}, Case{3, 2}}) {
        bb_uzar_UZAR_MenuPos[kSelected] = c.from;
        Run();
        Press(KEY_UP);
        Press(KEY_DOWN);
        Run();
        Release(KEY_UP);
        Release(KEY_DOWN);
        Run();
        EXPECT_EQ(Pos(kSelected), c.to) << "from " << c.from;
    }
}

TEST_F(Options, ValuesChangeByKeysAndButtons) {
    // row, slot, start, keys pressed one after another, value after each.
    struct Case {
        const char *what;
        int row, slot, start;
        std::vector<int> keys;
        std::vector<int> values;
    };
    const Case cases[] = {
        {"action on SFX: 0, then 10, then 0", 2, setEffectVolume, 7, {KEY_Z, KEY_Z, KEY_X}, {0, 10, 0}},
        {"music: right stops at 10, left goes down", 3, setMusicVolume, 9, {KEY_RIGHT, KEY_RIGHT, KEY_LEFT}, {10, 10, 9}},
        {"invert left stick: left gives 0, stays 0", 4, setInvertLeftY, 1, {KEY_LEFT, KEY_LEFT, KEY_RIGHT}, {0, 0, 1}},
        {"invert right stick: action toggles", 5, setInvertRightY, 0, {KEY_Z, KEY_Z}, {1, 0}},
        {"screenshot mode", 6, setScreenshot, 0, {KEY_RIGHT, KEY_Z}, {1, 0}},
        {"frame rate", 7, setFrameRate, 0, {KEY_Z}, {1}},
        {"a value out of range is pulled in", 2, setEffectVolume, 14, {KEY_UP, KEY_DOWN}, {10, 10}},
    };
    // Rows 2..7 on screen.
    bb_uzar_UZAR_MenuPos[kScroll] = bb_uzar_UZAR_MenuPos[kTarget] = -200;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bb_uzar_kdis[47] = 1;
        bb_uzar_UZAR_Set[c.slot] = c.start;
        bb_uzar_UZAR_MenuPos[kSelected] = c.row;
        bb_uzar_UZAR_OptCred = kOverlayOptions;
        Run();
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            if (c.keys[i] == KEY_UP) {  // back onto the row
                TapKey(KEY_UP);
                TapKey(KEY_DOWN);
            } else {
                TapKey(c.keys[i]);
            }
            EXPECT_EQ(bb_uzar_UZAR_Set[c.slot], c.values[i]) << "after key " << i;
        }
        EXPECT_EQ(bb_uzar_UZAR_OptCred, kOverlayOptions);
    }
    // The mirrors follow at once.
    EXPECT_EQ(bb_uzar_UZAR_DebugMode, 1);
    EXPECT_EQ(bb_uzar_UZAR_ScreenshotMode, 0);
}

TEST_F(Options, HoldingRightRaisesOncePerPress) {
    bb_uzar_UZAR_Set[setMusicVolume] = 3;
    bb_uzar_UZAR_MenuPos[kSelected] = 3;
    Run();
    Press(KEY_RIGHT);
    Run(20);
    EXPECT_EQ(bb_uzar_UZAR_Set[setMusicVolume], 4);
    Press(KEY_LEFT);  // still locked while right is held
    Run(5);
    EXPECT_EQ(bb_uzar_UZAR_Set[setMusicVolume], 4);
    Release(KEY_RIGHT);
    Release(KEY_LEFT);
    Run();
    TapKey(KEY_RIGHT);
    EXPECT_EQ(bb_uzar_UZAR_Set[setMusicVolume], 5);
}

TEST_F(Options, TheValueTextsShowTheSetting) {
    bb_uzar_UZAR_MenuPos[kScroll] = bb_uzar_UZAR_MenuPos[kTarget] = -300;  // rows 4..7 on screen
    struct Case {
        int slot, value;
        const char *text;
    };
    const Case cases[] = {{setInvertLeftY, 1, "Inverted"}, {setInvertLeftY, 0, "Standard"},
                          {setScreenshot, 0, "Off"},       {setScreenshot, 1, "On"},
                          {setInvertRightY, 7, nullptr}};
    for (const Case &c : cases) {
        bb_uzar_UZAR_Set[c.slot] = c.value;
        Run();
        if (c.text) {
            EXPECT_TRUE(Shows(c.text)) << c.text;
        }
    }
    // A value outside 0..1 on a row that is not selected shows no text and
    // keeps its value.
    EXPECT_EQ(bb_uzar_UZAR_Set[setInvertRightY], 7);
    int valueTexts = 0;
    for (const TextLine &line : Lines())
        if (line.text == "Inverted" || line.text == "Standard" || line.text == "Off" || line.text == "On") ++valueTexts;
    EXPECT_EQ(valueTexts, 3);  // left stick, screenshot mode, frame rate
}

TEST_F(Options, MarkersSelectAndSetInOneUpdateAndSlide) {
    const int p = 128;
    bb_uzar_UZAR_MenuPos[kScroll] = bb_uzar_UZAR_MenuPos[kTarget] = p;
    bb_uzar_UZAR_Set[setEffectVolume] = 7;
    Run();
    const float y = p + 2 * kPitch;  // "SFX"
    auto markerX = [](int i) { return 400.0f + 22 * i - 88 - 6; };
    const int seed = bb_random_Seed;
    Pointer(markerX(3), y, true);
    Run();
    EXPECT_EQ(Pos(kSelected), 2);
    EXPECT_EQ(bb_uzar_UZAR_Set[setEffectVolume], 3);
    EXPECT_EQ(StepsSince(seed), 2) << "two sound effects: the selection and the change";
    // Sliding along the markers sets the value continuously and does not
    // scroll the list, even with some movement up and down.
    for (int i = 4; i <= 9; ++i) {
        Pointer(markerX(i), y + (i % 2 ? 6 : -6), true);
        Run();
        EXPECT_EQ(bb_uzar_UZAR_Set[setEffectVolume], i);
    }
    Run();
    EXPECT_EQ(MarkerAt(y), 9);
    Pointer(markerX(9), y, false);
    Run(10);
    EXPECT_EQ(Pos(kTarget), p);
    EXPECT_EQ(Pos(kScroll), p);
}

TEST_F(Options, TapsSelectFirstThenToggleOrClose) {
    bb_uzar_UZAR_MenuPos[kScroll] = bb_uzar_UZAR_MenuPos[kTarget] = 40;
    bb_uzar_UZAR_MenuPos[kSelected] = 2;
    bb_uzar_UZAR_Set[setInvertLeftY] = 1;
    Run();
    // A tap at x on row `row`, wherever the list stands now.
    auto tap = [&](float x, int row) {
        const float y = static_cast<float>(Pos(kScroll) + kPitch * row);
        Pointer(x, y, true);
        Run();
        Pointer(x, y, false);
        Run();
    };
    tap(400 + 72, 4);  // on the value text of "Invert Y - Left Stick": only selects
    EXPECT_EQ(Pos(kSelected), 4);
    EXPECT_EQ(bb_uzar_UZAR_Set[setInvertLeftY], 1);
    tap(400 + 72, 4);
    EXPECT_EQ(bb_uzar_UZAR_Set[setInvertLeftY], 0);
    tap(400 + 72, 4);
    EXPECT_EQ(bb_uzar_UZAR_Set[setInvertLeftY], 1);

    // "Back": the first tap selects, the second closes and resets the selection.
    tap(400, 0);
    EXPECT_EQ(Pos(kSelected), 0);
    EXPECT_EQ(bb_uzar_UZAR_OptCred, kOverlayOptions);
    const int seed = bb_random_Seed;
    tap(400, 0);
    EXPECT_EQ(bb_uzar_UZAR_OptCred, kOverlayNone);
    EXPECT_EQ(StepsSince(seed), 1);
    EXPECT_EQ(bb_uzar_kdis[10], 1) << "closing locks every control";

    // Reopened: a tap on "Fullscreen [F11]" selects it, and further taps do
    // not switch.
    bb_uzar_UZAR_OptCred = kOverlayOptions;
    tap(400, 1);
    EXPECT_EQ(Pos(kSelected), 1);
    tap(400, 1);
    EXPECT_EQ(bb_uzar_UZAR_Fullscreen, 0);
    EXPECT_EQ(bb_uzar_UZAR_OptCred, kOverlayOptions);
}

TEST_F(Options, ClosingByButtonKeepsTheSelection) {
    for (int key : {KEY_ESCAPE, KEY_C}) {
        bb_uzar_LockKeys();  // as the opening screen does
        bb_uzar_UZAR_OptCred = kOverlayOptions;
        bb_uzar_UZAR_MenuPos[kSelected] = 5;
        Press(key);
        Run();  // held since the opening: the close lock holds
        EXPECT_EQ(bb_uzar_UZAR_OptCred, kOverlayOptions);
        Release(key);
        Run();
        Press(key);
        Run();
        Release(key);
        EXPECT_EQ(bb_uzar_UZAR_OptCred, kOverlayNone) << key;
        EXPECT_EQ(Pos(kSelected), 5);
        EXPECT_EQ(bb_uzar_kdis[47], 0) << "the list follows the selection at the next opening";
        EXPECT_EQ(bb_uzar_kdis[20], 1);
    }
}

TEST_F(Options, DraggingPushesTheListAndTheVelocityDiesDown) {
    // The list scrolled up, so the top-limit of 128 does not enter into it.
    bb_uzar_UZAR_MenuPos[kScroll] = bb_uzar_UZAR_MenuPos[kTarget] = 0;
    bb_uzar_kdis[47] = 1;
    Run();
    Pointer(20, 300, true);  // beside the rows
    Run();
    EXPECT_EQ(Pos(kTarget), 0);
    Pointer(20, 305, true);  // 5 down in one update, then still
    Run();
    EXPECT_EQ(Pos(kVelocity), 10);
    std::vector<int> steps;
    for (int i = 0; i < 10; ++i) {
        const int before = Pos(kTarget);
        Run();
        steps.push_back(Pos(kTarget) - before);
    }
    const std::vector<int> want = {10, 7, 6, 5, 4, 3, 2, 1, 0, 0};
    EXPECT_EQ(steps, want);
    EXPECT_EQ(bb_uzar_kdis[47], 1) << "a drag stops the list following the selection";
    Pointer(20, 305, false);
    Run(60);
    EXPECT_EQ(Pos(kTarget), 38);
    EXPECT_EQ(Pos(kScroll), 38);
}

TEST_F(Options, ATapAfterAFlickDoesNotScroll) {
    bb_uzar_UZAR_MenuPos[kScroll] = bb_uzar_UZAR_MenuPos[kTarget] = 0;
    bb_uzar_kdis[47] = 1;
    Run();
    Pointer(20, 400, true);
    Run();
    Pointer(20, 370, true);  // a flick up, released at once
    Run();
    Pointer(20, 370, false);
    Run(40);
    const int settled = Pos(kTarget);
    EXPECT_EQ(settled, -60 - 7 - 6 - 5 - 4 - 3 - 2 - 1);
    EXPECT_EQ(Pos(kVelocity), 0);
    // A still tap somewhere else: no movement of its own, so no scrolling.
    Pointer(20, 100, true);
    Run();
    Pointer(20, 100, false);
    Run(20);
    EXPECT_EQ(Pos(kTarget), settled);
    EXPECT_EQ(Pos(kVelocity), 0);
}

TEST_F(Options, DraggedTooFarUpTheListCreepsBack) {
    bb_uzar_UZAR_MenuPos[kScroll] = bb_uzar_UZAR_MenuPos[kTarget] = -900;
    bb_uzar_kdis[47] = 1;
    Run();
    EXPECT_EQ(Pos(kTarget), -892);
    Run(200);
    // It stops once the space below the last row no longer reaches the middle.
    const int p = Pos(kScroll);
    EXPECT_GE(p + kPitch * 8, bb_uzar_jscrh / 2);
    Run(20);
    EXPECT_EQ(Pos(kScroll), p);
    EXPECT_EQ(Pos(kTarget), p);
}

TEST_F(Options, TheActionButtonOnFullscreenSwitchesAndBackCloses) {
    bb_uzar_UZAR_MenuPos[kSelected] = 1;
    Run();
    TapKey(KEY_Z);
    EXPECT_EQ(bb_uzar_UZAR_Fullscreen, 1);
    TapKey(KEY_Z);
    EXPECT_EQ(bb_uzar_UZAR_Fullscreen, 0);
    TapKey(KEY_UP);
    TapKey(KEY_Z);
    EXPECT_EQ(bb_uzar_UZAR_OptCred, kOverlayNone);
    EXPECT_EQ(Pos(kSelected), 0);
}

TEST_F(Options, ConsoleModeShowsOverscanWithCornerMarks) {
    bb_uzar_isOuya = 1;
    bb_uzar_UZAR_Set[setOverscan] = 5;
    bb_uzar_UZAR_MenuPos[kScroll] = bb_uzar_UZAR_MenuPos[kTarget] = 128;
    bb_uzar_UZAR_MenuPos[kSelected] = 1;
    Run();
    EXPECT_TRUE(Shows("Overscan"));
    EXPECT_EQ(Rects(64, 24).size(), 4u);
    EXPECT_EQ(Rects(24, 64).size(), 4u);
    EXPECT_EQ(MarkerAt(128 + kPitch), 5);
    TapKey(KEY_LEFT);
    EXPECT_EQ(bb_uzar_UZAR_Set[setOverscan], 4);
    TapKey(KEY_DOWN);
    EXPECT_EQ(Rects(64, 24).size(), 0u);
}

}  // namespace
