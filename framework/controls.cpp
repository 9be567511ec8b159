/*
 * Turns raw keyboard, controller, mouse and touch input into the shared control tables the games
 * read each frame. ReadPointer writes the touch table and the pointer globals (bb_uzar_mx,
 * bb_uzar_my and bb_uzar_mdAll). TrackPointer derives the virtual pad and the drag step from those
 * globals, so ReadPointer must run before it. bb_uzar_DoControls fills one block of
 * bb_uzar_UZAR_Control per source: block 0 from the keyboard, then block 1 onward from controllers
 * 0, 1 and so on. It can also add the keyboard into the first controller block. PlayKey, ControlX
 * and the MouseIn tests read the results.
 */
#include "framework/controls.h"

#include <cmath>
#include <initializer_list>

#include "engine/app/app.h"
#include "engine/input/input.h"
#include "framework/draw.h"
#include "framework/numeric.h"
#include "framework/settings.h"
#include "framework/state.h"

using uzar::Clamp;

namespace {

// Stick values inside this are treated as centred.
constexpr float kDeadZone = 0.3f;
// Added each update while a digital direction is held: from 0 the stick goes to 0.4, then 0.8,
// then 1.2 clamped to 1.
constexpr float kRamp = 0.4f;
// Taken off each update once nothing drives the axis: 1 falls through 0.75, 0.5 and 0.25 to 0 in
// four updates.
constexpr float kDecay = 0.25f;
// The virtual pad's radius and how far its centre follows a longer drag.
constexpr float kPadRadius = 64.0f;
// Pixels per update that the pad centre moves while the drag stays beyond kPadRadius.
constexpr int kPadCreep = 8;

// A control slot and the keys that set it; any one of the keys held is enough.
struct KeySource {
    int slot;
    std::initializer_list<int> keys;
};

const KeySource kKeyboard[] = {
    {ctlUp, {KEY_UP, KEY_W, KEY_NUM8}},
    {ctlDown, {KEY_DOWN, KEY_S, KEY_NUM2, KEY_NUM5}},
    {ctlLeft, {KEY_LEFT, KEY_A, KEY_NUM4}},
    {ctlRight, {KEY_RIGHT, KEY_D, KEY_NUM6}},
    {10, {KEY_Z, KEY_J, KEY_SPACE, KEY_ENTER}},
    {11, {KEY_X, KEY_K, KEY_CONTROL}},
    {12, {KEY_C, KEY_L, KEY_SHIFT}},
    {13, {KEY_V, KEY_I}},
    {14, {KEY_B, KEY_U}},
    {15, {KEY_N, KEY_O}},
    {ctlPause, {KEY_ESCAPE, KEY_TILDE, KEY_DELETE, KEY_BACKSPACE}},
};

// Joystick buttons: 0..5 the action buttons, 6, 7 and 14 pause, 8..11 the
// directional pad.
struct ButtonSource {
    int button;
    int slot;
};

constexpr ButtonSource kJoystick[] = {
    {0, 10}, {1, 11}, {2, 12}, {3, 13}, {4, 14}, {5, 15}, {6, ctlPause}, {7, ctlPause}, {14, ctlPause},
    {8, ctlLeft}, {9, ctlUp}, {10, ctlRight}, {11, ctlDown},
};

// ctlStickX and ctlStickY are not listed: they carry over between updates, so the ramp and the
// decay work on the previous update's value.
constexpr int kClearedEachUpdate[] = {ctlUp, ctlLeft, ctlRight, ctlDown, 10, 11, 12, 13, 14, 15, ctlPause, ctlRightX,
                                      ctlRightY};

bool AnyKeyDown(std::initializer_list<int> keys) {
    for (int key : keys)
        if (bb_input_KeyDown(key)) return true;
    return false;
}

float Toward0(float value, float step) {
    if (value > 0) return value > step ? value - step : 0;
    if (value < 0) return value < -step ? value + step : 0;
    return 0;
}

// Pointer positions arrive in window pixels; before the first render has set
// the scale they are taken as they are.
float ToVirtual(float pixels) { return bb_uzar_UZAR_Scale > 0 ? pixels / bb_uzar_UZAR_Scale : pixels; }

}  // namespace

