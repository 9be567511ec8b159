// The program's one key numbering, shared by keyboard keys, mouse buttons,
// controller buttons, touch fingers and the two keys the engine makes itself
// (back and the window's close button). The engine produces these codes; the
// framework's control tables and text entry read them.
#pragma once

enum bbKeyCode : int {
    KEY_LMB = 1,
    KEY_RMB = 2,
    KEY_MMB = 3,
    KEY_BACKSPACE = 8,
    KEY_TAB = 9,
    KEY_ENTER = 13,
    KEY_SHIFT = 16,
    KEY_CONTROL = 17,
    KEY_ESCAPE = 27,
    KEY_SPACE = 32,
    KEY_PAGEUP = 33,
    KEY_PAGEDOWN = 34,
    KEY_END = 35,
    KEY_HOME = 36,
    KEY_LEFT = 37,
    KEY_UP = 38,
    KEY_RIGHT = 39,
    KEY_DOWN = 40,
    KEY_INSERT = 45,
    KEY_DELETE = 46,
    KEY_0 = 48,  // to KEY_0 + 9
    KEY_A = 65,  // to KEY_A + 25: the letters in order
    KEY_B = 66,
    KEY_C = 67,
    KEY_D = 68,
    KEY_I = 73,
    KEY_J = 74,
    KEY_K = 75,
    KEY_L = 76,
    KEY_N = 78,
    KEY_O = 79,
    KEY_S = 83,
    KEY_U = 85,
    KEY_V = 86,
    KEY_W = 87,
    KEY_X = 88,
    KEY_Z = 90,
    KEY_NUM0 = 96,  // to KEY_NUM0 + 9: the keypad digits
    KEY_NUM2 = 98,
    KEY_NUM4 = 100,
    KEY_NUM5 = 101,
    KEY_NUM6 = 102,
    KEY_NUM8 = 104,
    KEY_NUMMULTIPLY = 106,
    KEY_NUMADD = 107,
    KEY_NUMSUBTRACT = 109,
    KEY_NUMDECIMAL = 110,
    KEY_NUMDIVIDE = 111,
    KEY_F1 = 112,  // to KEY_F1 + 11
    KEY_SEMICOLON = 186,
    KEY_EQUALS = 187,
    KEY_COMMA = 188,
    KEY_MINUS = 189,
    KEY_PERIOD = 190,
    KEY_SLASH = 191,
    KEY_TILDE = 192,  // the grave accent key
    KEY_OPENBRACKET = 219,
    KEY_BACKSLASH = 220,
    KEY_CLOSEBRACKET = 221,
    KEY_QUOTES = 222,
    KEY_JOY0 = 256,    // 256 + 32 * controller + button
    KEY_TOUCH0 = 384,  // 384 + finger
    KEY_BACK = 416,
    KEY_CLOSE = 432,
    KEY_CODES = 512,  // size of the key state tables
};

// Each controller owns this many key codes from KEY_JOY0 + its number times it.
constexpr int KEY_JOY_BUTTONS = 32;
