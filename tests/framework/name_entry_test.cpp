// Name entry driven through the real input device: the letter repeat, the
// stepping cycle, moving the cursor with its wrap, copying along, deleting,
// the pointer's boxes and arrows, and every way of finishing.
#include <string>

#include "framework/name_entry.h"
#include "tests/framework/options_fixture.h"

namespace {

using namespace plimtest;

constexpr int kCursor = 47;
constexpr int kSpace = 0, kA = 33;

class NameEntry : public Screen {
protected:
    void SetUp() override {
        Screen::SetUp();
        bb_uzar_UZAR_OptCred = kOverlayNameEntry;
        bb_uzar_UZAR_ImgW[90] = 128;  // the icons' frame width, as loaded
    }
    void Run() { Step([] { bb_uzar_EnterName(); }); }
    void Run(int updates) {
        for (int i = 0; i < updates; ++i) Run();
    }
    void TapKey(int key) { Tap(key, [] { bb_uzar_EnterName(); }); }
    static int Cursor() { return bb_uzar_UZAR_MenuPos[kCursor]; }
    static int &Letter(int box) { return bb_uzar_UZAR_Username[box]; }
    // The name as text, character codes restored.
    static std::string Name() {
        std::string s;
        for (int i = 0; i < 13; ++i) s += static_cast<char>(Letter(i) + 32);
        return s;
    }
    static void SetName(const std::string &s) {
        for (int i = 0; i < 13; ++i) Letter(i) = i < static_cast<int>(s.size()) ? s[i] - 32 : 0;
    }
    // Centre of box i as drawn (the cursor's box sits 8 higher).
    static float BoxX(int i) { return 400.0f - 192 + 32 * i; }
    static float BoxY(int i) { return 300.0f - (i == Cursor() ? 8 : 0); }
};

TEST_F(NameEntry, HoldingUpStepsAtOnceThenAfter30Then15ThenEvery2) {
    Run();
    Press(KEY_UP);
    std::vector<int> changedAt;
    std::string seen;
    int last = Letter(0);
    for (int update = 1; update <= 62; ++update) {
        Run();
        if (Letter(0) != last) {
            changedAt.push_back(update);
            seen += static_cast<char>(Letter(0) + 32);
            last = Letter(0);
        }
    }
    const std::vector<int> want = {1, 31, 46, 48, 50, 52, 54, 56, 58, 60, 62};
    EXPECT_EQ(changedAt, want);
    EXPECT_EQ(seen, "ABCDEFGHIJK");
    // The raised cursor box shows the font's frame for its letter, as it
    // stood when the update drew it (the step comes after).
    bool drawn = false;
    for (const float *e : Images(kTestFont, 'J' - 32))
        if (e[entryX] == BoxX(0) + 12 && e[entryY] == BoxY(0)) drawn = true;
    EXPECT_TRUE(drawn);

    // Released and pressed again: at once again, and down steps back.
    Release(KEY_UP);
    Run();
    Press(KEY_DOWN);
    Run();
    EXPECT_EQ(Letter(0) + 32, 'J');
    Run(29);
    EXPECT_EQ(Letter(0) + 32, 'J');
    Run();
    EXPECT_EQ(Letter(0) + 32, 'I');
    // With both held the previous letter wins.
    Release(KEY_DOWN);
    Run();
    Press(KEY_UP);
    Press(KEY_DOWN);
    Run();
    EXPECT_EQ(Letter(0) + 32, 'H');
}

TEST_F(NameEntry, TheStepsRunThroughTheWholeCycle) {
    auto walk = [](int (*step)(int)) {
        std::string s;
        int v = kSpace;
        for (int i = 0; i < 200; ++i) {
            v = step(v);
            if (v == kSpace) break;
            s += static_cast<char>(v + 32);
        }
        return s;
    };
    // Forward from a space: A to ~, then round to A (never back to a space).
    std::string forward;
    int v = kSpace;
    for (int i = 0; i < 95; ++i) {
        v = uzar::NextLetter(v);
        forward += static_cast<char>(v + 32);
    }
    std::string letters;
    for (char c = 'A'; c <= '~'; ++c) letters += c;
    EXPECT_EQ(forward, letters + letters.substr(0, 95 - letters.size()));
    // Backward from a space: digits, punctuation, ~ down to A, @, space.
    std::string backward = "9876543210/.-,+*)('&%$#\"!";
    for (char c = '~'; c >= 'A'; --c) backward += c;
    backward += '@';
    EXPECT_EQ(walk(uzar::PreviousLetter), backward);
    // The punctuation before the letters leads forward to a space, and on.
    const std::pair<char, char> forwardFrom[] = {{'!', '"'}, {'9', ':'}, {'>', ' '}, {'?', '@'}, {'@', 'A'}};
    for (auto [from, to] : forwardFrom) EXPECT_EQ(uzar::NextLetter(from - 32) + 32, to) << from;
    const std::pair<char, char> backFrom[] = {{':', '9'}, {'?', '>'}, {'A', '@'}, {'!', '~'}};
    for (auto [from, to] : backFrom) EXPECT_EQ(uzar::PreviousLetter(from - 32) + 32, to) << from;
}

TEST_F(NameEntry, DamagedLettersStepAsASpace) {
    for (int damaged : {95, 128, 129, 5000, -1, -40}) {
        EXPECT_EQ(uzar::NextLetter(damaged), kA) << damaged;
        EXPECT_EQ(uzar::PreviousLetter(damaged) + 32, '9') << damaged;
    }
    // Through the screen: a damaged box draws as a space and steps to A.
    Letter(3) = 300;
    bb_uzar_UZAR_MenuPos[kCursor] = 3;
    Run();
    int shown = 0;
    for (const float *e : Images(kTestFont, 0))
        if (e[entryX] == BoxX(3) + 12 && e[entryY] == BoxY(3)) ++shown;
    EXPECT_EQ(shown, 1);
    TapKey(KEY_UP);
    EXPECT_EQ(Letter(3), kA);
}

TEST_F(NameEntry, ACursorSlotLeftByTheOptionsStartsAtTheFirstBox) {
    SetName("AB");
    for (int left : {128, -40, 13}) {
        bb_uzar_UZAR_MenuPos[kCursor] = left;
        Run();
        EXPECT_EQ(Cursor(), 0) << left;
        TapKey(KEY_UP);
        EXPECT_EQ(Name(), "BB           ") << left;
        SetName("AB");
    }
}

TEST_F(NameEntry, TheCursorWrapsAndAction1StopsAtTheEnd) {
    struct Case {
        int from;
        int key;
        int to;
    };
    const Case cases[] = {{0, KEY_LEFT, 12}, {12, KEY_RIGHT, 0}, {12, KEY_Z, 12}, {5, KEY_LEFT, 4},
                          {5, KEY_RIGHT, 6}, {5, KEY_Z, 6},      {0, KEY_X, 0},    {5, KEY_X, 4}};
    for (const Case &c : cases) {
        SetName("ABCDEFGHIJKLM");
        bb_uzar_UZAR_MenuPos[kCursor] = c.from;
        Run();
        TapKey(c.key);
        EXPECT_EQ(Cursor(), c.to) << "from " << c.from << " key " << c.key;
    }
}

TEST_F(NameEntry, Action1CopiesTheLetterAlongAndDeleteBlanks) {
    SetName("A");
    Run();
    for (int i = 0; i < 4; ++i) TapKey(KEY_Z);
    EXPECT_EQ(Name(), "AAAAA        ");
    EXPECT_EQ(Cursor(), 4);
    // A box that already holds a letter keeps it.
    SetName("AB");
    bb_uzar_UZAR_MenuPos[kCursor] = 0;
    TapKey(KEY_Z);
    EXPECT_EQ(Name(), "AB           ");
    // Delete: the box becomes a space and the cursor steps back, not below 0.
    SetName("ABC");
    bb_uzar_UZAR_MenuPos[kCursor] = 2;
    TapKey(KEY_X);
    EXPECT_EQ(Name(), "AB           ");
    EXPECT_EQ(Cursor(), 1);
    bb_uzar_UZAR_MenuPos[kCursor] = 0;
    TapKey(KEY_X);
    EXPECT_EQ(Name(), " B           ");
    EXPECT_EQ(Cursor(), 0);
    // Holding a key acts once: the lock waits for every control to be let go.
    Press(KEY_Z);
    Run(20);
    Release(KEY_Z);
    Run();
    EXPECT_EQ(Cursor(), 1);
    // Delete is not taken while right is held.
    Press(KEY_RIGHT);
    Press(KEY_X);
    Run();
    Release(KEY_RIGHT);
    Release(KEY_X);
    Run();
    EXPECT_EQ(Name(), " B           ");
    EXPECT_EQ(Cursor(), 2);
}

TEST_F(NameEntry, ThePointerPicksABoxAndStepsWithTheArrows) {
    SetName("PLIM");
    Run();
    Pointer(BoxX(6), BoxY(6), true);
    Run();
    EXPECT_EQ(Cursor(), 6);
    Pointer(BoxX(6), BoxY(6), false);
    Run();
    // The upper arrow steps forward, held like the key.
    const float x = BoxX(6), y = BoxY(6);
    Pointer(x - 8, y - 60, true);
    Run();
    EXPECT_EQ(Letter(6), kA);
    Run(30);
    EXPECT_EQ(Letter(6) + 32, 'B');
    Pointer(x - 8, y - 60, false);
    Run();
    Pointer(x - 8, y + 60, true);
    Run();
    EXPECT_EQ(Letter(6) + 32, 'A');
    Pointer(x - 8, y + 60, false);
    Run();
    EXPECT_EQ(Name(), "PLIM  A      ");
    // The arrows wait for the button lock: right after a key move they do
    // nothing while the key is held.
    Press(KEY_LEFT);
    Run();
    EXPECT_EQ(Cursor(), 5);
    Pointer(BoxX(5) - 8, BoxY(5) - 60, true);
    Run(3);
    EXPECT_EQ(Letter(5), kSpace);
}

TEST_F(NameEntry, EveryWayOfFinishing) {
    struct Case {
        const char *what;
        int key;  // 0: the finish icon
    };
    const Case cases[] = {{"enter", KEY_ENTER}, {"action 4", KEY_V}, {"escape", KEY_ESCAPE},
                          {"backspace finishes, it does not delete", KEY_BACKSPACE}, {"finish icon", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetName("PLIMWICK");
        bb_uzar_UZAR_MenuPos[kCursor] = 3;
        bb_uzar_UZAR_OptCred = kOverlayNameEntry;
        bb_uzar_UZAR_ForceSend = 0;
        // Opened with everything locked and the key still held: no finish
        // until it was let go.
        bb_uzar_LockKeys();
        if (c.key) {
            Press(c.key);
            Run();
            EXPECT_EQ(bb_uzar_UZAR_OptCred, kOverlayNameEntry);
            Release(c.key);
        }
        Run();
        EXPECT_EQ(bb_uzar_UZAR_OptCred, kOverlayNameEntry);
        if (c.key) Press(c.key); else Pointer(48, 38, true);
        Run();
        if (c.key) Release(c.key); else Pointer(48, 38, false);
        EXPECT_EQ(bb_uzar_UZAR_OptCred, kOverlayNone);
        EXPECT_EQ(bb_uzar_UZAR_ForceSend, 1);
        EXPECT_EQ(Name(), "PLIMWICK     ");
        EXPECT_EQ(Cursor(), 3) << "enter is also action 1, but does not move on";
        for (int i = 0; i < bb_uzar_kdis.Length(); ++i) EXPECT_EQ(bb_uzar_kdis[i], 1) << i;
        for (int i = 0; i < bb_uzar_mdis.Length(); ++i) EXPECT_EQ(bb_uzar_mdis[i], 1) << i;
    }
}

TEST_F(NameEntry, ThePromptAlternatesBetweenPadAndKeyboard) {
    const std::pair<int, int> times[] = {{0, kMethodJoystick},     {999, kMethodJoystick}, {1000, kMethodKeyboard},
                                         {1999, kMethodKeyboard},  {2000, kMethodJoystick}, {-500, kMethodKeyboard}};
    for (auto [now, method] : times) {
        game_.now = now;
        Run();
        EXPECT_EQ(bb_uzar_KeyPadMouse, method) << now;
    }
    EXPECT_TRUE(Shows("EnterYourName"));
    EXPECT_TRUE(Shows("Finish"));
}

// On a screen of odd size the title and the boxes stand on whole-number
// halves of it, as every screen places its middle.
TEST_F(NameEntry, TheTitleAndBoxesStandOnWholeHalvesOfAnOddScreen) {
    bb_uzar_jscrw = 801;
    bb_uzar_jscrh = 601;
    Run();
    const TextLine want = CentredAt(400, 300 - 128, "Enter Your Name", 1.25f);
    bool found = false;
    for (const TextLine &line : Lines()) {
        if (line.text != "EnterYourName") continue;
        found = true;
        EXPECT_FLOAT_EQ(line.x, want.x);
        EXPECT_FLOAT_EQ(line.y, want.y);
    }
    EXPECT_TRUE(found);
    const std::vector<const float *> boxes = Rects(30, 30);
    ASSERT_EQ(boxes.size(), 13u);
    EXPECT_FLOAT_EQ(boxes[0][entryX], 400 - 192 - 16);
    EXPECT_FLOAT_EQ(boxes[0][entryY], 300 - 8 - 16);  // the cursor's box
    EXPECT_FLOAT_EQ(boxes[1][entryY], 300 - 16);
}

}  // namespace
