// Window input callbacks and controllers of the desktop game object. The
// tables live in the input layer (engine/input/keys.h); this file is only the
// GLFW side.
#include <GLFW/glfw3.h>

#include <type_traits>

#include "engine/app/glfwgame.h"
#include "engine/input/keys.h"

int BBGlfwGame::TransKey(int key) { return bbTransKey(key); }
int BBGlfwGame::KeyToChar(int code) { return bbKeyToChar(code); }

void BBGlfwGame::OnKey(GLFWwindow *, int key, int, int action, int) {
    const int code = TransKey(key);
    if (!code) return;
    if (action == GLFW_RELEASE) {
        _glfwGame->KeyEvent(c_BBGameEvent::KeyUp, code);
    } else if (action == GLFW_PRESS || action == GLFW_REPEAT) {
        // Repeats reach the device as further downs (ignored while held) and
        // type their character again, so a held backspace keeps deleting.
        _glfwGame->KeyEvent(c_BBGameEvent::KeyDown, code);
        if (const int chr = KeyToChar(code)) _glfwGame->KeyEvent(c_BBGameEvent::KeyChar, chr);
    }
}

void BBGlfwGame::OnChar(GLFWwindow *, unsigned int codepoint) {
    _glfwGame->KeyEvent(c_BBGameEvent::KeyChar, static_cast<int>(codepoint));
}

void BBGlfwGame::OnMouseButton(GLFWwindow *window, int button, int action, int) {
    // Left, right and middle: the program's mouse keys 1 to 3.
    if (button < GLFW_MOUSE_BUTTON_LEFT || button > GLFW_MOUSE_BUTTON_MIDDLE) return;
    double x = 0, y = 0;
    glfwGetCursorPos(window, &x, &y);
    if (action == GLFW_PRESS)
        _glfwGame->MouseEvent(c_BBGameEvent::MouseDown, button, static_cast<float>(x), static_cast<float>(y));
    else if (action == GLFW_RELEASE)
        _glfwGame->MouseEvent(c_BBGameEvent::MouseUp, button, static_cast<float>(x), static_cast<float>(y));
}

void BBGlfwGame::OnCursorPos(GLFWwindow *, double x, double y) {
    _glfwGame->MouseEvent(c_BBGameEvent::MouseMove, -1, static_cast<float>(x), static_cast<float>(y));
}

// The controllers present at the first poll are the ones used for the run;
// only an explicit update scans again.
int BBGlfwGame::CountJoysticks(bool update) {
    if (_joysticksScanned && !update) return _joyCount;
    _joysticksScanned = true;
    _joyCount = 0;
    constexpr int kPorts = static_cast<int>(std::extent_v<decltype(_joyIds)>);
    for (int id = GLFW_JOYSTICK_1; id <= GLFW_JOYSTICK_LAST && _joyCount < kPorts; ++id)
        if (glfwJoystickPresent(id)) _joyIds[_joyCount++] = id;
    return _joyCount;
}

bool BBGlfwGame::PollJoystick(int port, Array<float> joyx, Array<float> joyy, Array<float> joyz, Array<bool> buttons) {
    const int count = CountJoysticks(false);
    if (port < 0 || port >= count) return false;
    int axisCount = 0, buttonCount = 0;
    const float *axes = glfwGetJoystickAxes(_joyIds[port], &axisCount);
    const unsigned char *pressed = glfwGetJoystickButtons(_joyIds[port], &buttonCount);
    if (!axes || !pressed) return false;  // unplugged since the scan
    bbMapController(axes, axisCount, pressed, buttonCount, joyx, joyy, joyz, buttons);
    return true;
}
