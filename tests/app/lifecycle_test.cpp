// The game object's guarded lifecycle and the app layer's own rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/app/bbgame.h"
#include "engine/input/input.h"
#include "tests/support/child.h"

namespace {

// Records each delegate callback as text in call order, so the test can compare the exact
// sequence. Key events keep the event code and the key, and mouse events keep only the code.
class RecordingDelegate : public BBGameDelegate {
public:
    std::vector<std::string> calls;
    void StartGame() override { calls.push_back("start"); }
    void SuspendGame() override { calls.push_back("suspend"); }
    void ResumeGame() override { calls.push_back("resume"); }
    void UpdateGame() override { calls.push_back("update"); }
    void RenderGame() override { calls.push_back("render"); }
    void KeyEvent(int e, int d) override { calls.push_back("key " + std::to_string(e) + " " + std::to_string(d)); }
    void MouseEvent(int e, int, float, float) override { calls.push_back("mouse " + std::to_string(e)); }
};

TEST(GameLifecycle, WrappersFollowTheirGuards) {
    BBGame game;
    RecordingDelegate d;
    game.SetDelegate(&d);

    // Before StartGame every wrapper does nothing, input events included.
    game.KeyEvent(c_BBGameEvent::KeyDown, 65);  // before start: dropped
    game.MouseEvent(c_BBGameEvent::MouseDown, 0, 1, 1);
    game.UpdateGame();
    game.RenderGame();
    game.SuspendGame();
    game.ResumeGame();
    EXPECT_TRUE(d.calls.empty());

    game.StartGame();
    game.StartGame();  // only once
    game.ResumeGame();  // not suspended: nothing
    game.SuspendGame();
    game.SuspendGame();  // already suspended: nothing
    EXPECT_TRUE(game.Suspended());
    game.UpdateGame();  // no updates while suspended
    game.RenderGame();  // but frames still render
    // A key event still reaches the delegate while suspended. The expected "key 1 65" shows
    // KeyDown arriving as code 1.
    game.KeyEvent(c_BBGameEvent::KeyDown, 65);
    game.ResumeGame();
    game.UpdateGame();

    // The sequence has one start and one suspend. After that comes a render but no update while
    // suspended, then the key, the resume and finally the update.
    std::vector<std::string> expected = {"start", "suspend", "render", "key 1 65", "resume", "update"};
    EXPECT_EQ(d.calls, expected);
}

class ThrowingDelegate : public BBGameDelegate {
public:
    // Throws a heap pointer rather than a value.
    void UpdateGame() override { throw new ThrowableObject(); }
};

// An exception escaping UpdateGame ends the child with status 255. Unlike bbError's text, this
// message ends with a single newline.
TEST(GameLifecycle, EscapingApplicationExceptionDies) {
    auto r = plimtest::RunInChild([] {
        BBGame game;
        ThrowingDelegate d;
        game.SetDelegate(&d);
        game.StartGame();
        game.UpdateGame();
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Vantor Runtime Error : Uncaught Vantor Exception\n");
}

class CountingApp : public c_App {
public:
    int creates = 0;
    // Returns the running count, so each creation can be told apart.
    int p_OnCreate() override { return ++creates; }
};

// The first application is created silently. The second m_new ends the child with the runtime
// error and status 255.
TEST(AppModule, SecondApplicationIsARuntimeError) {
    auto r = plimtest::RunInChild([] {
        BBGame game;
        bb_app_Init();
        (new CountingApp)->m_new();
        (new CountingApp)->m_new();
    });
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Vantor Runtime Error : App has already been created\n\n");
}

// For both keys, KeyUp leaves the program running and KeyDown ends it with status 0. The end comes
// before "not reached" can be printed.
TEST(AppModule, CloseAndBackKeysQuitOnKeyDownOnly) {
    for (int key : {KEY_CLOSE, KEY_BACK}) {
        auto r = plimtest::RunInChild([key] {
            BBGame game;
            bb_app_Init();
            (new CountingApp)->m_new();
            // An input device is attached to the delegate before any key event is delivered.
            bb_app__delegate->m__input = (new c_InputDevice)->m_new();
            bb_app__delegate->KeyEvent(c_BBGameEvent::KeyUp, key);
            bbPrint("still running");
            bb_app__delegate->KeyEvent(c_BBGameEvent::KeyDown, key);
            bbPrint("not reached");
        });
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.status, 0) << key;
        EXPECT_EQ(r.out, "still running\n") << key;
    }
}

class ModesGame : public BBGame {
public:
    Array<BBDisplayMode *> GetDisplayModes() override {
        // Five modes with repeats at index 2 and index 4. Keeping the first of each size leaves
        // 800x600, 1024x768 and 640x480 in that order, which is what the test at 387 expects.
        const int sizes[][2] = {{800, 600}, {1024, 768}, {800, 600}, {640, 480}, {1024, 768}};
        Array<BBDisplayMode *> out(5);
        for (int i = 0; i < 5; ++i) {
            out[i] = new BBDisplayMode;
            out[i]->width = sizes[i][0];
            out[i]->height = sizes[i][1];
        }
        return out;
    }
    int GetDeviceWidth() override { return 640; }
    int GetDeviceHeight() override { return 480; }
};

TEST(AppModule, DisplayModesKeepFirstOfEachSizeAndDesktopFallsBackToTheWindow) {
    ModesGame game;
    bb_app_Init();
    bb_app_ValidateDeviceWindow(false);
    c_DisplayMode *desktop = bb_app_EnumDisplayModes();
    ASSERT_EQ(bb_app__displayModes.Length(), 3);
    EXPECT_EQ(bb_app__displayModes[0]->p_Width(), 800);
    EXPECT_EQ(bb_app__displayModes[1]->p_Width(), 1024);
    EXPECT_EQ(bb_app__displayModes[2]->p_Height(), 480);
    EXPECT_EQ(desktop->p_Width(), 640);  // no desktop mode: the window's size
    EXPECT_EQ(desktop->p_Height(), 480);
}

}  // namespace
