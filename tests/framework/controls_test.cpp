// The unified controls fed from a real input device: keys, joystick buttons
// and sticks, mouse and touch, the virtual pad, function keys and the
// per-update counters.
#include "tests/support/child.h"
#include "tests/framework/fixture.h"

namespace {

// A scale of 1 makes pointer pixels equal virtual units; tests that check scaling set their own
// value.
class Controls : public plimtest::Framework {
protected:
    void SetUp() override {
        Framework::SetUp();
        bb_uzar_UZAR_Scale = 1;
    }
};

constexpr int KEY_UP = 38, KEY_RIGHT = 39, KEY_LEFT = 37;

// Each joystick owns 32 consecutive key codes; unit 2, button 5 is KEY_JOY0 + 69.
int JoyKey(int unit, int button) { return KEY_JOY0 + 32 * unit + button; }

// While held, the value rises 0.4 per update to a cap of 1 (0.4, 0.8, 1). After release it falls
// 0.25 per update to 0.
TEST_F(Controls, DigitalDirectionsRampTheAnalogueValueAndItDecays) {
    Press(KEY_RIGHT);
    const float held[] = {0.4f, 0.8f, 1.0f, 1.0f};
    for (float want : held) {
        Update();
        EXPECT_FLOAT_EQ(Control(0, ctlStickX), want);
        EXPECT_EQ(Control(0, ctlRight), 1);
    }
    Release(KEY_RIGHT);
    const float released[] = {0.75f, 0.5f, 0.25f, 0, 0};
    for (float want : released) {
        Update();
        EXPECT_FLOAT_EQ(Control(0, ctlStickX), want);
        EXPECT_EQ(Control(0, ctlRight), 0);
    }
    // Up is negative; holding left and right together cancels the ramp.
    Press(KEY_UP);
    Update();
    EXPECT_FLOAT_EQ(Control(0, ctlStickY), -0.4f);
    Press(KEY_LEFT);
    Press(KEY_RIGHT);
    Update();
    EXPECT_FLOAT_EQ(Control(0, ctlStickX), 0);
    EXPECT_FLOAT_EQ(Control(0, ctlStickY), -0.8f);
}

// Only digital slots are checked, since the stick slots carry ramped analogue values. Each key is
// released and updated away before the next, so no slot carries over.
TEST_F(Controls, EveryKeyboardKeyFillsItsSlot) {
    const std::pair<int, int> keys[] = {
        {38, ctlUp},    {87, ctlUp},    {104, ctlUp},   {40, ctlDown}, {83, ctlDown}, {98, ctlDown}, {101, ctlDown},
        {37, ctlLeft},  {65, ctlLeft},  {100, ctlLeft}, {39, ctlRight}, {68, ctlRight}, {102, ctlRight},
        {90, 10},       {74, 10},       {32, 10},       {13, 10},      {88, 11},      {75, 11},      {17, 11},
        {67, 12},       {76, 12},       {16, 12},       {86, 13},      {73, 13},      {66, 14},      {85, 14},
        {78, 15},       {79, 15},       {27, ctlPause}, {192, ctlPause}, {46, ctlPause}, {8, ctlPause},
    };
    for (auto [key, slot] : keys) {
        Press(key);
        Update();
        for (int s = 0; s <= ctlPause; ++s) {
            if (s == ctlStickX || s == ctlStickY) continue;
            EXPECT_EQ(Control(0, s), s == slot ? 1 : 0) << "key " << key << " slot " << s;
        }
        Release(key);
        Update();
    }
}

// Mixing is off, so joystick 2 lands only in block 3 and every other block stays zero. Buttons 12
// and 31 fill no slot.
TEST_F(Controls, JoystickButtonsFillTheirBlock) {
    const std::pair<int, int> buttons[] = {{0, 10}, {1, 11}, {2, 12}, {3, 13}, {4, 14}, {5, 15}, {6, ctlPause},
                                           {7, ctlPause}, {14, ctlPause}, {8, ctlLeft}, {9, ctlUp},
                                           {10, ctlRight}, {11, ctlDown}, {12, -1}, {31, -1}};
    bb_uzar_MixControls(0);
    for (auto [button, slot] : buttons) {
        Press(JoyKey(2, button));
        Update();
        for (int s = 0; s <= ctlPause; ++s) {
            if (s == ctlStickX || s == ctlStickY) continue;
            EXPECT_EQ(Control(3, s), s == slot ? 1 : 0) << "button " << button << " slot " << s;
            EXPECT_EQ(Control(0, s) + Control(1, s) + Control(2, s) + Control(4, s), 0);
        }
        Release(JoyKey(2, button));
        Update();
    }
}

// With mixing on, block 1 gets joystick 0 plus the keyboard. With both pressed, player 0 reads 2
// from block 1, player -1 reads 1, -3 reads 1, -2 reads the full 3, and out-of-range players read
// 0.
TEST_F(Controls, MixingAddsTheKeyboardIntoTheFirstJoystick) {
    Press(KEY_UP);
    Update();
    EXPECT_EQ(bb_uzar_PlayKey(ctlUp), 2);  // block 0, and block 1 by mixing
    EXPECT_EQ(bb_uzar_PlayKey(ctlUp, -1), 1);
    Press(JoyKey(0, 9));  // joystick 0's pad up
    Update();
    EXPECT_EQ(bb_uzar_PlayKey(ctlUp), 3);
    EXPECT_EQ(bb_uzar_PlayKey(ctlUp, -1), 2);
    EXPECT_EQ(bb_uzar_PlayKey(ctlUp, 0), 2);
    EXPECT_EQ(bb_uzar_PlayKey(ctlUp, -3), 1);
    EXPECT_EQ(bb_uzar_PlayKey(ctlUp, -2), 3);
    EXPECT_EQ(bb_uzar_PlayKey(ctlUp, 1), 0);
    for (int player : {4, -4, 100}) EXPECT_EQ(bb_uzar_PlayKey(ctlUp, player), 0);
    // Mixed stick values stay within -1..1.
    for (int i = 0; i < 4; ++i) Update();
    // Block 1 sums keyboard and joystick, but its ramped stick value still stops at -1.
    EXPECT_FLOAT_EQ(Control(1, ctlStickY), -1);

    // With mixing off, the total is one from the keyboard block plus one from the joystick block.
    bb_uzar_MixControls(0);
    Update();
    EXPECT_EQ(bb_uzar_PlayKey(ctlUp), 2);
    EXPECT_EQ(bb_uzar_PlayKey(ctlUp, -1), 1);  // block 0 without mixing

    Press(27);  // escape, read through the alias 99 as well
    Update();
    EXPECT_EQ(bb_uzar_PlayKey(ctlPauseAlias), 1);
    EXPECT_EQ(bb_uzar_PlayKey(ctlPauseAlias, -3), 1);
    // A slot past the end or a negative slot reads 0.
    EXPECT_EQ(bb_uzar_PlayKey(100), 0);
    EXPECT_EQ(bb_uzar_PlayKey(-1, 0), 0);
}

// The stick values in block 1 are zeroed before each case, so a ramp or decay from the previous
// case cannot leak in. In the cases, a pair where neither axis gets past the limit reads as 0 on
// both axes. A direction needs more than 0.3.
TEST_F(Controls, StickDeadZoneAt0Point3) {
    bb_uzar_MixControls(0);
    struct Case {
        float x, y;
        float stickX, stickY;
        int left, right, up, down;
    };
    // Settings slot 11 is 0 here, so y is read as it comes.
    const Case cases[] = {
        {0.3f, 0, 0.3f, 0, 0, 0, 0, 0},         // outside the dead zone, not yet a direction
        {0.31f, 0, 0.31f, 0, 0, 1, 0, 0},
        {-0.3f, 0, -0.3f, 0, 0, 0, 0, 0},
        {-0.5f, 0, -0.5f, 0, 1, 0, 0, 0},
        {0.29f, 0.29f, 0, 0, 0, 0, 0, 0},       // inside: both count as 0
        {0.29f, 0.3f, 0, 0, 0, 0, 0, 0},        // y exactly 0.3 does not override
        {0.29f, 0.31f, 0.29f, 0.31f, 0, 0, 0, 1},
        {0, -1, 0, -1, 0, 0, 1, 0},
    };
    for (const Case &c : cases) {
        bb_uzar_UZAR_Control[kControlBlock + ctlStickX] = 0;
        bb_uzar_UZAR_Control[kControlBlock + ctlStickY] = 0;
        Joy(0).m_joyx[0] = c.x;
        Joy(0).m_joyy[0] = c.y;
        Update();
        EXPECT_FLOAT_EQ(Control(1, ctlStickX), c.stickX) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(Control(1, ctlStickY), c.stickY) << c.x << "," << c.y;
        EXPECT_EQ(Control(1, ctlLeft), c.left) << c.x << "," << c.y;
        EXPECT_EQ(Control(1, ctlRight), c.right) << c.x << "," << c.y;
        EXPECT_EQ(Control(1, ctlUp), c.up) << c.x << "," << c.y;
        EXPECT_EQ(Control(1, ctlDown), c.down) << c.x << "," << c.y;
    }
    // Inverting the left stick's y.
    bb_uzar_UZAR_Set[setInvertLeftY] = 1;
    Joy(0).m_joyx[0] = 0;
    Joy(0).m_joyy[0] = 0.5f;
    Update();
    EXPECT_FLOAT_EQ(Control(1, ctlStickY), -0.5f);
    EXPECT_EQ(Control(1, ctlUp), 1);

    // The right stick needs more than 0.3 on either axis.
    Joy(0).m_joyy[0] = 0;
    Joy(0).m_joyx[1] = 0.3f;
    Update();
    EXPECT_EQ(Control(1, ctlRightX), 0);
    Joy(0).m_joyx[1] = 0.31f;
    Joy(0).m_joyy[1] = 0.1f;
    bb_uzar_UZAR_Set[setInvertRightY] = 1;
    Update();
    EXPECT_FLOAT_EQ(Control(1, ctlRightX), 0.31f);
    EXPECT_FLOAT_EQ(Control(1, ctlRightY), -0.1f);
    EXPECT_FLOAT_EQ(bb_uzar_ControlX(0, 1), 0.31f);
    EXPECT_FLOAT_EQ(bb_uzar_ControlX(1, 1), 0);
}

// Joystick 1 is disabled, so block 2 stays zero despite a pressed button and full sticks, while
// joystick 0 still fills block 1.
TEST_F(Controls, ADisabledJoystickReadsAsIdle) {
    bb_uzar_MixControls(0);
    bb_uzar_Joy_Disable[1] = 1;
    Press(JoyKey(1, 0));
    Press(JoyKey(0, 0));
    Joy(1).m_joyx[0] = 1;
    Joy(1).m_joyx[1] = 1;
    Update();
    for (int s = 0; s <= ctlRightY; ++s) EXPECT_EQ(Control(2, s), 0) << s;
    EXPECT_EQ(Control(1, 10), 1);
}

// At scale 2, the pixel position 400,300 becomes 200,150. Each touch point has ten slots from
// n*10: the down flag, then x, then y. Point 5 at y 20 therefore shows as 10 in slot 52.
TEST_F(Controls, PointerFromMouseAndTouchInVirtualUnits) {
    bb_uzar_UZAR_Scale = 2;
    Mouse(400, 300, true);
    Update();
    EXPECT_EQ(bb_uzar_mdAll, 1);
    EXPECT_EQ(bb_uzar_mx, 200);
    EXPECT_EQ(bb_uzar_my, 150);
    // The left button is also touch point 0.
    EXPECT_EQ(bb_uzar_UZAR_Touch[0], 1);
    EXPECT_EQ(bb_uzar_UZAR_Touch[1], 200);

    Mouse(400, 300, false);
    input_->p_TouchEvent(c_BBGameEvent::TouchDown, 3, 100, 50);
    input_->p_TouchEvent(c_BBGameEvent::TouchDown, 5, 10, 20);
    Update();
    EXPECT_EQ(bb_uzar_UZAR_Touch[0], 0);
    EXPECT_EQ(bb_uzar_UZAR_Touch[1], 200);  // an up point keeps its position
    EXPECT_EQ(bb_uzar_UZAR_Touch[30], 1);
    EXPECT_EQ(bb_uzar_UZAR_Touch[31], 50);
    EXPECT_EQ(bb_uzar_UZAR_Touch[52], 10);
    EXPECT_EQ(bb_uzar_mx, 50);  // the first point down is the pointer
    EXPECT_EQ(bb_uzar_my, 25);
    // A zero-size rectangle on point 5 matches, so MouseIn tests every point that is down, not
    // only the pointer.
    EXPECT_EQ(bb_uzar_MouseIn(5, 10, 0, 0), 1);

    // A console reports presses without positions.
    bb_uzar_SetOUYA(1);
    Update();
    EXPECT_EQ(bb_uzar_mdAll, 1);
    EXPECT_EQ(bb_uzar_mx, kNoPointer);
    EXPECT_EQ(bb_uzar_UZAR_Touch[30], 0);
    EXPECT_EQ(bb_uzar_UZAR_Touch[31], kNoPointer);
    EXPECT_EQ(bb_uzar_HasQuit, 1);
    EXPECT_EQ(bb_uzar_UZAR_AllowMouseControl, 0);

    // Before the first render there is no scale: pixels are taken as they are.
    bb_uzar_SetOUYA(0);
    bb_uzar_UZAR_Scale = 0;
    input_->p_TouchEvent(c_BBGameEvent::TouchUp, 3, 0, 0);
    input_->p_TouchEvent(c_BBGameEvent::TouchUp, 5, 0, 0);
    Mouse(33, 44, true);
    Update();
    EXPECT_EQ(bb_uzar_mx, 33);
    EXPECT_EQ(bb_uzar_my, 44);
}

// The pad centre appears where the pointer first goes down. Deflection is the offset divided by
// 64, capped at 1. While the pointer is more than 64 units away, the centre creeps 8 per update.
// From 100 towards 200 it goes 108…140, stops once the gap is 60, and leaves a deflection of
// 60/64.
TEST_F(Controls, DraggingThePointerCreepsThePadCentre8UnitsPerUpdate) {
    Update();  // pointer up: no pad yet
    EXPECT_EQ(bb_uzar_mPadcx, kNoPointer);
    Mouse(100, 100, true);
    Update();
    EXPECT_EQ(bb_uzar_mPadcx, 100);
    EXPECT_EQ(bb_uzar_mPadx, 0);
    EXPECT_EQ(bb_uzar_msx, 0);

    input_->p_MouseEvent(c_BBGameEvent::MouseMove, -1, 200, 100);
    const int centres[] = {108, 116, 124, 132, 140, 140, 140};
    const float deflections[] = {1, 1, 1, 1, 1, 60 / 64.0f, 60 / 64.0f};
    for (int i = 0; i < 7; ++i) {
        Update();
        EXPECT_EQ(bb_uzar_mPadcx, centres[i]) << i;
        EXPECT_FLOAT_EQ(bb_uzar_mPadx, deflections[i]) << i;
        EXPECT_EQ(bb_uzar_mPadcy, 100);
        EXPECT_EQ(bb_uzar_msx, i == 0 ? 100 : 0);
        EXPECT_FLOAT_EQ(bb_uzar_ControlX(-1, 0), deflections[i]);
    }
    // Upwards past the radius pins y at -1 and moves that centre up.
    input_->p_MouseEvent(c_BBGameEvent::MouseMove, -1, 200, 0);
    Update();
    EXPECT_EQ(bb_uzar_mPady, -1);
    EXPECT_EQ(bb_uzar_mPadcy, 92);

    // Releasing clears the centres and the mdis flag but keeps the last deflection. ControlX then
    // falls back to block 1's stick.
    bb_uzar_mdis[0] = 1;
    Mouse(200, 0, false);
    Update();
    EXPECT_EQ(bb_uzar_mPadcx, kNoPointer);
    EXPECT_EQ(bb_uzar_mwx, kNoPointer);
    EXPECT_EQ(bb_uzar_mdis[0], 0);
    EXPECT_FLOAT_EQ(bb_uzar_mPadx, 60 / 64.0f);  // keeps its last value
    EXPECT_EQ(bb_uzar_ControlX(-1, 0), Control(1, ctlStickX));

    // Without the pointer pad the centre is kept but nothing moves.
    bb_uzar_AllowMouseAnalogue(0);
    Mouse(100, 100, true);
    Update();
    input_->p_MouseEvent(c_BBGameEvent::MouseMove, -1, 300, 100);
    Update();
    EXPECT_EQ(bb_uzar_mPadcx, 100);
    EXPECT_FLOAT_EQ(bb_uzar_mPadx, 60 / 64.0f);
}

// Rectangles include their edges. MouseIn_Centered spans x-w/2 to x+w/2, so 44 with width 10 ends
// at 49 and misses 50. The radius test includes a distance of exactly 5.
TEST_F(Controls, MouseInFamilyIncludesTheEdges) {
    Mouse(50, 50, true);
    Update();
    struct Case {
        int got, want;
    };
    const Case cases[] = {
        {bb_uzar_MouseIn(50, 50, 0, 0), 1},  // a zero-size rectangle on the touch
        {bb_uzar_MouseIn(50.5f, 50, 0, 0), 0},
        {bb_uzar_MouseIn(40, 40, 10, 10), 1},
        {bb_uzar_MouseIn(40, 40, 9.9f, 10), 0},
        {bb_uzar_MouseIn(60, 40, -10, 20), 0},  // a negative width holds nothing
        {bb_uzar_MouseIn_Centered(50, 50, 0, 0), 1},
        {bb_uzar_MouseIn_Centered(45, 45, 10, 10), 1},
        {bb_uzar_MouseIn_Centered(44, 45, 10, 10), 0},
        {bb_uzar_MouseIn_Radius(53, 54, 5), 1},
        {bb_uzar_MouseIn_Radius(53, 54, 4.99f), 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
    EXPECT_FLOAT_EQ(bb_uzar_Dist(0, 0, 3, 4), 5);

    Mouse(50, 50, false);
    Update();
    EXPECT_EQ(bb_uzar_MouseIn(0, 0, 1000, 1000), 0);  // nothing is down
}

// A pointer press outranks a keyboard key. No input, or a keyboard key outside the four checked
// buttons, gives joystick.
TEST_F(Controls, GuessControlMethod) {
    Update();
    bb_uzar_GuessControlMethod();
    EXPECT_EQ(bb_uzar_KeyPadMouse, kMethodJoystick);
    Press(90);  // Z, button 1 of the keyboard
    Update();
    bb_uzar_GuessControlMethod();
    EXPECT_EQ(bb_uzar_KeyPadMouse, kMethodKeyboard);
    Mouse(1, 1, true);
    Update();
    bb_uzar_GuessControlMethod();
    EXPECT_EQ(bb_uzar_KeyPadMouse, kMethodPointer);
    Release(90);
    Press(78);  // N is button 6: not one of the four that mean a keyboard
    Mouse(1, 1, false);
    Update();
    bb_uzar_GuessControlMethod();
    EXPECT_EQ(bb_uzar_KeyPadMouse, kMethodJoystick);
}

// A function key acts once per press, not each update it is held. After InitState the clock is 0.
// The first update at 5000 records rate 1, and 59 updates later, at 6000, the rate is 59+1 = 60
// and the total 61.
TEST_F(Controls, FunctionKeysCountersAndVolumes) {
    Press(kKeyFrameRate);
    Update();
    EXPECT_EQ(bb_uzar_UZAR_DebugMode, 1);
    EXPECT_EQ(bb_uzar_UZAR_Set[setFrameRate], 1);
    Update();  // held, not hit again
    EXPECT_EQ(bb_uzar_UZAR_DebugMode, 1);
    Release(kKeyFrameRate);
    Press(kKeyFrameRate);
    Press(kKeyScreenshot);
    Update();
    EXPECT_EQ(bb_uzar_UZAR_DebugMode, 0);
    EXPECT_EQ(bb_uzar_UZAR_Set[setFrameRate], 0);
    EXPECT_EQ(bb_uzar_UZAR_ScreenshotMode, 1);
    EXPECT_EQ(bb_uzar_UZAR_Set[setScreenshot], 1);

    // Per-second update counting.
    bb_uzar_InitState();
    game_.now = 5000;
    Update();  // 5000 differs from the start value 0 by a second or more
    EXPECT_EQ(bb_uzar_UZAR_Data[dataUpdateRate], 1);
    for (int i = 0; i < 59; ++i) {
        game_.now += 16;
        Update();
    }
    EXPECT_EQ(bb_uzar_UZAR_Data[dataUpdateCount], 59);
    game_.now = 6000;
    Update();
    EXPECT_EQ(bb_uzar_UZAR_Data[dataUpdateRate], 60);
    EXPECT_EQ(bb_uzar_UZAR_Data[dataUpdateCount], 0);
    EXPECT_EQ(bb_uzar_UZAR_Data[dataUpdateClock], 6000);
    EXPECT_EQ(bb_uzar_UZAR_Data[dataUpdatesTotal], 61);
    game_.now = 5000;  // a clock a second behind counts as well
    Update();
    EXPECT_EQ(bb_uzar_UZAR_Data[dataUpdateRate], 1);

    // Volumes are forced into 0..10.
    bb_uzar_UZAR_Set[setMusicVolume] = 14;
    bb_uzar_UZAR_Set[setEffectVolume] = -3;
    Update();
    EXPECT_EQ(bb_uzar_UZAR_Set[setMusicVolume], 10);
    EXPECT_EQ(bb_uzar_UZAR_Set[setEffectVolume], 0);
}

// Outside playing, the pause flag is cleared and menu slot 40 is set to 1.
TEST_F(Controls, PauseIsOnlyKeptWhilePlaying) {
    bb_uzar_UZAR_Paused = 1;
    bb_uzar_UZAR_MenuPos[40] = 2;
    bb_uzar_UZAR_GameMode = kModePlaying;
    Update();
    EXPECT_EQ(bb_uzar_UZAR_Paused, 1);
    EXPECT_EQ(bb_uzar_UZAR_MenuPos[40], 2);
    for (int mode : {kModeMenus, kModeLeaveToMenus, kModeStartGame}) {
        bb_uzar_UZAR_Paused = 1;
        bb_uzar_UZAR_GameMode = mode;
        Update();
        EXPECT_EQ(bb_uzar_UZAR_Paused, 0);
        EXPECT_EQ(bb_uzar_UZAR_MenuPos[40], 1);
    }
}

// Quitting ends the process, so it runs in a child. A status of 0 and no output are expected even
// while a load is in progress.
TEST_F(Controls, F4QuitsWithStatus0) {
    auto result = plimtest::RunInChild([this] {
        bb_uzar_UZAR_Loader = 5;  // even while loading
        Press(kKeyQuit);
        bb_uzar_UpdateWorld();
    });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
}

// LockKeys sets the first 50 key and mouse disable flags.
TEST_F(Controls, LockKeysAndOptionSetters) {
    bb_uzar_LockKeys();
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(bb_uzar_kdis[i], 1);
        EXPECT_EQ(bb_uzar_mdis[i], 1);
    }
    bb_uzar_AllowName(1);
    bb_uzar_ShowQuitButton(1);
    bb_uzar_SetOUYA(0);
    EXPECT_EQ(bb_uzar_UZAR_AllowName, 1);
    EXPECT_EQ(bb_uzar_HasQuit, 1);
    EXPECT_EQ(bb_uzar_isOuya, 0);
    EXPECT_EQ(bb_uzar_UZAR_AllowMouseControl, 1);  // only turning the console on changes it
}

}  // namespace
