#include "engine/graphics/turn.h"

#include <cmath>

namespace gxtk {

namespace {

// A short polynomial in double is far more precise than a float needs, but
// not always precise enough to decide the float rounding the library's result
// would get. So each value is taken as an interval around the polynomial's
// result, wide enough to hold both the true value and the library's (within
// an ulp of it): when both ends round to the same float, so does the library's
// value; otherwise (rarely) the library is asked.
constexpr double kRelativeSlack = 0x1p-36;
constexpr double kAbsoluteSlack = 0x1p-70;

// Cody and Waite's reduction by pi/2: the first two parts carry 33 bits each,
// so their products with a quadrant number below 2^20 are exact.
constexpr double kPiOver2Part1 = 1.57079632673412561417e+00;
constexpr double kPiOver2Part2 = 6.07710050630396597660e-11;
constexpr double kPiOver2Part3 = 2.02226624871116645580e-21;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
constexpr double kLargest = 1e5;

// sin and cos on [-pi/4, pi/4]: Taylor series to y^13 and y^14, whose
// omitted terms stay below 2^-44, far inside the slack; evaluated in pairs
// (Estrin's scheme) rather than one long chain of dependent steps.
double SinPoly(double y) {
    const double z = y * y;
    const double z2 = z * z;
    const double p = (-1.0 / 6 + z * (1.0 / 120)) + z2 * (-1.0 / 5040 + z * (1.0 / 362880)) +
                     z2 * z2 * (-1.0 / 39916800 + z * (1.0 / 6227020800));
    return y + y * z * p;
}

double CosPoly(double y) {
    const double z = y * y;
    const double z2 = z * z;
    const double p = (1.0 / 24 + z * (-1.0 / 720)) + z2 * (1.0 / 40320 + z * (-1.0 / 3628800)) +
                     z2 * z2 * (1.0 / 479001600 + z * (-1.0 / 87178291200));
    return (1.0 - 0.5 * z) + z2 * p;
}

// The float the library's value rounds to, if the interval decides it.
bool Decided(double value, float *out) {
    const double slack = std::fabs(value) * kRelativeSlack + kAbsoluteSlack;
    const auto low = static_cast<float>(value - slack);
    const auto high = static_cast<float>(value + slack);
    if (low != high) return false;
    *out = low;
    return true;
}

}  // namespace

SinCos SinCosOf(float radians) {
    const auto x = static_cast<double>(radians);
    SinCos out{0, 0};
    bool sinDone = false, cosDone = false;
    if (std::fabs(x) <= kLargest) {
        // Nearest quadrant by the add-and-subtract rounding trick.
        const double k = (x * kTwoOverPi + 0x1.8p52) - 0x1.8p52;
        const double y = ((x - k * kPiOver2Part1) - k * kPiOver2Part2) - k * kPiOver2Part3;
        const double s = SinPoly(y);
        const double c = CosPoly(y);
        double sinValue, cosValue;
        switch (static_cast<int>(k) & 3) {
            case 0: sinValue = s, cosValue = c; break;
            case 1: sinValue = c, cosValue = -s; break;
            case 2: sinValue = -s, cosValue = -c; break;
            default: sinValue = -c, cosValue = s; break;
        }
        sinDone = Decided(sinValue, &out.sin);
        cosDone = Decided(cosValue, &out.cos);
    }
    if (!sinDone) out.sin = static_cast<float>(std::sin(x));
    if (!cosDone) out.cos = static_cast<float>(std::cos(x));
    return out;
}

}  // namespace gxtk
