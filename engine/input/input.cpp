/*
 * Keeps the keys held down, a count of hits per key for the current update, the characters typed,
 * the pointer and finger positions, the accelerometer reading and each controller's state. Window
 * events reach it through the p_*Event methods at any time between updates. p_BeginUpdate polls
 * the controllers, the application then reads, and p_EndUpdate clears the hits and characters. The
 * bb_input_* functions read through the global device and report idle values while none is set.
 */
#include "engine/input/input.h"

// Null until bb_input_SetInputDevice is called.
c_InputDevice *bb_input_device = nullptr;

c_JoyState *c_JoyState::m_new() {
    m_joyx = Array<float>(2);
    m_joyy = Array<float>(2);
    m_joyz = Array<float>(2);
    m_buttons = Array<bool>(KEY_JOY_BUTTONS);
    return this;
}

c_InputDevice *c_InputDevice::m_new() {
    m__joyStates = Array<c_JoyState *>(kControllers);
    for (int i = 0; i < kControllers; ++i) m__joyStates[i] = (new c_JoyState)->m_new();
    m__keyDown = Array<bool>(KEY_CODES);
    // Records which keys got hits, so p_EndUpdate can zero just those counts instead of the whole
    // table.
    m__keyHitQueue = Array<int>(kHitQueueSize);
    m__keyHit = Array<int>(KEY_CODES);
    m__charQueue = Array<int>(kCharQueueSize);
    m__touchX = Array<float>(kTouchFingers);
    m__touchY = Array<float>(kTouchFingers);
    return this;
}

namespace {
// Code 0 and codes at or past KEY_CODES are rejected, so every table indexed by key stays in
// range.
bool ValidKey(int key) { return key > 0 && key < KEY_CODES; }
}  // namespace

int c_InputDevice::p_PutKeyHit(int key) {
    if (!ValidKey(key)) return 0;
    // Once 33 hits are queued, further hits are neither counted nor queued. Counts and queue move
    // together, so every non-zero count has its key in the queue for p_EndUpdate to clear.
    if (m__keyHitPut >= kHitQueueSize) {
        static bbWarning tooManyHits("input");
        tooManyHits.Report([] {
            return "more than " + String(kHitQueueSize) + " key hits in one update; the rest are dropped";
        });
        return 0;
    }
    // A key pressed twice in one update reads as 2 and is queued twice; zeroing it twice at the
    // end is harmless.
    ++m__keyHit[key];
    m__keyHitQueue[m__keyHitPut++] = key;
    return 0;
}

// The left mouse button and finger 0 are one pointer: each follows the other.
void c_InputDevice::SetKeyDown(int key) {
    // A down for a key already held (such as auto-repeat) adds no hit.
    if (!ValidKey(key) || m__keyDown[key]) return;
    m__keyDown[key] = true;
    p_PutKeyHit(key);
    // One left-button press therefore gives two hits: KEY_LMB and KEY_TOUCH0.
    if (key == KEY_LMB) {
        m__keyDown[KEY_TOUCH0] = true;
        p_PutKeyHit(KEY_TOUCH0);
    } else if (key == KEY_TOUCH0) {
        m__keyDown[KEY_LMB] = true;
        p_PutKeyHit(KEY_LMB);
    }
}

void c_InputDevice::SetKeyUp(int key) {
    if (!ValidKey(key) || !m__keyDown[key]) return;
    m__keyDown[key] = false;
    // Releasing either key releases both; a release adds no hit.
    if (key == KEY_LMB) m__keyDown[KEY_TOUCH0] = false;
    else if (key == KEY_TOUCH0) m__keyDown[KEY_LMB] = false;
}

int c_InputDevice::p_KeyEvent(int event, int data) {
    switch (event) {
        case c_BBGameEvent::KeyDown: SetKeyDown(data); break;
        case c_BBGameEvent::KeyUp: SetKeyUp(data); break;
        case c_BBGameEvent::KeyChar:
            // Past 32 characters in one update, the rest are dropped.
            if (m__charPut < kCharQueueSize) {
                m__charQueue[m__charPut++] = data;
            } else {
                static bbWarning tooManyChars("input");
                tooManyChars.Report([] {
                    return "more than " + String(kCharQueueSize) + " characters in one update; the rest are dropped";
                });
            }
            break;
        default: break;
    }
    return 0;
}

void c_InputDevice::SetPointer(int finger, float x, float y) {
    // Fingers outside 0..31 are ignored; finger 0 also moves the mouse position.
    if (finger < 0 || finger >= kTouchFingers) return;
    m__touchX[finger] = x;
    m__touchY[finger] = y;
    if (finger == 0) {
        m__mouseX = x;
        m__mouseY = y;
    }
}

int c_InputDevice::p_MouseEvent(int event, int data, float x, float y) {
    switch (event) {
        case c_BBGameEvent::MouseDown:
            // data is the button index counted from the left button; SetKeyDown rejects codes out
            // of range.
            SetKeyDown(KEY_LMB + data);
            SetPointer(0, x, y);
            break;
        // A release leaves the pointer where it was.
        case c_BBGameEvent::MouseUp: SetKeyUp(KEY_LMB + data); break;
        case c_BBGameEvent::MouseMove: SetPointer(0, x, y); break;
        default: break;
    }
    return 0;
}

int c_InputDevice::p_TouchEvent(int event, int data, float x, float y) {
    switch (event) {
        case c_BBGameEvent::TouchDown:
            SetKeyDown(KEY_TOUCH0 + data);
            SetPointer(data, x, y);
            break;
        case c_BBGameEvent::TouchMove: SetPointer(data, x, y); break;
        case c_BBGameEvent::TouchUp: SetKeyUp(KEY_TOUCH0 + data); break;
        default: break;
    }
    return 0;
}

