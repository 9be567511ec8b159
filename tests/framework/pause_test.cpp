// The in-game screens on the real input device: the pause control and the
// on-screen pause button, the pause menu's keys, buttons, sliding column and
// toy, and the end-of-game banner's words.
#include <cmath>
#include <string>
#include <vector>

#include "tests/framework/fixture.h"

namespace {


class InGame : public plimtest::Framework {
protected:
    void SetUp() override {
        Framework::SetUp();
        bb_uzar_UZAR_ImgW[90] = 128;  // the icons' frame width, as loaded
        bb_uzar_UZAR_ImgD[90] = 16;
        bb_uzar_UZAR_Font = 99;       // text is laid out even without its image
        bb_uzar_UZAR_ImgD[99] = 128;
        Step();                       // outside play: the pause menu resets to "resume"
        bb_uzar_UZAR_GameMode = kModePlaying;
    }

    // One update of play as the dispatch runs it.
    void Step() {
        bb_uzar_Sprtup = 0;
        bb_uzar_ResetDraw();
        bb_uzar_UpdateWorld();
        if (bb_uzar_UZAR_GameMode == kModePlaying) bb_uzar_InGame();
        if (bb_uzar_UZAR_EndofGame > 0) bb_uzar_GameOver();
        input_->p_EndUpdate();
        game_.now += 17;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Step();
    }
    void Tap(int key) {
        Press(key);
        Step();
        Release(key);
        Step();
    }
    // Pauses with the pause control and lets it go; the menu is up.
    void OpenPauseMenu() {
        Step();
        Tap(KEY_ESCAPE);
        ASSERT_EQ(bb_uzar_UZAR_Paused, 1);
    }
    // Back to plain play between cases.
    void BackToPlay() {
        bb_uzar_UZAR_Paused = 0;
        bb_uzar_UZAR_EndofGame = 0;
        bb_uzar_UZAR_EndReason = 0;
        bb_uzar_UZAR_OptCred = kOverlayNone;
        Steps(2);
    }
    struct Outcome {
        int paused, endOfGame, endReason, overlay;
    };
    static void ExpectOutcome(const Outcome &want) {
        EXPECT_EQ(bb_uzar_UZAR_Paused, want.paused);
        EXPECT_EQ(bb_uzar_UZAR_EndofGame, want.endOfGame);
        EXPECT_EQ(bb_uzar_UZAR_EndReason, want.endReason);
        EXPECT_EQ(bb_uzar_UZAR_OptCred, want.overlay);
    }
    static int Selection() { return bb_uzar_UZAR_MenuPos[40]; }
    static int ColumnX() { return bb_uzar_UZAR_MenuPos[41]; }

    // The text written on the row y, glyph by glyph (spaces are not drawn).
    static std::string TextOnRow(float y) {
        std::string text;
        for (int i = 0; i < bb_uzar_Sprtup; ++i) {
            const float *e = Entry(i);
            if (e[entryKind] == DrawKindImage && e[entrySet] == 99 && e[entryY] == y)
                text += static_cast<char>(e[entryFrame] + 32);
        }
        return text;
    }
    // Image entries of a frame of the icons.
    static std::vector<const float *> Icons(int frame) {
        std::vector<const float *> found;
        for (int i = 0; i < bb_uzar_Sprtup; ++i)
            if (Entry(i)[entryKind] == DrawKindImage && Entry(i)[entrySet] == 90 && Entry(i)[entryFrame] == frame)
                found.push_back(Entry(i));
        return found;
    }
};

TEST_F(InGame, PausingPausesTheMusicAndResumingResumesIt) {
    bb_uzar_UZAR_MusicPlaying = kMusicPlaying;
    OpenPauseMenu();
    EXPECT_EQ(bb_uzar_UZAR_MusicPlaying, kMusicPaused);
    Tap(KEY_ESCAPE);
    EXPECT_EQ(bb_uzar_UZAR_Paused, 0);
    EXPECT_EQ(bb_uzar_UZAR_MusicPlaying, kMusicPlaying);
    // Stopped music stays stopped across a pause.
    bb_uzar_UZAR_MusicPlaying = kMusicStopped;
    Tap(KEY_ESCAPE);
    EXPECT_EQ(bb_uzar_UZAR_MusicPlaying, kMusicStopped);
}

TEST_F(InGame, ThePauseMenusKeysMoveWithinItsThreeButtonsAndActivate) {
    struct Case {
        std::vector<int> moves;
        int selection;
        Outcome outcome;
    };
    const Case cases[] = {
        {{}, 1, {0, 0, 0, kOverlayNone}},  // resume
        // quit: the banner starts in the same update
        {{KEY_UP}, 0, {0, 2, kEndQuit, kOverlayNone}},
        {{KEY_UP, KEY_UP}, 0, {0, 2, kEndQuit, kOverlayNone}},  // stays on quit
        {{KEY_DOWN}, 2, {1, 0, 0, kOverlayOptions}},            // options over the paused game
        {{KEY_DOWN, KEY_DOWN}, 2, {1, 0, 0, kOverlayOptions}},  // stays on options
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selection);
        bb_uzar_UZAR_MenuPos[40] = 1;
        OpenPauseMenu();
        for (int key : c.moves) Tap(key);
        EXPECT_EQ(Selection(), c.selection);
        Press(KEY_ENTER);
        Step();
        Release(KEY_ENTER);
        ExpectOutcome(c.outcome);
        BackToPlay();
    }
}

