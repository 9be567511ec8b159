// Small numeric helpers shared by the framework's files.
#pragma once

#include <cmath>
#include <limits>

namespace uzar {

// Float to int truncating toward zero, as the framework's conversions do;
// values beyond the int range saturate and NaN gives 0, where a plain cast
// would be undefined.
inline int Trunc(double value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

inline int Floor(double value) { return Trunc(std::floor(value)); }

template <class T>
inline T Clamp(T value, T low, T high) {
    return value < low ? low : (value > high ? high : value);
}

// Trigonometry in degrees, computed in double so that right angles come out
// exact enough for text and particles to land on whole units.
inline double SinDeg(double degrees) { return std::sin(degrees * (3.14159265358979323846 / 180.0)); }
inline double CosDeg(double degrees) { return std::cos(degrees * (3.14159265358979323846 / 180.0)); }

}  // namespace uzar

// Absolute value and the larger of two, for int and float.
int bb_math_Abs(int value);
float bb_math_Abs2(float value);
int bb_math_Max(int a, int b);
float bb_math_Max2(float a, float b);
