// The framework's absolute value and maximum for ints and floats.
#include "framework/numeric.h"

int bb_math_Abs(int value) { return value < 0 ? -value : value; }
float bb_math_Abs2(float value) { return value < 0 ? -value : value; }
int bb_math_Max(int a, int b) { return a > b ? a : b; }
float bb_math_Max2(float a, float b) { return a > b ? a : b; }
