#include "engine/input/keys.h"

#include <array>

namespace {

constexpr int kFirstKey = 32;
constexpr int kLastKey = 345;

// One entry per library key value from 32 to 345; 0 = ignored.
constexpr std::array<unsigned char, kLastKey - kFirstKey + 1> MakeKeyTable() {
    std::array<unsigned char, kLastKey - kFirstKey + 1> t{};
    auto set = [&t](int key, int code) { t[static_cast<std::size_t>(key - kFirstKey)] = static_cast<unsigned char>(code); };
    set(32, 32);    // space
    set(34, 222);   // quote: not sent by the library, kept with the apostrophe
    set(39, 222);   // apostrophe
    set(44, 188);   // comma
    set(45, 189);   // minus
    set(46, 190);   // period
    set(47, 191);   // slash
    set(59, 186);   // semicolon
    set(61, 187);   // equal
    set(91, 219);   // left bracket
    set(92, 220);   // backslash
    set(93, 221);   // right bracket
    set(96, 192);   // grave accent
    set(126, 192);  // tilde: not sent by the library, kept with the grave accent
    set(256, 27);   // escape
    set(257, 13);   // enter
    set(258, 9);    // tab
    set(259, 8);    // backspace
    set(260, 45);   // insert
    set(261, 46);   // delete
    set(262, 39);   // right
    set(263, 37);   // left
    set(264, 40);   // down
    set(265, 38);   // up
    set(266, 33);   // page up
    set(267, 34);   // page down
    set(268, 36);   // home
    set(269, 35);   // end
    for (int f = 0; f < 12; ++f) set(290 + f, 112 + f);  // F1..F12
    for (int n = 0; n < 10; ++n) set(320 + n, 96 + n);   // keypad 0..9
    set(330, 110);  // keypad decimal
    set(331, 111);  // keypad divide
    set(332, 106);  // keypad multiply
    set(333, 109);  // keypad subtract
    set(334, 107);  // keypad add
    set(340, 16);   // left shift
    set(341, 17);   // left control
    set(344, 16);   // right shift
    set(345, 17);   // right control
    return t;
}

constexpr auto kKeyTable = MakeKeyTable();

// Controller layouts. Axis entries: low four bits pick the source, the rest
// the kind (see AxisValue); button entries name the source button. Both end
// at 999.
constexpr int kEnd = 999;
constexpr int kAxesA[] = {0, 65, 2, 4, 67, 66, kEnd};
constexpr int kButtonsA[] = {0, 1, 2, 3, 4, 5, 6, 7, 13, 10, 11, 12, 8, 9, kEnd};
constexpr int kAxesB[] = {0, 1, 134, 2, 67, 135, kEnd};
constexpr int kButtonsB[] = {1, 2, 0, 3, 4, 5, 8, 9, 15, 12, 13, 14, 10, 11, kEnd};

float AxisValue(int entry, const float *axes, int axisCount, const unsigned char *buttons, int buttonCount) {
    const int n = entry & 15;
    const float axis = (axes && n < axisCount) ? axes[n] : 0.0f;
    switch (entry & ~15) {
        case 0: return axis;
        case 16: return (1.0f + axis) * 0.5f;
        case 32: return (1.0f - axis) * 0.5f;
        case 64: return -axis;
        case 128: return (buttons && n < buttonCount && buttons[n]) ? 1.0f : 0.0f;
        default: return 0.0f;
    }
}

}  // namespace

int bbTransKey(int key) {
    if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90)) return key;
    if (key < kFirstKey || key > kLastKey) return 0;
    return kKeyTable[static_cast<std::size_t>(key - kFirstKey)];
}

int bbKeyToChar(int code) {
    switch (code) {
        case 8: case 9: case 13: case 27: return code;
        case 33: case 34: case 35: case 36: case 37: case 38: case 39: case 40: case 45: return 65536 + code;
        case 46: return 127;
        default: return 0;
    }
}

void bbMapController(const float *axes, int axisCount, const unsigned char *buttons, int buttonCount,
                     Array<float> joyx, Array<float> joyy, Array<float> joyz, Array<bool> out) {
    if (joyx.Length() < 2 || joyy.Length() < 2 || joyz.Length() < 2 || out.Length() < 32) return;
    const bool setA = axisCount == 5 && buttonCount == 14;
    const int *axisMap = setA ? kAxesA : kAxesB;
    const int *buttonMap = setA ? kButtonsA : kButtonsB;

    float *outputs[6] = {&joyx[0], &joyy[0], &joyz[0], &joyx[1], &joyy[1], &joyz[1]};
    for (float *o : outputs) *o = 0.0f;
    for (int i = 0; i < 6 && axisMap[i] != kEnd; ++i)
        *outputs[i] = AxisValue(axisMap[i], axes, axisCount, buttons, buttonCount);

    for (int b = 0; b < 32; ++b) out[b] = false;
    for (int b = 0; b < 32 && buttonMap[b] != kEnd; ++b) {
        const int source = buttonMap[b];
        out[b] = buttons && source < buttonCount && buttons[source] != 0;
    }
}