// Each touch point takes ten floats: [0] down, [1] x and [2] y. The mouse fills the pointer
// entries first, and the first touch point that is down then overwrites them, so a touch wins over
// the mouse.
void uzar::ReadPointer() {
    float *touch = bb_uzar_UZAR_Touch.Data();
    touch[touchPointerDown] = bb_input_KeyDown(KEY_LMB) ? 1.0f : 0.0f;
    touch[touchPointerX] = ToVirtual(bb_input_MouseX());
    touch[touchPointerY] = ToVirtual(bb_input_MouseY());
    touch[0] = 0;
    bool first = true;
    for (int k = 0; k < kTouchPoints; ++k) {
        float *point = touch + 10 * k;
        if (!bb_input_KeyDown(KEY_TOUCH0 + k)) {
            point[0] = 0;
            continue;
        }
        // A console reports presses but no positions.
        const bool console = bb_uzar_isOuya == 1;
        // On a console the point stays marked as up, so the MouseIn tests skip it, yet the pointer
        // still counts as down, at kNoPointer.
        point[0] = console ? 0.0f : 1.0f;
        point[1] = console ? kNoPointer : ToVirtual(bb_input_TouchX(k));
        point[2] = console ? kNoPointer : ToVirtual(bb_input_TouchY(k));
        if (first) {
            first = false;
            touch[touchPointerDown] = 1;
            touch[touchPointerX] = point[1];
            touch[touchPointerY] = point[2];
        }
    }
    bb_uzar_mdAll = uzar::Trunc(touch[touchPointerDown]);
    bb_uzar_mx = uzar::Trunc(touch[touchPointerX]);
    bb_uzar_my = uzar::Trunc(touch[touchPointerY]);
}

namespace {

// One axis of the virtual pad: the deflection within the pad's radius; a
// longer drag pins it at full and moves the centre after the pointer.
void PadAxis(int pointer, int &centre, float &deflection) {
    // With kPadRadius 64 and the pointer 32 pixels right of the centre, the deflection is 0.5. At
    // 80 pixels right, v is 1.25, so the deflection pins at 1 and the centre moves 8 toward the
    // pointer.
    const float v = static_cast<float>(pointer - centre) / kPadRadius;
    if (v < -1) {
        deflection = -1;
        centre -= kPadCreep;
    } else if (v > 1) {
        deflection = 1;
        centre += kPadCreep;
    } else {
        deflection = v;
    }
}

}  // namespace

// A release resets the drag origin and the pad centre to kNoPointer, so the next press starts
// fresh.
void uzar::TrackPointer() {
    if (bb_uzar_mdAll == 0) {
        bb_uzar_mwx = bb_uzar_mwy = kNoPointer;
        bb_uzar_mPadcx = kNoPointer;
        bb_uzar_mdis[0] = 0;
        return;
    }
    // On the first update of a press the pad centre goes under the pointer, so the pad starts at
    // deflection 0.
    if (bb_uzar_mPadcx == kNoPointer) {
        bb_uzar_mPadcx = bb_uzar_mx;
        bb_uzar_mPadcy = bb_uzar_my;
    }
    // The pad moves only once a centre has been set and only while AllowMouseControl is 1.
    if (bb_uzar_mPadcx >= kNoPointer + 1 && bb_uzar_UZAR_AllowMouseControl == 1) {
        PadAxis(bb_uzar_mx, bb_uzar_mPadcx, bb_uzar_mPadx);
        PadAxis(bb_uzar_my, bb_uzar_mPadcy, bb_uzar_mPady);
    }
    // The drag step needs a previous position, so on the first update of a press msx and msy keep
    // their old values.
    if (bb_uzar_mwx >= kNoPointer + 1) {
        bb_uzar_msx = bb_uzar_mx - bb_uzar_mwx;
        bb_uzar_msy = bb_uzar_my - bb_uzar_mwy;
    }
    bb_uzar_mwx = bb_uzar_mx;
    bb_uzar_mwy = bb_uzar_my;
}

