// The GLFW side of input, with a real window on the test display: key,
// character and mouse events typed by xdotool arrive as the program's key
// codes, and replacing the window releases the keys still held in it. Also
// the delegate's bracketing of every update by the input device.
#include <gtest/gtest.h>

#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/app.h"
#include "engine/app/glfwgame.h"
#include "engine/input/input.h"

int bbInit() { return 0; }
int bbMain() { return 0; }

namespace {

using Ev = c_BBGameEvent;

struct Event {
    int kind;  // an event code
    int data;
    float x = 0, y = 0;
    bool operator==(const Event &o) const { return kind == o.kind && data == o.data && x == o.x && y == o.y; }
};

std::ostream &operator<<(std::ostream &out, const Event &e) {
    return out << "{" << e.kind << ", " << e.data << ", " << e.x << ", " << e.y << "}";
}

class Recorder : public BBGameDelegate {
public:
    std::vector<Event> events;
    void KeyEvent(int event, int data) override { events.push_back({event, data}); }
    void MouseEvent(int event, int data, float x, float y) override { events.push_back({event, data, x, y}); }
    std::vector<Event> Keys() const {
        std::vector<Event> keys;
        for (const Event &e : events)
            if (e.kind <= Ev::KeyChar) keys.push_back(e);
        return keys;
    }
};

class TestGame : public BBGlfwGame {
public:
    void MarkStarted() { _started = true; }
};

int Shell(const std::string &command) { return std::system(command.c_str()); }

class WindowInput : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
        glfwSetErrorCallback(onGlfwError);
        // Xvfb refuses connections for a moment while it resets after its
        // last client has left; try again for a while.
        bool up = false;
        for (int attempt = 0; attempt < 40 && !(up = glfwInit()); ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(up);
        game = new TestGame();
        game->SetDeviceWindow(320, 240, 6);
        game->SetDelegate(&recorder);
        game->MarkStarted();
    }
    void TearDown() override {
        if (!game) return;
        // Never leave a key down in the shared X server.
        Shell("xdotool keyup Shift_L a BackSpace 2>/dev/null");
        glfwDestroyWindow(game->GetGLFWwindow());
        delete game;
        // GLFW stays initialised until the process ends (the next test's
        // glfwInit is then a no-op): terminating it unloads Mesa's driver,
        // and the leak checker could no longer name the driver's lifetime
        // allocations to match them with its suppressions.
    }
    // Pumps events until pred holds or two seconds pass.
    bool PumpUntil(const std::function<bool()> &pred) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            glfwWaitEventsTimeout(0.02);
            if (pred()) return true;
        }
        return false;
    }
    bool Has(const Event &e) {
        for (const Event &got : recorder.events)
            if (got == e) return true;
        return false;
    }
    std::string WindowId() { return std::to_string(glfwGetX11Window(game->GetGLFWwindow())); }
    void Focus() {
        ASSERT_EQ(Shell("xdotool windowfocus --sync " + WindowId()), 0);
        ASSERT_TRUE(PumpUntil([&] { return glfwGetWindowAttrib(game->GetGLFWwindow(), GLFW_FOCUSED) != 0; }));
        recorder.events.clear();
    }

    Recorder recorder;
    TestGame *game = nullptr;
};

TEST_F(WindowInput, TypedKeysArriveAsKeyCodesAndCharacters) {
    Focus();
    ASSERT_EQ(Shell("xdotool keydown Shift_L"), 0);
    ASSERT_TRUE(PumpUntil([&] { return Has({Ev::KeyDown, 16}); }));
    ASSERT_EQ(Shell("xdotool key a"), 0);
    ASSERT_TRUE(PumpUntil([&] { return Has({Ev::KeyUp, 65}); }));
    ASSERT_EQ(Shell("xdotool keyup Shift_L"), 0);
    ASSERT_TRUE(PumpUntil([&] { return Has({Ev::KeyUp, 16}); }));
    // The letter's key code, the character the library typed for it, and no
    // character of its own for shift.
    EXPECT_EQ(recorder.Keys(), (std::vector<Event>{{Ev::KeyDown, 16},
                                                   {Ev::KeyDown, 65},
                                                   {Ev::KeyChar, 'A'},
                                                   {Ev::KeyUp, 65},
                                                   {Ev::KeyUp, 16}}));

    // Backspace types its own character; keypad enter is ignored outright.
    recorder.events.clear();
    ASSERT_EQ(Shell("xdotool key KP_Enter BackSpace"), 0);
    ASSERT_TRUE(PumpUntil([&] { return Has({Ev::KeyUp, 8}); }));
    EXPECT_EQ(recorder.Keys(), (std::vector<Event>{{Ev::KeyDown, 8}, {Ev::KeyChar, 8}, {Ev::KeyUp, 8}}));
}

TEST_F(WindowInput, ReplacingTheWindowReleasesHeldKeys) {
    Focus();
    ASSERT_EQ(Shell("xdotool keydown Shift_L keydown a"), 0);
    ASSERT_TRUE(PumpUntil([&] { return Has({Ev::KeyDown, 65}); }));
    recorder.events.clear();
    game->SetDeviceWindow(200, 150, 6);
    std::vector<Event> released = recorder.Keys();
    // In the order of the library's key values: A (65) before left shift (340).
    EXPECT_EQ(released, (std::vector<Event>{{Ev::KeyUp, 65}, {Ev::KeyUp, 16}}));
}