int c_InputDevice::p_MotionEvent(int event, int, float x, float y, float z) {
    // Other motion events are ignored.
    if (event == c_BBGameEvent::MotionAccel) {
        m__accelX = x;
        m__accelY = y;
        m__accelZ = z;
    }
    return 0;
}

int c_InputDevice::p_BeginUpdate() {
    BBGame *game = BBGame::Game();
    if (!game) return 0;
    for (int unit = 0; unit < kControllers; ++unit) {
        c_JoyState *joy = m__joyStates[unit];
        // A controller that stops answering keeps its last state, and so do
        // the ones after it.
        if (!game->PollJoystick(unit, joy->m_joyx, joy->m_joyy, joy->m_joyz, joy->m_buttons)) break;
        for (int b = 0; b < KEY_JOY_BUTTONS; ++b) {
            // Each unit's buttons follow KEY_JOY0 in a run of KEY_JOY_BUTTONS codes, so unit 1
            // button 2 is KEY_JOY0 + KEY_JOY_BUTTONS + 2.
            const int key = KEY_JOY0 + KEY_JOY_BUTTONS * unit + b;
            if (joy->m_buttons[b]) {
                // As with keys, only the change from up to down counts as a hit.
                if (!m__keyDown[key]) {
                    m__keyDown[key] = true;
                    p_PutKeyHit(key);
                }
            } else {
                m__keyDown[key] = false;
            }
        }
    }
    return 0;
}

int c_InputDevice::p_EndUpdate() {
    for (int i = 0; i < m__keyHitPut; ++i) m__keyHit[m__keyHitQueue[i]] = 0;
    m__keyHitPut = 0;
    // Characters the application did not read are discarded.
    m__charGet = 0;
    m__charPut = 0;
    return 0;
}

int c_InputDevice::p_KeyHit(int key) { return ValidKey(key) ? m__keyHit[key] : 0; }
bool c_InputDevice::p_KeyDown(int key) { return ValidKey(key) && m__keyDown[key]; }

// Each call consumes one character, in the order they were typed.
int c_InputDevice::p_GetChar() { return m__charGet < m__charPut ? m__charQueue[m__charGet++] : 0; }

float c_InputDevice::p_TouchX(int finger) { return finger >= 0 && finger < kTouchFingers ? m__touchX[finger] : 0.0f; }
float c_InputDevice::p_TouchY(int finger) { return finger >= 0 && finger < kTouchFingers ? m__touchY[finger] : 0.0f; }

namespace {
// Stick and trigger reads out of range give 0 instead of ending the program.
float JoyAxis(Array<c_JoyState *> states, Array<float> c_JoyState::*axis, int index, int unit) {
    // Only indexes 0 (left stick) and 1 (right stick) exist.
    if (unit < 0 || unit >= states.Length() || index < 0 || index > 1) return 0.0f;
    return (states[unit]->*axis)[index];
}
}  // namespace

float c_InputDevice::p_JoyX(int index, int unit) { return JoyAxis(m__joyStates, &c_JoyState::m_joyx, index, unit); }
float c_InputDevice::p_JoyY(int index, int unit) { return JoyAxis(m__joyStates, &c_JoyState::m_joyy, index, unit); }

int bb_input_SetInputDevice(c_InputDevice *device) {
    bb_input_device = device;
    return 0;
}

// Before the delegate has created the device, every query reads as idle.
int bb_input_KeyHit(int key) { return bb_input_device ? bb_input_device->p_KeyHit(key) : 0; }
bool bb_input_KeyDown(int key) { return bb_input_device && bb_input_device->p_KeyDown(key); }
int bb_input_GetChar() { return bb_input_device ? bb_input_device->p_GetChar() : 0; }

// Any button whose code is still inside the key tables: the three mouse
// buttons and, past them, whatever key shares the number.
bool bb_input_MouseDown(int button) {
    // The largest button number whose code KEY_LMB + button is still below KEY_CODES.
    constexpr int kLastButton = KEY_CODES - 1 - KEY_LMB;
    return button >= 0 && button <= kLastButton && bb_input_KeyDown(KEY_LMB + button);
}

float bb_input_MouseX() { return bb_input_device ? bb_input_device->p_MouseX() : 0.0f; }
float bb_input_MouseY() { return bb_input_device ? bb_input_device->p_MouseY() : 0.0f; }
// A finger out of range gives a code that p_KeyDown rejects, which reads as not down.
bool bb_input_TouchDown(int finger) { return bb_input_KeyDown(KEY_TOUCH0 + finger); }
float bb_input_TouchX(int finger) { return bb_input_device ? bb_input_device->p_TouchX(finger) : 0.0f; }
float bb_input_TouchY(int finger) { return bb_input_device ? bb_input_device->p_TouchY(finger) : 0.0f; }

bool bb_input_JoyDown(int button, int unit) {
    // Checked here so that a button index too large for one unit cannot read another unit's keys.
    if (button < 0 || button >= KEY_JOY_BUTTONS || unit < 0 || unit >= c_InputDevice::kControllers) return false;
    return bb_input_KeyDown(KEY_JOY0 + unit * KEY_JOY_BUTTONS + button);
}

float bb_input_JoyX(int index, int unit) { return bb_input_device ? bb_input_device->p_JoyX(index, unit) : 0.0f; }
float bb_input_JoyY(int index, int unit) { return bb_input_device ? bb_input_device->p_JoyY(index, unit) : 0.0f; }
