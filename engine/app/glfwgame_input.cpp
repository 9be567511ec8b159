// Window input callbacks and controllers of the desktop game object.
#include <GLFW/glfw3.h>

#include "engine/app/glfwgame.h"
#include "engine/input/input.h"

int BBGlfwGame::TransKey(int key) { return bbTransKey(key); }
int BBGlfwGame::KeyToChar(int code) { return bbKeyToChar(code); }

void BBGlfwGame::OnKey(GLFWwindow *, int key, int, int action, int) {
    int code = TransKey(key);
    if (!code) return;
    if (action == GLFW_RELEASE) {
        _glfwGame->KeyEvent(c_BBGameEvent::KeyUp, code);
    } else if (action == GLFW_PRESS || action == GLFW_REPEAT) {
        _glfwGame->KeyEvent(c_BBGameEvent::KeyDown, code);
        if (int chr = KeyToChar(code)) _glfwGame->KeyEvent(c_BBGameEvent::KeyChar, chr);
    }
}

void BBGlfwGame::OnChar(GLFWwindow *, unsigned int codepoint) {
    _glfwGame->KeyEvent(c_BBGameEvent::KeyChar, static_cast<int>(codepoint));
}

void BBGlfwGame::OnMouseButton(GLFWwindow *window, int button, int action, int) {
    if (button > 2) return;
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

int BBGlfwGame::CountJoysticks(bool) { return 0; }

bool BBGlfwGame::PollJoystick(int, Array<float>, Array<float>, Array<float>, Array<bool>) { return false; }