namespace {

// Block 0 reads the keyboard; any other block b reads controller b - 1.
void FillBlock(int b) {
    float *block = bb_uzar_UZAR_Control.Data() + b * kControlBlock;
    for (int slot : kClearedEachUpdate) block[slot] = 0;

    float x0 = 0, y0 = 0;
    if (b == 0) {
        for (const KeySource &source : kKeyboard)
            if (AnyKeyDown(source.keys)) block[source.slot] = 1;
    } else {
        const int unit = b - 1;
        for (const ButtonSource &source : kJoystick)
            if (bb_input_JoyDown(source.button, unit)) block[source.slot] = 1;
        // The right stick is copied only when either axis is past the dead zone; otherwise its
        // slots stay as cleared above.
        float x1 = bb_input_JoyX(1, unit), y1 = bb_input_JoyY(1, unit);
        if (bb_uzar_UZAR_Set[setInvertRightY] == 1) y1 = -y1;
        if (std::fabs(x1) > kDeadZone || std::fabs(y1) > kDeadZone) {
            block[ctlRightX] = x1;
            block[ctlRightY] = y1;
        }
        x0 = bb_input_JoyX(0, unit);
        y0 = bb_input_JoyY(0, unit);
        if (bb_uzar_UZAR_Set[setInvertLeftY] == 1) y0 = -y0;
        // A left stick with both axes inside the dead zone counts as centred, which lets the
        // digital decay run.
        if (std::fabs(x0) < kDeadZone && std::fabs(y0) < kDeadZone) x0 = y0 = 0;
    }
    // At this point the directions come only from keys or buttons; the stick's own directions are
    // added below.
    const bool up = block[ctlUp] != 0, down = block[ctlDown] != 0;
    const bool left = block[ctlLeft] != 0, right = block[ctlRight] != 0;

    // Digital directions ramp the analogue value up and let it decay back.
    if (!left && !right && x0 == 0) block[ctlStickX] = Toward0(block[ctlStickX], kDecay);
    if (!up && !down && y0 == 0) block[ctlStickY] = Toward0(block[ctlStickY], kDecay);
    if (left) block[ctlStickX] -= kRamp;
    if (right) block[ctlStickX] += kRamp;
    if (up) block[ctlStickY] -= kRamp;
    if (down) block[ctlStickY] += kRamp;
    block[ctlStickX] = Clamp(block[ctlStickX], -1.0f, 1.0f);
    block[ctlStickY] = Clamp(block[ctlStickY], -1.0f, 1.0f);
    // A deflected left stick replaces the ramped value outright: x0 = -0.5 sets ctlStickX to -0.5
    // and, below, ctlLeft to 1.
    if (std::fabs(x0) >= kDeadZone || std::fabs(y0) > kDeadZone) {
        block[ctlStickX] = x0;
        block[ctlStickY] = y0;
    }
    block[ctlUp] = (up || y0 < -kDeadZone) ? 1.0f : 0.0f;
    block[ctlLeft] = (left || x0 < -kDeadZone) ? 1.0f : 0.0f;
    block[ctlRight] = (right || x0 > kDeadZone) ? 1.0f : 0.0f;
    block[ctlDown] = (down || y0 > kDeadZone) ? 1.0f : 0.0f;

    // A disabled controller is still read, then wiped, so every slot from 0 to ctlRightY reads 0.
    if (b > 0 && bb_uzar_Joy_Disable[b - 1] == 1)
        for (int slot = 0; slot <= ctlRightY; ++slot) block[slot] = 0;
}

// The block a player number reads, or -1 for none (-2, all blocks, is
// handled by the callers).
int BlockOf(int player) {
    // With mixing on, player -1 reads block 1, which then also holds the keyboard; with it off,
    // player -1 reads the keyboard block. Player 2 reads block 3.
    if (player == -1) return bb_uzar_UZAR_MixControls == 1 ? 1 : 0;
    if (player >= 0 && player <= 3) return player + 1;
    if (player == -3) return 0;
    return -1;
}

// Points on the edges count as inside.
bool Inside(float px, float py, float left, float top, float w, float h) {
    return px >= left && px <= left + w && py >= top && py <= top + h;
}

// True when a touch point that is down satisfies the test.
template <class Test>
int AnyTouch(Test test) {
    const float *touch = bb_uzar_UZAR_Touch.Data();
    for (int k = 0; k < kTouchPoints; ++k)
        if (touch[10 * k] == 1 && test(touch[10 * k + 1], touch[10 * k + 2])) return 1;
    return 0;
}

}  // namespace

