#include "engine/input/keys.h"

#include <array>

// The library's key values by name only: nothing of the library is called
// here, so none of its rendering headers are wanted.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace {

constexpr int kFirstKey = GLFW_KEY_SPACE;
constexpr int kLastKey = GLFW_KEY_RIGHT_CONTROL;

// One entry per library key value from kFirstKey to kLastKey; 0 = ignored.
// Digits and letters share their values and need no entry.
constexpr std::array<unsigned char, kLastKey - kFirstKey + 1> MakeKeyTable() {
    std::array<unsigned char, kLastKey - kFirstKey + 1> t{};
    auto set = [&t](int key, int code) { t[static_cast<std::size_t>(key - kFirstKey)] = static_cast<unsigned char>(code); };
    set(GLFW_KEY_SPACE, KEY_SPACE);
    set('"', KEY_QUOTES);  // not sent by the library, kept with the apostrophe
    set(GLFW_KEY_APOSTROPHE, KEY_QUOTES);
    set(GLFW_KEY_COMMA, KEY_COMMA);
    set(GLFW_KEY_MINUS, KEY_MINUS);
    set(GLFW_KEY_PERIOD, KEY_PERIOD);
    set(GLFW_KEY_SLASH, KEY_SLASH);
    set(GLFW_KEY_SEMICOLON, KEY_SEMICOLON);
    set(GLFW_KEY_EQUAL, KEY_EQUALS);
    set(GLFW_KEY_LEFT_BRACKET, KEY_OPENBRACKET);
    set(GLFW_KEY_BACKSLASH, KEY_BACKSLASH);
    set(GLFW_KEY_RIGHT_BRACKET, KEY_CLOSEBRACKET);
    set(GLFW_KEY_GRAVE_ACCENT, KEY_TILDE);
    set('~', KEY_TILDE);  // not sent by the library, kept with the grave accent
    set(GLFW_KEY_ESCAPE, KEY_ESCAPE);
    set(GLFW_KEY_ENTER, KEY_ENTER);
    set(GLFW_KEY_TAB, KEY_TAB);
    set(GLFW_KEY_BACKSPACE, KEY_BACKSPACE);
    set(GLFW_KEY_INSERT, KEY_INSERT);
    set(GLFW_KEY_DELETE, KEY_DELETE);
    set(GLFW_KEY_RIGHT, KEY_RIGHT);
    set(GLFW_KEY_LEFT, KEY_LEFT);
    set(GLFW_KEY_DOWN, KEY_DOWN);
    set(GLFW_KEY_UP, KEY_UP);
    set(GLFW_KEY_PAGE_UP, KEY_PAGEUP);
    set(GLFW_KEY_PAGE_DOWN, KEY_PAGEDOWN);
    set(GLFW_KEY_HOME, KEY_HOME);
    set(GLFW_KEY_END, KEY_END);
    for (int f = 0; f < 12; ++f) set(GLFW_KEY_F1 + f, KEY_F1 + f);
    for (int n = 0; n < 10; ++n) set(GLFW_KEY_KP_0 + n, KEY_NUM0 + n);
    set(GLFW_KEY_KP_DECIMAL, KEY_NUMDECIMAL);
    set(GLFW_KEY_KP_DIVIDE, KEY_NUMDIVIDE);
    set(GLFW_KEY_KP_MULTIPLY, KEY_NUMMULTIPLY);
    set(GLFW_KEY_KP_SUBTRACT, KEY_NUMSUBTRACT);
    set(GLFW_KEY_KP_ADD, KEY_NUMADD);
    set(GLFW_KEY_LEFT_SHIFT, KEY_SHIFT);
    set(GLFW_KEY_LEFT_CONTROL, KEY_CONTROL);
    set(GLFW_KEY_RIGHT_SHIFT, KEY_SHIFT);
    set(GLFW_KEY_RIGHT_CONTROL, KEY_CONTROL);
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
    if ((key >= GLFW_KEY_0 && key <= GLFW_KEY_9) || (key >= GLFW_KEY_A && key <= GLFW_KEY_Z)) return key;
    if (key < kFirstKey || key > kLastKey) return 0;
    return kKeyTable[static_cast<std::size_t>(key - kFirstKey)];
}

int bbKeyToChar(int code) {
    // Cursor and paging keys are told from printable characters by this
    // offset; delete types the ASCII delete character.
    constexpr int kCursorChars = 65536;
    constexpr int kDeleteChar = 127;
    switch (code) {
        case KEY_BACKSPACE: case KEY_TAB: case KEY_ENTER: case KEY_ESCAPE: return code;
        case KEY_PAGEUP: case KEY_PAGEDOWN: case KEY_END: case KEY_HOME:
        case KEY_LEFT: case KEY_UP: case KEY_RIGHT: case KEY_DOWN: case KEY_INSERT: return kCursorChars + code;
        case KEY_DELETE: return kDeleteChar;
        default: return 0;
    }
}

void bbMapController(const float *axes, int axisCount, const unsigned char *buttons, int buttonCount,
                     Array<float> joyx, Array<float> joyy, Array<float> joyz, Array<bool> out) {
    if (joyx.Length() < 2 || joyy.Length() < 2 || joyz.Length() < 2 || out.Length() < KEY_JOY_BUTTONS) return;
    const bool setA = axisCount == 5 && buttonCount == 14;
    const int *axisMap = setA ? kAxesA : kAxesB;
    const int *buttonMap = setA ? kButtonsA : kButtonsB;

    float *outputs[6] = {&joyx[0], &joyy[0], &joyz[0], &joyx[1], &joyy[1], &joyz[1]};
    for (float *o : outputs) *o = 0.0f;
    for (int i = 0; i < 6 && axisMap[i] != kEnd; ++i)
        *outputs[i] = AxisValue(axisMap[i], axes, axisCount, buttons, buttonCount);

    for (int b = 0; b < KEY_JOY_BUTTONS; ++b) out[b] = false;
    for (int b = 0; b < KEY_JOY_BUTTONS && buttonMap[b] != kEnd; ++b) {
        const int source = buttonMap[b];
        out[b] = buttons && source < buttonCount && buttons[source] != 0;
    }
}
