#include "engine/app/web_game.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <GLFW/glfw3.h>

#include <cstring>
#include <iterator>
#include <string>

#include "engine/app/frame_loop.h"
#include "engine/files/files.h"
#include "engine/input/keys.h"

// The page's side, in web/library_plimwick.js.
extern "C" {
void plim_web_fit_canvas();
void plim_web_set_fullscreen(int on);
void plim_web_open_url(const char *url);
void plim_web_flush_state();
int plim_web_screen_width();
int plim_web_screen_height();
int plim_web_fullscreen_settled();
int plim_web_list_pads(int *ids, int max);
int plim_web_read_pad(int id, float *axes, int *axisCount, unsigned char *pressed, float *values, int *buttonCount);
}

namespace {

constexpr const char *kCanvas = "#canvas";

void FrameCallback(void *game) { static_cast<BBWebGame *>(game)->Frame(); }

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent *event, void *game) {
    static_cast<BBWebGame *>(game)->SetPageVisible(!event->hidden);
    return EM_FALSE;
}

}  // namespace

struct WebTouch {
    static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent *event, void *data) {
        auto *game = static_cast<BBWebGame *>(data);
        // Touches arrive in the canvas's page pixels; the game works in the
        // pixels of its drawing buffer.
        double cssW = 0, cssH = 0;
        int w = 0, h = 0;
        emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
        emscripten_get_canvas_element_size(kCanvas, &w, &h);
        const double sx = cssW > 0 ? w / cssW : 1, sy = cssH > 0 ? h / cssH : 1;
        for (int i = 0; i < event->numTouches; ++i) {
            const EmscriptenTouchPoint &t = event->touches[i];
            if (!t.isChanged) continue;
            const auto x = static_cast<float>(t.targetX * sx), y = static_cast<float>(t.targetY * sy);
            if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
                const int slot = game->FingerSlot(t.identifier, true);
                if (slot >= 0) game->TouchEvent(c_BBGameEvent::TouchDown, slot, x, y);
            } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                const int slot = game->FingerSlot(t.identifier, false);
                if (slot >= 0) game->TouchEvent(c_BBGameEvent::TouchMove, slot, x, y);
            } else {
                const int slot = game->FingerSlot(t.identifier, false);
                if (slot >= 0) {
                    game->TouchEvent(c_BBGameEvent::TouchUp, slot, x, y);
                    game->_fingers[slot] = -1;
                }
            }
        }
        // Handled here: the page neither scrolls nor makes mouse events of it.
        return EM_TRUE;
    }
};

BBWebGame::BBWebGame() {
    for (long &f : _fingers) f = -1;
    _desktopMode[0] = plim_web_screen_width();
    _desktopMode[1] = plim_web_screen_height();
    _desktopMode[2] = _desktopMode[3] = _desktopMode[4] = 8;
    _desktopMode[5] = 60;
}

int BBWebGame::FingerSlot(long identifier, bool claim) {
    for (int i = 0; i < 32; ++i)
        if (_fingers[i] == identifier) return i;
    if (!claim) return -1;
    for (int i = 0; i < 32; ++i) {
        if (_fingers[i] == -1) {
            _fingers[i] = identifier;
            return i;
        }
    }
    return -1;  // more fingers than slots: the extra ones are ignored
}

void BBWebGame::InstallPageCallbacks() {
    emscripten_set_visibilitychange_callback(this, EM_FALSE, OnVisibility);
    emscripten_set_touchstart_callback(kCanvas, this, EM_FALSE, WebTouch::OnTouch);
    emscripten_set_touchmove_callback(kCanvas, this, EM_FALSE, WebTouch::OnTouch);
    emscripten_set_touchend_callback(kCanvas, this, EM_FALSE, WebTouch::OnTouch);
    emscripten_set_touchcancel_callback(kCanvas, this, EM_FALSE, WebTouch::OnTouch);
}

void BBWebGame::RunInPage() {
    SetDeviceWindow(640, 480, WINDOW_RESIZABLE | WINDOW_DECORATED);
    InstallPageCallbacks();
    StartGame();
    // The page's animation frames drive the loop; main returns at once and
    // the program lives on in the page.
    emscripten_set_main_loop_arg(FrameCallback, this, 0, EM_FALSE);
}

void BBWebGame::Frame() { RunFramePass(*this); }

void BBWebGame::RenderAndPresent() {
    // The page shows what was drawn when the frame callback returns.
    RenderGame();
}

void BBWebGame::UpdateEvents() {
    // The page delivers input between frames; only visibility is polled here,
    // so a game that started hidden learns it on its first frame.
    ApplyFocus(_pageVisible);
    SyncFullscreen();
}

void BBWebGame::SyncFullscreen() {
    const int settled = plim_web_fullscreen_settled();
    if (settled < 0 || (settled != 0) == _fullscreen) return;
    // The browser left full screen by itself (Escape, its own controls) or
    // refused the request. The game's full-screen flag follows through its
    // own key, as if the player had pressed it; the window request that
    // follows finds the page already in that state and asks for nothing.
    _fullscreen = settled != 0;
    KeyEvent(c_BBGameEvent::KeyDown, kFullscreenKey);
    KeyEvent(c_BBGameEvent::KeyUp, kFullscreenKey);
}

