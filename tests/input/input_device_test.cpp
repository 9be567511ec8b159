/*
 * Tests the input device through the bb_input_ query functions. Key, mouse, touch and character
 * events fed straight to the device are read at once. Hits and characters last only until
 * p_EndUpdate clears them, while held keys and buttons stay down across updates. The fixture makes
 * a fresh device current before each test, then unsets it and deletes it and its joy states
 * afterwards. ScriptedGame takes the place of the platform's controller polling, and the tests
 * expect p_BeginUpdate to poll it port by port.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/input.h"

namespace {

using Ev = c_BBGameEvent;

// A game object whose controllers are scripted: each unit either answers a
// poll with its axes and buttons or has stopped answering.
class ScriptedGame : public BBGame {
public:
    struct Unit {
        bool answers = false;
        std::vector<float> axes;
        std::vector<unsigned char> buttons;
    };
    Unit units[4];
    std::vector<int> polled;

    // Records every port it is asked for, even invalid ones, so tests can see where polling
    // stopped. Ports outside 0 to 3 and silent units return false; an answering unit has its
    // scripted axes and buttons mapped by bbMapController.
    bool PollJoystick(int port, Array<float> joyx, Array<float> joyy, Array<float> joyz, Array<bool> buttons) override {
        polled.push_back(port);
        if (port < 0 || port > 3 || !units[port].answers) return false;
        const Unit &u = units[port];
        bbMapController(u.axes.data(), static_cast<int>(u.axes.size()), u.buttons.data(),
                        static_cast<int>(u.buttons.size()), joyx, joyy, joyz, buttons);
        return true;
    }
};

class InputDevice : public ::testing::Test {
protected:
    void SetUp() override {
        device = (new c_InputDevice)->m_new();
        bb_input_SetInputDevice(device);
    }
    void TearDown() override {
        bb_input_SetInputDevice(nullptr);
        // The joy states the device holds are deleted here, before the device itself.
        for (c_JoyState *joy : device->m__joyStates) delete joy;
        delete device;
    }
    // A complete update with nothing in between, used to clear the update's hits while held state
    // stays.
    void Update() {
        device->p_BeginUpdate();
        device->p_EndUpdate();
    }
    ScriptedGame game;
    c_InputDevice *device = nullptr;
};

TEST_F(InputDevice, HitsCountDownTransitionsUntilTheEndOfTheUpdate) {
    device->p_KeyEvent(Ev::KeyDown, 65);
    device->p_KeyEvent(Ev::KeyUp, 65);
    // Events given before p_BeginUpdate still count as hits in this update; the key went down and
    // up, so it has one hit but is no longer down.
    device->p_BeginUpdate();
    EXPECT_EQ(bb_input_KeyHit(65), 1);
    EXPECT_FALSE(bb_input_KeyDown(65));
    device->p_EndUpdate();
    EXPECT_EQ(bb_input_KeyHit(65), 0);

    // Down, up, down: two hits, still held; repeats of a held key add none.
    device->p_KeyEvent(Ev::KeyDown, 65);
    device->p_KeyEvent(Ev::KeyUp, 65);
    device->p_KeyEvent(Ev::KeyDown, 65);
    // 65 is already held, so this repeat adds no hit: down, up, down makes 2.
    device->p_KeyEvent(Ev::KeyDown, 65);
    EXPECT_EQ(bb_input_KeyHit(65), 2);
    EXPECT_TRUE(bb_input_KeyDown(65));
    Update();
    EXPECT_EQ(bb_input_KeyHit(65), 0);
    EXPECT_TRUE(bb_input_KeyDown(65)) << "held keys outlive the update";

    // An up for a key that is not down, and unknown events, change nothing.
    device->p_KeyEvent(Ev::KeyUp, 66);
    // 99 is not an event kind the device acts on.
    device->p_KeyEvent(99, 65);
    EXPECT_TRUE(bb_input_KeyDown(65));
    EXPECT_FALSE(bb_input_KeyDown(66));
}

TEST_F(InputDevice, OutOfRangeKeysReadAsIdleAndAreNeverStored) {
    // Keys outside the stored range; m__keyHitPut staying 0 shows none reached the hit queue.
    for (int key : {-1, 0, 512, 100000}) {
        device->p_KeyEvent(Ev::KeyDown, key);
        EXPECT_FALSE(bb_input_KeyDown(key)) << key;
        EXPECT_EQ(bb_input_KeyHit(key), 0) << key;
    }
    EXPECT_EQ(device->m__keyHitPut, 0);
    EXPECT_FALSE(bb_input_MouseDown(-1));
    EXPECT_FALSE(bb_input_MouseDown(511));
    EXPECT_FALSE(bb_input_TouchDown(-385));
    // Argument order is button, then unit: button 32 and unit 4 are both past the end.
    EXPECT_FALSE(bb_input_JoyDown(32, 0));
    EXPECT_FALSE(bb_input_JoyDown(0, 4));
    EXPECT_FLOAT_EQ(bb_input_TouchX(32), 0.0f);
    EXPECT_FLOAT_EQ(bb_input_TouchY(-1), 0.0f);
    EXPECT_FLOAT_EQ(bb_input_JoyX(2, 0), 0.0f);
    EXPECT_FLOAT_EQ(bb_input_JoyY(0, 4), 0.0f);
}

// What does not fit is dropped, and said once however often it happens.
TEST_F(InputDevice, HitQueueHoldsThirtyThreeHitsPerUpdate) {
    bbWarning::RearmAll();
    testing::internal::CaptureStdout();
    // 40 presses and 40 releases exceed the 33-hit limit, so the warning prints here. The 40
    // presses after Update overflow again, yet stdout still holds one line.
    for (int key = 100; key < 140; ++key) device->p_KeyEvent(Ev::KeyDown, key);
    for (int key = 100; key < 140; ++key) device->p_KeyEvent(Ev::KeyUp, key);
    Update();
    for (int key = 100; key < 140; ++key) device->p_KeyEvent(Ev::KeyDown, key);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "input: more than 33 key hits in one update; the rest are dropped\n");
    for (int key = 100; key < 140; ++key) {
        EXPECT_TRUE(bb_input_KeyDown(key)) << key;
        // Only keys 100 to 132, the first 33, kept a hit; 133 to 139 lost theirs but still read as
        // down.
        EXPECT_EQ(bb_input_KeyHit(key), key < 133 ? 1 : 0) << key;
    }
    Update();
    for (int key = 100; key < 140; ++key) EXPECT_EQ(bb_input_KeyHit(key), 0) << key;
    // The queue is empty again for the next update.
    device->p_KeyEvent(Ev::KeyDown, 200);
    EXPECT_EQ(bb_input_KeyHit(200), 1);
}

TEST_F(InputDevice, CharacterQueueHoldsThirtyTwoCharactersPerUpdate) {
    bbWarning::RearmAll();
    testing::internal::CaptureStdout();
    // Codes 1000 to 1031 fill the 32 slots; the last 8 are dropped.
    for (int c = 0; c < 40; ++c) device->p_KeyEvent(Ev::KeyChar, 1000 + c);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "input: more than 32 characters in one update; the rest are dropped\n");
    std::vector<int> got;
    while (int c = bb_input_GetChar()) got.push_back(c);
    ASSERT_EQ(got.size(), 32u);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)], 1000 + i);
    Update();
    EXPECT_EQ(bb_input_GetChar(), 0);
    // A code above 65535, like those used for special keys, comes back unchanged.
    device->p_KeyEvent(Ev::KeyChar, 65536 + 37);
    EXPECT_EQ(bb_input_GetChar(), 65536 + 37);
}

TEST_F(InputDevice, LeftButtonAndFirstFingerMirrorEachOther) {
    device->p_MouseEvent(Ev::MouseDown, 0, 10.5f, 20.25f);
    // Button 0 sets key 1 and key 384, the first finger's key, each with its own hit.
    EXPECT_TRUE(bb_input_KeyDown(1));
    EXPECT_TRUE(bb_input_KeyDown(384));
    EXPECT_TRUE(bb_input_MouseDown(0));
    EXPECT_TRUE(bb_input_TouchDown(0));
    EXPECT_EQ(bb_input_KeyHit(1), 1);
    EXPECT_EQ(bb_input_KeyHit(384), 1);
    EXPECT_FLOAT_EQ(bb_input_MouseX(), 10.5f);
    EXPECT_FLOAT_EQ(bb_input_TouchY(0), 20.25f);

    // A move with data -1 also moves finger 0.
    device->p_MouseEvent(Ev::MouseMove, -1, 30.0f, 40.0f);
    EXPECT_FLOAT_EQ(bb_input_TouchX(0), 30.0f);
    device->p_MouseEvent(Ev::MouseUp, 0, 99.0f, 99.0f);
    EXPECT_FALSE(bb_input_KeyDown(1));
    EXPECT_FALSE(bb_input_KeyDown(384));
    EXPECT_FLOAT_EQ(bb_input_MouseX(), 30.0f) << "a release does not move the pointer";
    Update();

    // Finger 0 drives the left button the same way.
    device->p_TouchEvent(Ev::TouchDown, 0, 5.0f, 6.0f);
    EXPECT_TRUE(bb_input_MouseDown(0));
    EXPECT_EQ(bb_input_KeyHit(1), 1);
    EXPECT_FLOAT_EQ(bb_input_MouseY(), 6.0f);
    device->p_TouchEvent(Ev::TouchUp, 0, 0.0f, 0.0f);
    EXPECT_FALSE(bb_input_MouseDown(0));

    // Other buttons and fingers stand alone.
    device->p_MouseEvent(Ev::MouseDown, 1, 1.0f, 2.0f);
    EXPECT_TRUE(bb_input_KeyDown(2));
    EXPECT_FALSE(bb_input_KeyDown(385));
    device->p_TouchEvent(Ev::TouchDown, 3, 7.0f, 8.0f);
    EXPECT_TRUE(bb_input_TouchDown(3));
    EXPECT_FALSE(bb_input_MouseDown(0));
    EXPECT_FLOAT_EQ(bb_input_TouchX(3), 7.0f);
    EXPECT_FLOAT_EQ(bb_input_MouseX(), 1.0f) << "only finger 0 moves the mouse";
    device->p_TouchEvent(Ev::TouchMove, 31, 9.0f, 9.5f);
    EXPECT_FLOAT_EQ(bb_input_TouchY(31), 9.5f);
    device->p_TouchEvent(Ev::TouchMove, 32, 1.0f, 1.0f);  // no such finger: ignored

    device->p_MotionEvent(Ev::MotionAccel, -1, 0.1f, 0.2f, 0.3f);
    EXPECT_FLOAT_EQ(device->p_AccelZ(), 0.3f);
}

TEST_F(InputDevice, ControllersArePolledAtTheStartOfEveryUpdate) {
    // Unit 0 has 2 axes and 16 buttons, unit 1 has 5 axes and 14 buttons, which picks the first
    // layout, where source button 3 is output 3.
    game.units[0] = {true, {0.5f, -0.25f}, std::vector<unsigned char>(16, 0)};
    game.units[1] = {true, {0, 0, 0, 0, 0}, std::vector<unsigned char>(14, 0)};
    game.units[1].buttons[3] = 1;  // output button 3 of unit 1: key 256 + 32 + 3

    device->p_BeginUpdate();
    // Unit 2 is polled, does not answer, and polling ends there.
    EXPECT_EQ(game.polled, (std::vector<int>{0, 1, 2})) << "polling stops at the first silent unit";
    EXPECT_FLOAT_EQ(bb_input_JoyX(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(bb_input_JoyY(0, 0), -0.25f);
    EXPECT_TRUE(bb_input_JoyDown(3, 1));
    // 291 = 256 + 32 × 1 + 3: unit keys start at 256, 32 per unit.
    EXPECT_TRUE(bb_input_KeyDown(291));
    EXPECT_EQ(bb_input_KeyHit(291), 1);
    device->p_EndUpdate();

    // Held across updates: one hit only.
    device->p_BeginUpdate();
    EXPECT_TRUE(bb_input_JoyDown(3, 1));
    EXPECT_EQ(bb_input_KeyHit(291), 0);
    device->p_EndUpdate();

    // Unit 0 stops answering: it and unit 1 keep their last state.
    game.units[0].answers = false;
    game.units[1].buttons[3] = 0;
    game.polled.clear();
    device->p_BeginUpdate();
    // Unit 0 is silent, so unit 1 is never asked and its button 3 stays down though the script
    // released it.
    EXPECT_EQ(game.polled, (std::vector<int>{0}));
    EXPECT_TRUE(bb_input_JoyDown(3, 1));
    EXPECT_FLOAT_EQ(bb_input_JoyX(0, 0), 0.5f);
    device->p_EndUpdate();

    // Back again: the released button goes up.
    game.units[0].answers = true;
    // Both units answer again, so unit 1's release is read.
    Update();
    EXPECT_FALSE(bb_input_JoyDown(3, 1));
}

TEST_F(InputDevice, QueriesBeforeAnyDeviceExistReadAsIdle) {
    // With no current device every query gives its idle value.
    bb_input_SetInputDevice(nullptr);
    EXPECT_FALSE(bb_input_KeyDown(65));
    EXPECT_EQ(bb_input_KeyHit(65), 0);
    EXPECT_FLOAT_EQ(bb_input_MouseX(), 0.0f);
    EXPECT_FALSE(bb_input_JoyDown(0, 0));
}

}  // namespace