int bb_uzar_DoControls() {
    for (int b = 0; b < kControlBlocks; ++b) FillBlock(b);
    if (bb_uzar_UZAR_MixControls == 1) {
        float *control = bb_uzar_UZAR_Control.Data();
        // Adds the keyboard block into controller 0's block slot by slot. Only the sticks are
        // clamped, so a button held on both sources reads 2.
        for (int slot = 0; slot < kControlBlock; ++slot) control[kControlBlock + slot] += control[slot];
        control[kControlBlock + ctlStickX] = Clamp(control[kControlBlock + ctlStickX], -1.0f, 1.0f);
        control[kControlBlock + ctlStickY] = Clamp(control[kControlBlock + ctlStickY], -1.0f, 1.0f);
    }
    return 0;
}

float bb_uzar_PlayKey(int control, int player) {
    if (control == ctlPauseAlias) control = ctlPause;
    if (control < 0 || control >= kControlBlock) return 0;
    // Player -2 sums every block through the overload below.
    if (player == -2) return bb_uzar_PlayKey(control);
    const int block = BlockOf(player);
    return block < 0 ? 0 : bb_uzar_UZAR_Control[block * kControlBlock + control];
}

// The sum over all blocks can exceed 1; with mixing on, the keyboard's value is counted in both
// block 0 and block 1.
float bb_uzar_PlayKey(int control) {
    if (control == ctlPauseAlias) control = ctlPause;
    if (control < 0 || control >= kControlBlock) return 0;
    float sum = 0;
    for (int b = 0; b < kControlBlocks; ++b) sum += bb_uzar_UZAR_Control[b * kControlBlock + control];
    return sum;
}

float bb_uzar_ControlX(int player, int stick) {
    // While the pointer is down, players 0 and below get the virtual pad's x, whichever stick is
    // asked for.
    if (bb_uzar_mdAll != 0 && player <= 0) return bb_uzar_mPadx;
    return bb_uzar_PlayKey(stick == 1 ? ctlRightX : ctlStickX, player);
}

// Later checks override earlier ones, so the pointer wins over the keyboard and the keyboard over
// a controller. Slots 10..13 here lie in block 0, the keyboard's block.
int bb_uzar_GuessControlMethod() {
    bb_uzar_KeyPadMouse = kMethodJoystick;
    for (int slot = 10; slot <= 13; ++slot)
        if (bb_uzar_UZAR_Control[slot] != 0) bb_uzar_KeyPadMouse = kMethodKeyboard;
    if (bb_uzar_mdAll != 0) bb_uzar_KeyPadMouse = kMethodPointer;
    return 0;
}

int bb_uzar_MouseIn(float x, float y, float w, float h) {
    return AnyTouch([&](float px, float py) { return Inside(px, py, x, y, w, h); });
}

int bb_uzar_MouseIn_Centered(float x, float y, float w, float h) {
    // x and y give the centre of the box, not its corner.
    return AnyTouch([&](float px, float py) { return Inside(px, py, x - w / 2, y - h / 2, w, h); });
}

int bb_uzar_MouseIn_Radius(float x, float y, float r) {
    // A point exactly r away counts as inside.
    return AnyTouch([&](float px, float py) { return bb_uzar_Dist(px, py, x, y) <= r; });
}

float bb_uzar_Dist(float x1, float y1, float x2, float y2) {
    return std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
}

// Sets every entry of both tables to 1.
int bb_uzar_LockKeys() {
    for (int i = 0; i < bb_uzar_kdis.Length(); ++i) bb_uzar_kdis[i] = 1;
    for (int i = 0; i < bb_uzar_mdis.Length(); ++i) bb_uzar_mdis[i] = 1;
    return 0;
}

int bb_uzar_AllowName(int on) {
    bb_uzar_UZAR_AllowName = on;
    return 0;
}

int bb_uzar_ShowQuitButton(int on) {
    bb_uzar_HasQuit = on;
    return 0;
}

int bb_uzar_SetOUYA(int on) {
    bb_uzar_isOuya = on;
    // Turning console mode off leaves the quit button and pointer control as they are.
    if (on == 1) {
        bb_uzar_HasQuit = 1;
        bb_uzar_UZAR_AllowMouseControl = 0;
    }
    return 0;
}

int bb_uzar_AllowMouseAnalogue(int on) {
    bb_uzar_UZAR_AllowMouseControl = on;
    return 0;
}

int bb_uzar_MixControls(int on) {
    bb_uzar_UZAR_MixControls = on;
    return 0;
}