TEST_F(InGame, QuittingAfterTheGameHasEndedKeepsItsReason) {
    OpenPauseMenu();
    Tap(KEY_UP);
    ASSERT_EQ(Selection(), 0);
    // The game has ended on its own while the menu is still up.
    bb_uzar_UZAR_EndofGame = 3;
    bb_uzar_UZAR_EndReason = kEndTimeUp;
    Press(KEY_ENTER);
    bb_uzar_UpdateWorld();
    bb_uzar_Pause_Menu();
    Release(KEY_ENTER);
    EXPECT_EQ(bb_uzar_UZAR_Paused, 0);
    EXPECT_EQ(bb_uzar_UZAR_EndReason, kEndTimeUp);
    EXPECT_EQ(bb_uzar_UZAR_EndofGame, 3);
}

TEST_F(InGame, TheButtonColumnSlidesInStaysAndSlidesOutWhenIdle) {
    OpenPauseMenu();
    // The menu opened two updates ago (the press, the release).
    EXPECT_EQ(ColumnX(), -64 + 16);
    Steps(14);
    EXPECT_EQ(ColumnX(), 64);
    // Idle until the count reaches 581, then 4 a frame out.
    Steps(581 - 16);
    EXPECT_EQ(ColumnX(), 64);
    Steps(8);
    EXPECT_EQ(ColumnX(), 64 - 4 * 8);
    Steps(100);
    EXPECT_EQ(ColumnX(), -64);
    // A touch brings it back.
    Mouse(400, 300, true);
    Steps(4);
    EXPECT_EQ(ColumnX(), -64 + 4 * 8);
    Mouse(400, 300, false);
}

TEST_F(InGame, TouchingAButtonActivatesIt) {
    struct Case {
        float y;  // from the middle of the screen
        Outcome outcome;
    };
    const Case cases[] = {{-128, {0, 2, kEndQuit, kOverlayNone}},
                          {0, {0, 0, 0, kOverlayNone}},
                          {128, {1, 0, 0, kOverlayOptions}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.y);
        OpenPauseMenu();
        Steps(20);
        ASSERT_EQ(ColumnX(), 64);
        // The hit box is the frame width at the buttons' scale: 96 wide.
        Mouse(64 + 47, 300 + c.y - 47, true);
        Step();
        Mouse(64 + 47, 300 + c.y - 47, false);
        ExpectOutcome(c.outcome);
        BackToPlay();
    }
    // Just outside the box nothing happens.
    OpenPauseMenu();
    Steps(20);
    Mouse(64 + 49, 300, true);
    Step();
    Mouse(64 + 49, 300, false);
    EXPECT_EQ(bb_uzar_UZAR_Paused, 1);
}

TEST_F(InGame, ThePauseButtonShowsInPlayAndATouchInTheCornerPausesOnce) {
    struct Case {
        int method;
        float alpha;
        int screenshot;
        size_t drawn;
    };
    const Case cases[] = {{kMethodKeyboard, 0.1f, 0, 1}, {kMethodJoystick, 0.1f, 0, 1}, {kMethodPointer, 0.5f, 0, 1},
                          {kMethodPointer, 0.5f, 1, 0}};
    for (const Case &c : cases) {
        bb_uzar_KeyPadMouse = c.method;
        bb_uzar_UZAR_ScreenshotMode = c.screenshot;
        Step();
        auto icons = Icons(0);
        ASSERT_EQ(icons.size(), c.drawn);
        if (c.drawn) {
            EXPECT_FLOAT_EQ(icons[0][styleAlpha], c.alpha);
            EXPECT_FLOAT_EQ(icons[0][styleScaleX], 0.4f);
            EXPECT_EQ(icons[0][entryX], 24);
            EXPECT_EQ(icons[0][entryY], 24);
        }
    }
    bb_uzar_UZAR_ScreenshotMode = 0;
    bb_uzar_UZAR_MusicPlaying = kMusicPlaying;
    Mouse(30, 30, true);  // 42 units from the corner
    Step();
    EXPECT_EQ(bb_uzar_UZAR_Paused, 1);
    EXPECT_EQ(bb_uzar_UZAR_MusicPlaying, kMusicPaused);
    // Held on the corner, the pause menu stays; the menu's own buttons are
    // elsewhere.
    Steps(5);
    EXPECT_EQ(bb_uzar_UZAR_Paused, 1);
    Mouse(30, 30, false);
    Step();
    // The button answers within 48 units of the corner: on the edge of that
    // reach it pauses; beyond it, even inside the 48 x 48 square, it does not.
    const struct {
        float x, y;
        int paused;
    } touches[] = {{48, 0, 1}, {0, 48, 1}, {40, 40, 0}, {47, 47, 0}, {60, 20, 0}};
    for (const auto &t : touches) {
        bb_uzar_UZAR_Paused = 0;
        Step();
        Mouse(t.x, t.y, true);
        Step();
        EXPECT_EQ(bb_uzar_UZAR_Paused, t.paused) << "touch at " << t.x << ", " << t.y;
        Mouse(t.x, t.y, false);
        Step();
    }
    bb_uzar_UZAR_Paused = 0;
}

