// The program's own key numbering, and the tables that take the windowing
// library's keys and controllers into it. Pure functions over plain arrays,
// so they can be checked without a window or a controller attached.
#pragma once

#include "engine/runtime/keycodes.h"
#include "engine/runtime/runtime.h"

// Library key value (GLFW) to the program's key code; 0 if the key is ignored.
int bbTransKey(int key);

// Key code to the character that pressing it also types; 0 if none. Cursor
// and paging keys give 65536 + their code, so text fields can tell them from
// printable characters.
int bbKeyToChar(int code);

// Fills one poll's controller state from the axes (-1..1) and button states
// (non-zero = pressed) the library reported. A controller with exactly 5 axes
// and 14 buttons gets the first layout, every other one the second. Sources
// beyond the reported counts read as 0.0 and not pressed. joyx, joyy, joyz
// need 2 elements and out 32; shorter arrays are left untouched.
void bbMapController(const float *axes, int axisCount, const unsigned char *buttons, int buttonCount,
                     Array<float> joyx, Array<float> joyy, Array<float> joyz, Array<bool> out);
