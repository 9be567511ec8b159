// Input layer interface used by the application delegate. (Seam: the input
// device state and key tables are filled in by the input work.)
#pragma once

#include "engine/app/bbgame.h"

class c_InputDevice : public Object {
public:
    c_InputDevice *m_new();
    int p_KeyEvent(int event, int data);
    int p_MouseEvent(int event, int data, float x, float y);
    int p_TouchEvent(int event, int data, float x, float y);
    int p_MotionEvent(int event, int data, float x, float y, float z);
    int p_BeginUpdate();
    int p_EndUpdate();
};

extern c_InputDevice *bb_input_device;

// Library key value (GLFW) to the program's key code; 0 if ignored.
int bbTransKey(int key);
// Key code to the character it types; 0 if none.
int bbKeyToChar(int code);
