/*
 * Runs the desktop game on a GLFW window. Run creates a 640 x 480 window, starts the game and
 * repeats RunLoopPass, with this class as the LoopHost, until the window is flagged to close. Each
 * pass polls events (or blocks on them while suspended) and turns window focus into suspend and
 * resume, while static callbacks reach the game through _glfwGame. SetDeviceWindow replaces the
 * window whole and advances glfwGraphicsSeq, so old textures are known to be lost. The update
 * schedule lives in _updatePeriod and _nextUpdate, and zeroing _nextUpdate restarts it.
 */
#include "engine/app/glfwgame.h"

#include <sys/wait.h>
#include <unistd.h>

#include <GLFW/glfw3.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "engine/audio/audio.h"
#include "engine/files/files.h"
#include "engine/graphics/gl_graphics.h"
#include "engine/graphics/graphics.h"

BBGlfwGame *BBGlfwGame::_glfwGame = nullptr;

// The library's errors are warnings: the program goes on (a failure it
// cannot go on from ends it where it happens). Said once: a library that
// fails in every frame would otherwise flood the output.
void onGlfwError(int code, const char *message) {
    static bbWarning libraryError("app");
    libraryError.Report([&] { return "GLFW error " + String(code) + ": " + String(message ? message : ""); });
}

BBGlfwGame::BBGlfwGame() {
    _glfwGame = this;
    // The desktop mode is read once here; without a primary monitor or video mode it stays all
    // zeros.
    if (GLFWmonitor *monitor = glfwGetPrimaryMonitor()) {
        if (const GLFWvidmode *mode = glfwGetVideoMode(monitor)) {
            _desktopMode[0] = mode->width;
            _desktopMode[1] = mode->height;
            _desktopMode[2] = mode->redBits;
            _desktopMode[3] = mode->greenBits;
            _desktopMode[4] = mode->blueBits;
            _desktopMode[5] = mode->refreshRate;
        }
    }
}

void BBGlfwGame::SetUpdateRate(int hertz) {
    BBGame::SetUpdateRate(hertz);
    // A rate of zero keeps the old period, which goes unused because the loop then updates once
    // per pass; any change restarts the schedule.
    if (hertz != 0) _updatePeriod = 1.0 / hertz;
    _nextUpdate = 0;
}

void BBGlfwGame::SetSwapInterval(int interval) {
    _swapInterval = interval;
    // A negative interval is stored but never applied; a nonnegative one is also applied to each
    // window created later.
    if (interval >= 0 && _window) glfwSwapInterval(interval);
}

double BBGlfwGame::GetTime() { return glfwGetTime(); }
int BBGlfwGame::Millisecs() { return static_cast<int>(GetTime() * 1000.0); }

