// Sine and cosine of an angle for the drawing transform, in single precision
// but exactly as the double-precision library functions rounded to float
// would give them: a drawn sprite must land on the same pixels whichever way
// its rotation was worked out.
#pragma once

namespace gxtk {

struct SinCos {
    float sin, cos;
};

// float(std::sin(double(radians))) and float(std::cos(double(radians))).
SinCos SinCosOf(float radians);

}  // namespace gxtk