int BBWebGame::CountJoysticks(bool update) {
    // A browser makes a controller known only once one of its buttons is
    // pressed, and controllers come and go: they are listed again at every
    // update's first poll (and when asked), not once for the run.
    if (update || !_joysticksScanned) {
        _joysticksScanned = true;
        _joyCount = plim_web_list_pads(_joyIds, static_cast<int>(std::size(_joyIds)));
    }
    return _joyCount;
}

bool BBWebGame::PollJoystick(int port, Array<float> joyx, Array<float> joyy, Array<float> joyz,
                             Array<bool> buttons) {
    if (port == 0) CountJoysticks(true);
    if (port < 0 || port >= _joyCount) return false;
    float axes[16] = {}, values[32] = {};
    unsigned char pressed[32] = {};
    int axisCount = 0, buttonCount = 0;
    const int layout = plim_web_read_pad(_joyIds[port], axes, &axisCount, pressed, values, &buttonCount);
    if (layout < 0) return false;  // gone since the list was taken
    if (layout == 0) {
        bbMapController(axes, axisCount, pressed, buttonCount, joyx, joyy, joyz, buttons);
        return true;
    }
    MapStandardPad(axes, axisCount, pressed, values, buttonCount, joyx, joyy, joyz, buttons);
    return true;
}

void BBWebGame::MapStandardPad(const float *axes, int axisCount, const unsigned char *pressed, const float *values,
                               int buttonCount, Array<float> joyx, Array<float> joyy, Array<float> joyz,
                               Array<bool> buttons) {
    if (joyx.Length() < 2 || joyy.Length() < 2 || joyz.Length() < 2 || buttons.Length() < KEY_JOY_BUTTONS) return;
    // The browser's standard layout: axes left x, left y, right x, right y
    // (down positive, as the controls read them); buttons 0-3 the face
    // buttons (bottom, right, left, top), 4/5 the shoulders, 6/7 the
    // triggers (analogue), 8 back, 9 start, 10/11 the stick presses,
    // 12-15 the pad's up, down, left, right. The program's layout takes the
    // triggers as joyz and the right stick's y the other way up, like the
    // desktop's second controller map.
    auto axis = [&](int i) { return i < axisCount ? axes[i] : 0.0f; };
    auto value = [&](int i) { return i < buttonCount ? values[i] : 0.0f; };
    joyx[0] = axis(0);
    joyy[0] = axis(1);
    joyz[0] = value(6);
    joyx[1] = axis(2);
    joyy[1] = -axis(3);
    joyz[1] = value(7);
    // Output button b comes from the standard button kFromStandard[b].
    static constexpr int kFromStandard[] = {0, 1, 2, 3, 4, 5, 8, 9, 14, 12, 15, 13, 10, 11};
    for (int b = 0; b < KEY_JOY_BUTTONS; ++b) buttons[b] = false;
    for (int b = 0; b < static_cast<int>(std::size(kFromStandard)); ++b) {
        const int source = kFromStandard[b];
        buttons[b] = source < buttonCount && pressed[source] != 0;
    }
}

void BBWebGame::SetPageVisible(bool visible) {
    _pageVisible = visible;
    // A hidden page gets no more frames: suspend now rather than at the next.
    ApplyFocus(visible);
}

double BBWebGame::GetTime() { return emscripten_get_now() / 1000.0; }

void BBWebGame::Sleep(double) {
    // A page never blocks: the frame loop only runs what is due.
}

void BBWebGame::GetWindowSize(int *width, int *height) {
    *width = 0;
    *height = 0;
    if (_window) emscripten_get_canvas_element_size(kCanvas, width, height);
}

int BBWebGame::GetDeviceWidth() {
    int w = 0, h = 0;
    GetWindowSize(&w, &h);
    return w;
}

int BBWebGame::GetDeviceHeight() {
    int w = 0, h = 0;
    GetWindowSize(&w, &h);
    return h;
}

void BBWebGame::SetDeviceWindow(int width, int height, int flags) {
    if (!_window) {
        // The one canvas of the page gets its context once, and keeps it.
        BBGlfwGame::SetDeviceWindow(width, height, flags & ~WINDOW_FULLSCREEN);
        plim_web_fit_canvas();
    }
    const bool fullscreen = (flags & WINDOW_FULLSCREEN) != 0;
    if (fullscreen != _fullscreen) {
        _fullscreen = fullscreen;
        plim_web_set_fullscreen(fullscreen ? 1 : 0);
    }
}

Array<BBDisplayMode *> BBWebGame::GetDisplayModes() {
    // A page has one mode: the screen it is on.
    Array<BBDisplayMode *> out(1);
    out[0] = GetDesktopMode();
    return out;
}

BBDisplayMode *BBWebGame::GetDesktopMode() {
    auto *mode = new BBDisplayMode;
    mode->width = plim_web_screen_width();
    mode->height = plim_web_screen_height();
    return mode;
}

void BBWebGame::OpenUrl(String url) {
    // Only web addresses, in a tab of their own.
    const std::string target = url.ToUtf8();
    if (target.rfind("http://", 0) != 0 && target.rfind("https://", 0) != 0) return;
    if (target.find('\0') != std::string::npos) return;
    plim_web_open_url(target.c_str());
}

int BBWebGame::SaveState(String state) {
    const int result = BBGlfwGame::SaveState(state);
    // The file system lives in memory; the browser's storage gets the new
    // profile now, all of it in one transaction.
    if (result == 0) plim_web_flush_state();
    return result;
}

String BBWebGame::PathToFilePath(String path) {
    // The data folder is packed at /data.
    String internal;
    return bbMapLogicalPath(String(), internal, path);
}