void BBGlfwGame::Sleep(double seconds) {
    auto ms = static_cast<long long>(seconds * 1000.0);
    // Delays under one millisecond truncate to zero and do not sleep.
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int BBGlfwGame::GetDeviceWidth() { return _width; }
int BBGlfwGame::GetDeviceHeight() { return _height; }

void BBGlfwGame::GetWindowSize(int *width, int *height) {
    *width = 0;
    *height = 0;
    if (_window) glfwGetWindowSize(_window, width, height);
}

void BBGlfwGame::RenderAndPresent() {
    RenderGame();
    glfwSwapBuffers(_window);
}

void BBGlfwGame::Run() {
    SetDeviceWindow(640, 480, WINDOW_RESIZABLE | WINDOW_DECORATED);
    StartGame();
    while (!glfwWindowShouldClose(_window)) RunLoopPass(*this);
}

void BBGlfwGame::UpdateEvents() {
    // While suspended, the loop blocks until an event arrives instead of spinning.
    if (Suspended())
        glfwWaitEvents();
    else
        glfwPollEvents();
    ApplyFocus(glfwGetWindowAttrib(_window, GLFW_FOCUSED) != 0);
}

void BBGlfwGame::ApplyFocus(bool focused) {
    if (focused) {
        _focus = true;
        if (Suspended()) {
            ResumeGame();
            // Zeroing the schedule keeps the resumed game from running updates for the time it was
            // suspended.
            _nextUpdate = 0;
        }
    } else if (_focus && !Suspended()) {
        SuspendGame();
        _nextUpdate = 0;
    }
}

void BBGlfwGame::OnWindowClose(GLFWwindow *window) {
    // The close request is cancelled; the application sees KEY_CLOSE pressed and released and
    // decides for itself whether to end.
    glfwSetWindowShouldClose(window, 0);
    _glfwGame->KeyEvent(c_BBGameEvent::KeyDown, KEY_CLOSE);
    _glfwGame->KeyEvent(c_BBGameEvent::KeyUp, KEY_CLOSE);
}

void BBGlfwGame::OnWindowSize(GLFWwindow *, int width, int height) {
    _glfwGame->_width = width;
    _glfwGame->_height = height;
}

void BBGlfwGame::SetDeviceWindow(int width, int height, int flags) {
    _focus = false;
    if (_window) {
        // Keys held in the old window would never see their release.
        for (int key = 0; key <= GLFW_KEY_LAST; ++key) {
            int code = TransKey(key);
            if (code && glfwGetKey(_window, key) == GLFW_PRESS) KeyEvent(c_BBGameEvent::KeyUp, code);
        }
        glfwDestroyWindow(_window);
        _window = nullptr;
    }
    const bool fullscreen = flags & WINDOW_FULLSCREEN;
    glfwWindowHint(GLFW_RED_BITS, 8);
    glfwWindowHint(GLFW_GREEN_BITS, 8);
    glfwWindowHint(GLFW_BLUE_BITS, 8);
    glfwWindowHint(GLFW_ALPHA_BITS, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, (flags & WINDOW_DEPTH_BUFFER) ? 32 : 0);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    glfwWindowHint(GLFW_RESIZABLE, (flags & WINDOW_RESIZABLE) ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_DECORATED, (flags & WINDOW_DECORATED) ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_FLOATING, (flags & WINDOW_FLOATING) ? GLFW_TRUE : GLFW_FALSE);
    // A windowed window is created hidden and shown only after it has been centred, so it never
    // appears first at a default place.
    glfwWindowHint(GLFW_VISIBLE, fullscreen ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_DOUBLEBUFFER, (flags & WINDOW_SINGLE_BUFFER) ? GLFW_FALSE : GLFW_TRUE);
    glfwWindowHint(GLFW_SAMPLES, 0);
    glfwWindowHint(GLFW_REFRESH_RATE, 60);

    GLFWwindow *window = nullptr;
    if (fullscreen) {
        int count = 0;
        GLFWmonitor **monitors = glfwGetMonitors(&count);
        // The second monitor falls back to the last one present; with no monitors the index is -1,
        // no window is made and the program ends below.
        int index = (flags & WINDOW_SECOND_MONITOR) ? 1 : 0;
        if (index > count - 1) index = count - 1;
        if (monitors && index >= 0) window = glfwCreateWindow(width, height, "Plimwick", monitors[index], nullptr);
    } else {
        window = glfwCreateWindow(width, height, "Plimwick", nullptr, nullptr);
        if (window) {
            // Centred on the desktop size read at construction: a 640 x 480 window on 1920 x 1080
            // goes to 640, 300.
            glfwSetWindowPos(window, (_desktopMode[0] - width) / 2, (_desktopMode[1] - height) / 2);
            glfwShowWindow(window);
        }
    }
    // The old window is already gone: there is nothing to fall back on.
    if (!window) bbFatal("glfwCreateWindow FAILED!", bbFatalEnd::Abort);
    // Counted only after success, since a failed creation has already ended the program.
    ++glfwGraphicsSeq;
    _window = window;
    _width = width;
    _height = height;
    glfwMakeContextCurrent(_window);
    if (_swapInterval >= 0) glfwSwapInterval(_swapInterval);
    glfwSetKeyCallback(_window, OnKey);
    glfwSetCharCallback(_window, OnChar);
    glfwSetMouseButtonCallback(_window, OnMouseButton);
    glfwSetCursorPosCallback(_window, OnCursorPos);
    glfwSetWindowCloseCallback(_window, OnWindowClose);
    glfwSetWindowSizeCallback(_window, OnWindowSize);
}

Array<BBDisplayMode *> BBGlfwGame::GetDisplayModes() {
    int count = 0;
    GLFWmonitor *monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode *modes = monitor ? glfwGetVideoModes(monitor, &count) : nullptr;
    int kept = 0;
    // Two passes: the first counts the modes at 60 Hz or with unknown rate, so the array is sized
    // exactly before the second fills it.
    for (int i = 0; i < count; ++i)
        if (modes[i].refreshRate == 60 || modes[i].refreshRate == 0) ++kept;
    Array<BBDisplayMode *> out(kept);
    int n = 0;
    for (int i = 0; i < count; ++i) {
        if (modes[i].refreshRate != 60 && modes[i].refreshRate != 0) continue;
        auto *mode = new BBDisplayMode;
        mode->width = modes[i].width;
        // Only width and height are set; depth, hertz and flags stay zero.
        mode->height = modes[i].height;
        out[n++] = mode;
    }
    return out;
}

BBDisplayMode *BBGlfwGame::GetDesktopMode() {
    // A new object on each call, with only the size set.
    auto *mode = new BBDisplayMode;
    mode->width = _desktopMode[0];
    mode->height = _desktopMode[1];
    return mode;
}

void BBGlfwGame::SetMouseVisible(bool visible) {
    if (_window) glfwSetInputMode(_window, GLFW_CURSOR, visible ? GLFW_CURSOR_NORMAL : GLFW_CURSOR_HIDDEN);
}

void BBGlfwGame::OpenUrl(String url) {
    // Only web addresses are handed to the desktop's opener, and never through
    // a shell, so the text cannot become a command.
    std::string target = url.ToBytes();
    if (target.rfind("http://", 0) != 0 && target.rfind("https://", 0) != 0) return;
    if (target.find('\0') != std::string::npos) return;
    // Two forks, so the opener is adopted by init and never left a zombie.
    pid_t child = fork();
    if (child == 0) {
        if (fork() == 0) {
            execlp("xdg-open", "xdg-open", target.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        _exit(0);
    }
    // The intermediate child exits at once, so this wait is short and the opener runs on without
    // being waited for.
    if (child > 0) waitpid(child, nullptr, 0);
}

String BBGlfwGame::PathToFilePath(String path) {
    // The executable folder is looked up on first use and kept.
    if (_appPath.Empty()) _appPath = bbExecutableFolder();
    return bbMapLogicalPath(_appPath, _internalPath, path);
}

unsigned char *BBGlfwGame::LoadImageData(String path, int *width, int *height, int *depth) {
    return gxtkLoadImageData(*this, path, width, height, depth);
}

unsigned char *BBGlfwGame::LoadAudioData(String path, int *length, int *channels, int *format, int *hertz) {
    return gxtkLoadAudioData(*this, path, length, channels, format, hertz);
}

// Each call makes a new device, which the caller owns.
bbAudioDevice *BBGlfwGame::CreateAudioDevice() { return new gxtkAudio();
}

bbGraphicsDevice *BBGlfwGame::CreateGraphicsDevice() { return new gxtkGraphics(); }