TEST_F(InGame, TheToyBallIsServedFromTheMiddleAndTheRingSendsItBack) {
    OpenPauseMenu();
    const float qx = 800 - 256, qy = 300;
    // Served from the centre, moving.
    const float *toy = bb_uzar_paused.Data();
    const float speed = std::hypot(toy[3], toy[4]);
    EXPECT_GE(speed, 1.0f);
    EXPECT_LE(speed, 2.5f);
    EXPECT_NEAR(std::hypot(toy[1] - qx, toy[2] - qy), 2 * speed, 0.01f);

    struct Case {
        float rally;
        bool trail;
    };
    for (const Case &c : {Case{0, true}, Case{898, true}, Case{899, false}, Case{1500, false}}) {
        SCOPED_TRACE(c.rally);
        // The ball right under the paddle's middle dot, the paddle at the top.
        bb_uzar_paused[0] = 0;
        bb_uzar_paused[1] = qx;
        bb_uzar_paused[2] = qy - 190;
        bb_uzar_paused[3] = 0;
        bb_uzar_paused[4] = -1;
        bb_uzar_paused[5] = 3;
        bb_uzar_paused[6] = 0;
        bb_uzar_paused[7] = 0;
        bb_uzar_paused[8] = c.rally;
        const int n = static_cast<int>(c.rally) + 1;
        const bool inRecord = 5 * n + 10 < bb_uzar_paused.Length();
        if (inRecord) bb_uzar_paused[5 * n + 10] = -777;
        Step();
        EXPECT_EQ(bb_uzar_paused[8], c.rally + 1);
        EXPECT_GT(bb_uzar_paused[4], 0) << "sent back down";
        EXPECT_NEAR(bb_uzar_paused[5], 3.1f, 1e-5);
        EXPECT_EQ(bb_uzar_paused[6], 19) << "cooldown set, then counted";
        if (c.trail) {
            EXPECT_NEAR(bb_uzar_paused[5 * n + 10], 0, 2) << "the hit's angle seen from the middle";
            EXPECT_EQ(bb_uzar_paused[5 * n + 12], 20 * n);
        } else if (inRecord) {
            EXPECT_EQ(bb_uzar_paused[5 * n + 10], -777);
        }
    }
    // The score in the corner: rally and best.
    EXPECT_EQ(TextOnRow(600 - 8 - 11), "1501:0");
}

TEST_F(InGame, TheBannerNamesWhyTheGameEnded) {
    struct Case {
        int reason;
        std::string first, second;
    };
    const Case cases[] = {{kEndLivesExhausted, "Game", "Over"}, {kEndLevelComplete, "Level", "Complete"},
                          {kEndQuit, "Quit", "Game"},           {kEndCaught, "YouGot", "Cuddled"},
                          {kEndTimeUp, "OutOf", "Time"},        {9, "Game", "Over"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        bb_uzar_UZAR_EndReason = c.reason;
        bb_uzar_UZAR_EndofGame = 50;
        Step();
        EXPECT_EQ(TextOnRow(300 - 36), c.first);
        EXPECT_EQ(TextOnRow(300 + 36), c.second);
        // The band has closed in: its halves meet the screen's edges.
        bool band = false;
        for (int i = 0; i < bb_uzar_Sprtup; ++i)
            if (Entry(i)[entryKind] == DrawKindTriangle && Entry(i)[entryX] == -124) band = true;
        EXPECT_TRUE(band);
    }
}

TEST_F(InGame, TheBannerSlidesInAndOut) {
    // Rows of the first word by the count the update leaves.
    struct Case {
        int count;
        float row;  // y of the first word
    };
    const Case cases[] = {{40, 300 - 36 + 32}, {41, 300 - 36}, {120, 300 - 36}, {121, 300 - 36 + 32},
                          {150, 300 - 36 + 32 * 30}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        bb_uzar_UZAR_EndReason = kEndLivesExhausted;
        bb_uzar_UZAR_EndofGame = c.count - 1;
        Step();
        ASSERT_EQ(bb_uzar_UZAR_EndofGame, c.count);
        EXPECT_EQ(TextOnRow(c.row), c.row < 700 ? "Game" : "");
    }
    // A pause during the banner does not last.
    bb_uzar_UZAR_EndofGame = 100;
    Press(KEY_ESCAPE);
    Step();
    EXPECT_EQ(bb_uzar_UZAR_Paused, 0);
    Release(KEY_ESCAPE);
}

}  // namespace