TEST_F(WindowInput, MouseButtonsCarryTheCursorPosition) {
    Focus();
    ASSERT_EQ(Shell("xdotool mousemove --window " + WindowId() + " 50 60"), 0);
    ASSERT_TRUE(PumpUntil([&] { return Has({Ev::MouseMove, -1, 50, 60}); }));
    ASSERT_EQ(Shell("xdotool click 3 click 8"), 0);  // right button, then a side button
    ASSERT_TRUE(PumpUntil([&] { return Has({Ev::MouseUp, 1, 50, 60}); }));
    glfwWaitEventsTimeout(0.1);
    std::vector<Event> buttons;
    for (const Event &e : recorder.events)
        if (e.kind == Ev::MouseDown || e.kind == Ev::MouseUp) buttons.push_back(e);
    EXPECT_EQ(buttons, (std::vector<Event>{{Ev::MouseDown, 1, 50, 60}, {Ev::MouseUp, 1, 50, 60}}));
}

// Direct callback calls for what xdotool cannot easily produce: the library's
// key repeats and a release of one shift while the other is held.
TEST_F(WindowInput, RepeatsAndSharedModifierCodes) {
    GLFWwindow *w = game->GetGLFWwindow();
    BBGlfwGame::OnKey(w, GLFW_KEY_BACKSPACE, 0, GLFW_PRESS, 0);
    BBGlfwGame::OnKey(w, GLFW_KEY_BACKSPACE, 0, GLFW_REPEAT, 0);
    BBGlfwGame::OnKey(w, GLFW_KEY_LEFT, 0, GLFW_REPEAT, 0);
    BBGlfwGame::OnKey(w, GLFW_KEY_LEFT_SHIFT, 0, GLFW_PRESS, 0);
    BBGlfwGame::OnKey(w, GLFW_KEY_RIGHT_SHIFT, 0, GLFW_PRESS, 0);
    BBGlfwGame::OnKey(w, GLFW_KEY_LEFT_SHIFT, 0, GLFW_RELEASE, 0);
    BBGlfwGame::OnKey(w, GLFW_KEY_KP_ENTER, 0, GLFW_PRESS, 0);
    BBGlfwGame::OnKey(w, GLFW_KEY_A, 0, 7, 0);  // not an action the library sends
    BBGlfwGame::OnChar(w, 0x1F600);
    EXPECT_EQ(recorder.Keys(), (std::vector<Event>{{Ev::KeyDown, 8},
                                                   {Ev::KeyChar, 8},
                                                   {Ev::KeyDown, 8},
                                                   {Ev::KeyChar, 8},
                                                   {Ev::KeyDown, 37},
                                                   {Ev::KeyChar, 65536 + 37},
                                                   {Ev::KeyDown, 16},
                                                   {Ev::KeyDown, 16},
                                                   {Ev::KeyUp, 16},
                                                   {Ev::KeyChar, 0x1F600}}));
}

TEST_F(WindowInput, ControllersAbsentHerePollAsNothing) {
    Array<float> x(2), y(2), z(2);
    Array<bool> buttons(32);
    EXPECT_EQ(game->CountJoysticks(false), 0);
    for (int port : {-1, 0, 3, 4}) EXPECT_FALSE(game->PollJoystick(port, x, y, z, buttons)) << port;
}

// The delegate runs every update between the input device's begin (which
// polls controllers) and end (which clears the update's hits).
class BracketApp : public c_App {
public:
    std::vector<int> hitsSeen;
    int p_OnUpdate() override {
        hitsSeen.push_back(bb_input_KeyHit(65) * 10 + (bb_input_JoyDown(0, 0) ? 1 : 0));
        return 0;
    }
};

class PadGame : public BBGame {
public:
    void MarkStarted() { _started = true; }
    bool PollJoystick(int port, Array<float> joyx, Array<float> joyy, Array<float> joyz, Array<bool> buttons) override {
        if (port != 0) return false;
        const float axes[6] = {};
        const unsigned char pressed[16] = {0, 1};  // source button 1: output 0 in the second layout
        bbMapController(axes, 6, pressed, 16, joyx, joyy, joyz, buttons);
        return true;
    }
};

TEST(Delegate, BracketsEveryUpdateWithTheInputDevice) {
    PadGame game;
    bb_app_Init();
    auto *app = new BracketApp();
    app->m_new();
    c_GameDelegate *delegate = bb_app__delegate;
    delegate->m__input = (new c_InputDevice)->m_new();
    bb_input_SetInputDevice(delegate->m__input);
    game.MarkStarted();

    game.KeyEvent(Ev::KeyDown, 65);
    game.KeyEvent(Ev::KeyUp, 65);
    game.UpdateGame();
    game.UpdateGame();
    EXPECT_EQ(app->hitsSeen, (std::vector<int>{11, 1})) << "hits live for one update; the pad is polled before it";
    EXPECT_EQ(bb_input_KeyHit(256), 0);
    EXPECT_TRUE(bb_input_JoyDown(0, 0));
}

}  // namespace
