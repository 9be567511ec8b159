// The input device: the key, character, pointer and controller state the
// application reads during an update. Window events change it at any time
// between updates; controllers are polled at the start of every update and
// the per-update hits and characters are cleared at its end.
#pragma once

#include "engine/app/bbgame.h"
#include "engine/input/keys.h"

class c_JoyState : public Object {
public:
    c_JoyState *m_new();
    Array<float> m_joyx;     // [0] left stick, [1] right stick
    Array<float> m_joyy;
    Array<float> m_joyz;     // [0] left trigger, [1] right trigger
    Array<bool> m_buttons;   // KEY_JOY_BUTTONS
};

class c_InputDevice : public Object {
public:
    static constexpr int kHitQueueSize = 33;
    static constexpr int kCharQueueSize = 32;
    static constexpr int kTouchFingers = 32;
    static constexpr int kControllers = 4;

    c_InputDevice *m_new();
    int p_PutKeyHit(int key);
    int p_KeyEvent(int event, int data);
    int p_MouseEvent(int event, int data, float x, float y);
    int p_TouchEvent(int event, int data, float x, float y);
    int p_MotionEvent(int event, int data, float x, float y, float z);
    int p_BeginUpdate();
    int p_EndUpdate();
    int p_KeyHit(int key);
    bool p_KeyDown(int key);
    // The next queued character of this update, 0 when there is none.
    int p_GetChar();
    float p_MouseX() { return m__mouseX; }
    float p_MouseY() { return m__mouseY; }
    float p_TouchX(int finger);
    float p_TouchY(int finger);
    float p_JoyX(int index, int unit);
    float p_JoyY(int index, int unit);
    float p_AccelX() { return m__accelX; }
    float p_AccelY() { return m__accelY; }
    float p_AccelZ() { return m__accelZ; }

    Array<c_JoyState *> m__joyStates;
    Array<bool> m__keyDown;
    int m__keyHitPut = 0;
    Array<int> m__keyHitQueue;
    Array<int> m__keyHit;
    int m__charGet = 0;
    int m__charPut = 0;
    Array<int> m__charQueue;
    float m__mouseX = 0, m__mouseY = 0;
    Array<float> m__touchX;
    Array<float> m__touchY;
    float m__accelX = 0, m__accelY = 0, m__accelZ = 0;

private:
    void SetKeyDown(int key);
    void SetKeyUp(int key);
    void SetPointer(int finger, float x, float y);
};

extern c_InputDevice *bb_input_device;

int bb_input_SetInputDevice(c_InputDevice *device);
int bb_input_KeyHit(int key);
bool bb_input_KeyDown(int key);
int bb_input_GetChar();
bool bb_input_MouseDown(int button);
float bb_input_MouseX();
float bb_input_MouseY();
bool bb_input_TouchDown(int finger);
float bb_input_TouchX(int finger);
float bb_input_TouchY(int finger);
bool bb_input_JoyDown(int button, int unit);
float bb_input_JoyX(int index, int unit);
float bb_input_JoyY(int index, int unit);
