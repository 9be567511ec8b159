#include "engine/input/input.h"

c_InputDevice *bb_input_device = nullptr;

c_InputDevice *c_InputDevice::m_new() { return this; }
int c_InputDevice::p_KeyEvent(int, int) { return 0; }
int c_InputDevice::p_MouseEvent(int, int, float, float) { return 0; }
int c_InputDevice::p_TouchEvent(int, int, float, float) { return 0; }
int c_InputDevice::p_MotionEvent(int, int, float, float, float) { return 0; }
int c_InputDevice::p_BeginUpdate() { return 0; }
int c_InputDevice::p_EndUpdate() { return 0; }

int bbTransKey(int key) { return (key >= 48 && key <= 57) || (key >= 65 && key <= 90) ? key : 0; }
int bbKeyToChar(int) { return 0; }
