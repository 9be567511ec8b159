// Unified controls: keys, joysticks, mouse and touch folded once per update
// into five blocks of control slots (block 0 the keyboard, blocks 1..4
// joysticks 0..3) that screens and the game read by control number, plus the
// pointer data in virtual units and a virtual analogue pad dragged by it.
#pragma once

#include "engine/runtime/keycodes.h"

// Control slots within a block of kControlBlock floats.
constexpr int kControlBlock = 100;
constexpr int kControlBlocks = 5;
constexpr int ctlUp = 0;
constexpr int ctlLeft = 3;
constexpr int ctlRight = 5;
constexpr int ctlDown = 8;
constexpr int ctlButton1 = 10;  // buttons 1..6 are slots 10..15
constexpr int ctlButton2 = 11;
constexpr int ctlButton6 = 15;
constexpr int ctlPause = 20;
constexpr int ctlStickX = 21;
constexpr int ctlStickY = 22;
constexpr int ctlRightX = 31;
constexpr int ctlRightY = 32;
// Asking for this control reads the pause control.
constexpr int ctlPauseAlias = 99;

// Pointer and touch slots of bb_uzar_UZAR_Touch: touch point k at 10k
// (down), 10k + 1, 10k + 2 (position); the pointer at 100..102.
constexpr int kTouchPoints = 10;
constexpr int touchPointerDown = 100;
constexpr int touchPointerX = 101;
constexpr int touchPointerY = 102;

// The pad centre and previous position mean "none" at this value.
constexpr int kNoPointer = -100;

// Control methods (bb_uzar_KeyPadMouse).
constexpr int kMethodKeyboard = 0;
constexpr int kMethodJoystick = 1;
constexpr int kMethodPointer = 2;

int bb_uzar_DoControls();
// player -1: block 0, or block 1 when mixing is on; 0..3: that joystick's
// block; -3: block 0; -2: the sum of all blocks.
float bb_uzar_PlayKey(int control, int player);
// The control summed over all five blocks.
float bb_uzar_PlayKey(int control);
float bb_uzar_ControlX(int player, int stick);
int bb_uzar_GuessControlMethod();
int bb_uzar_MouseIn(float x, float y, float w, float h);
int bb_uzar_MouseIn_Centered(float x, float y, float w, float h);
int bb_uzar_MouseIn_Radius(float x, float y, float r);
float bb_uzar_Dist(float x1, float y1, float x2, float y2);
int bb_uzar_LockKeys();
int bb_uzar_AllowName(int on);
int bb_uzar_ShowQuitButton(int on);
int bb_uzar_SetOUYA(int on);
int bb_uzar_AllowMouseAnalogue(int on);
int bb_uzar_MixControls(int on);

namespace uzar {

// The mouse and touch points into bb_uzar_UZAR_Touch and the pointer
// globals, in virtual units.
void ReadPointer();
// The virtual analogue pad and the pointer's movement since the last update.
void TrackPointer();

}  // namespace uzar
