/*
 * Holds the application module's global state and connects the platform game object to the
 * script's App. bb_app_Init resets every global and fetches the game. c_App::m_new then registers
 * the single App, along with a GameDelegate that the game calls for start, suspend, resume,
 * update, render and input events. StartGame creates the graphics, audio and input devices and
 * publishes them in the modules' globals before the App's OnCreate runs. Device size is cached and
 * re-read from the game on each update and render, and display modes are copied into records this
 * file owns.
 */
#include "engine/app/app.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/headless.h"
#include "engine/input/input.h"

c_App *bb_app__app = nullptr;
c_GameDelegate *bb_app__delegate = nullptr;
BBGame *bb_app__game = nullptr;
int bb_app__devWidth = 0;
int bb_app__devHeight = 0;
int bb_app__updateRate = 0;
Array<c_DisplayMode *> bb_app__displayModes;
c_DisplayMode *bb_app__desktopMode = nullptr;

namespace {
// The mode records live as long as the program; the module owns them so that
// they are released with it rather than left behind.
std::vector<std::unique_ptr<c_DisplayMode>> g_modeRecords;

// The returned pointer stays valid until g_modeRecords is next cleared, which happens in
// bb_app_Init and in every bb_app_EnumDisplayModes call.
c_DisplayMode *NewModeRecord(int width, int height) {
    g_modeRecords.push_back(std::make_unique<c_DisplayMode>());
    return g_modeRecords.back()->m_new(width, height);
}
}  // namespace

void bb_app_Init() {
    bb_app__app = nullptr;
    bb_app__delegate = nullptr;
    bb_app__game = BBGame::Game();
    bb_app__devWidth = 0;
    bb_app__devHeight = 0;
    bb_app__updateRate = 0;
    bb_app__displayModes = Array<c_DisplayMode *>();
    bb_app__desktopMode = nullptr;
    g_modeRecords.clear();
}

c_App *c_App::m_new() {
    // Only one App may exist; a second construction raises an error.
    if (bb_app__app) bbError("App has already been created");
    bb_app__app = this;
    bb_app__delegate = (new c_GameDelegate)->m_new();
    if (bb_app__game) bb_app__game->SetDelegate(bb_app__delegate);
    return this;
}

int c_App::p_OnClose() { bb_app_EndApp(); }
int c_App::p_OnBack() { bb_app_EndApp(); }

c_GameDelegate *c_GameDelegate::m_new() { return this; }

void c_GameDelegate::StartGame() {
    // The game object knows the platform's graphics; a headless one has
    // none, and the game draws through a device that shows nothing.
    m__graphics = bb_app__game ? bb_app__game->CreateGraphicsDevice() : nullptr;
    if (!m__graphics) m__graphics = new bbHeadlessGraphics();
    bb_graphics_device = m__graphics;
    bb_graphics_SetFont(nullptr, 32);
    // The game object knows the platform's sound output; a headless one has
    // none, and the audio module then plays nothing.
    m__audio = bb_app__game ? bb_app__game->CreateAudioDevice() : nullptr;
    // This may be null; Suspend and Resume check for that.
    bb_audio_device = m__audio;
    m__input = (new c_InputDevice)->m_new();
    bb_input_device = m__input;
    // The device size must be read before modes are enumerated, because a missing desktop mode
    // falls back to it, and both must be ready before OnCreate so the App sees them.
    bb_app_ValidateDeviceWindow(false);
    bb_app_EnumDisplayModes();
    bb_app__app->p_OnCreate();
}

void c_GameDelegate::SuspendGame() {
    if (m__audio) m__audio->Suspend();
}

void c_GameDelegate::ResumeGame() {
    if (m__audio) m__audio->Resume();
    bb_app__app->p_OnResume();
}

void c_GameDelegate::UpdateGame() {
    bb_app_ValidateDeviceWindow(false);
    // The input device's begin and end updates bracket the App's OnUpdate.
    m__input->p_BeginUpdate();
    bb_app__app->p_OnUpdate();
    m__input->p_EndUpdate();
}

void c_GameDelegate::RenderGame() {
    bb_app_ValidateDeviceWindow(true);
    // The begin and end calls nest: the device opens first and closes last, around the graphics
    // module's own pair.
    m__graphics->BeginRender();
    bb_graphics_BeginRender();
    bb_app__app->p_OnRender();
    bb_graphics_EndRender();
    m__graphics->EndRender();
}

void c_GameDelegate::KeyEvent(int event, int data) {
    // Every key event reaches the input device, but only a key-down of the close or back key also
    // calls the App's handler.
    m__input->p_KeyEvent(event, data);
    if (event != c_BBGameEvent::KeyDown) return;
    if (data == KEY_CLOSE) bb_app__app->p_OnClose();
    else if (data == KEY_BACK) bb_app__app->p_OnBack();
}

void c_GameDelegate::MouseEvent(int event, int data, float x, float y) { m__input->p_MouseEvent(event, data, x, y); }
void c_GameDelegate::TouchEvent(int event, int data, float x, float y) { m__input->p_TouchEvent(event, data, x, y); }

void c_GameDelegate::MotionEvent(int event, int data, float x, float y, float z) {
    m__input->p_MotionEvent(event, data, x, y, z);
}

void c_GameDelegate::DiscardGraphics() { m__graphics->DiscardGraphics(); }

c_DisplayMode *c_DisplayMode::m_new(int width, int height) {
    m__width = width;
    m__height = height;
    return this;
}

int bb_app_SetUpdateRate(int hertz) {
    bb_app__updateRate = hertz;
    // This requires bb_app_Init to have found a game object, as do the other calls here that
    // forward to it.
    bb_app__game->SetUpdateRate(hertz);
    return 0;
}

int bb_app_UpdateRate() { return bb_app__updateRate; }
int bb_app_Millisecs() { return bb_app__game->Millisecs(); }
int bb_app_DeviceWidth() { return bb_app__devWidth; }
int bb_app_DeviceHeight() { return bb_app__devHeight; }

// The flag is unused; the cached size follows the game's current width and height, and the result
// is always 0.
int bb_app_ValidateDeviceWindow(bool) {
    int w = bb_app__game->GetDeviceWidth();
    int h = bb_app__game->GetDeviceHeight();
    if (w != bb_app__devWidth || h != bb_app__devHeight) {
        bb_app__devWidth = w;
        bb_app__devHeight = h;
    }
    return 0;
}

int bb_app_EndApp() { bbError(String()); }

String bb_app_LoadState() { return bb_app__game->LoadState(); }

// A profile that cannot be saved (a full disk, a read-only folder) must not
// go unnoticed, yet the game goes on: the state store has left the last
// saved profile whole, and every later save point simply tries again.
int bb_app_SaveState(String state) {
    // Cleared so that a nonzero errno afterwards comes from this save and not from an earlier
    // call.
    errno = 0;
    const int result = bb_app__game->SaveState(state);
    if (result != 0) {
        const int error = errno;
        // Made once, on the first failed save, and shared by all later ones.
        static bbWarning notSaved("app");
        notSaved.Report([&] {
            char buffer[128];
            // The system's text for errno is preferred; when the save left errno at zero, the
            // message gives the returned code instead.
            const String why = error ? String(strerror_r(error, buffer, sizeof buffer)) : String("error ") + String(result);
            return "the profile could not be saved (" + why +
                   "); the one saved before is kept, and the next save tries again";
        });
    }
    return 0;
}

int bb_app_GetDate(Array<int> date) {
    bb_app__game->GetDate(date);
    return 0;
}

Array<int> bb_app_GetDate2() {
    // Seven elements, passed to the game to fill.
    Array<int> date(7);
    bb_app__game->GetDate(date);
    return date;
}

int bb_app_SetDeviceWindow(int width, int height, int flags) {
    bb_app__game->SetDeviceWindow(width, height, flags);
    // Re-reads the size so that DeviceWidth and DeviceHeight reflect what the game reports after
    // the change.
    bb_app_ValidateDeviceWindow(false);
    return 0;
}

c_DisplayMode *bb_app_DesktopMode() { return bb_app__desktopMode; }

c_DisplayMode *bb_app_EnumDisplayModes() {
    Array<BBDisplayMode *> modes = bb_app__game->GetDisplayModes();
    g_modeRecords.clear();
    std::map<int, bool> seen;
    std::vector<c_DisplayMode *> unique;
    for (BBDisplayMode *mode : modes) {
        if (!mode) continue;
        // The width goes in the high part and the height in the low: 1920 x 1080 gives 1920 *
        // 65536 + 1080 = 125830200. Equal sizes therefore collide, and only the first of them is
        // kept, in the game's order.
        int key = mode->width * 65536 + mode->height;
        if (!seen.emplace(key, true).second) continue;
        unique.push_back(NewModeRecord(mode->width, mode->height));
    }
    for (BBDisplayMode *mode : modes) delete mode;  // the engine hands them over
    bb_app__displayModes = Array<c_DisplayMode *>(static_cast<int>(unique.size()));
    for (int i = 0; i < bb_app__displayModes.Length(); ++i) bb_app__displayModes[i] = unique[static_cast<std::size_t>(i)];
    BBDisplayMode *desktop = bb_app__game->GetDesktopMode();
    // The desktop record is owned like the others; when the game gives no desktop mode, it takes
    // the current device size.
    bb_app__desktopMode = desktop ? NewModeRecord(desktop->width, desktop->height)
                                  : NewModeRecord(bb_app_DeviceWidth(), bb_app_DeviceHeight());
    delete desktop;
    return bb_app__desktopMode;
}

int bb_app_SetSwapInterval(int interval) {
    bb_app__game->SetSwapInterval(interval);
    return 0;
}

int bb_app_HideMouse() {
    bb_app__game->SetMouseVisible(false);
    return 0;
}

int bb_app_ShowMouse() {
    bb_app__game->SetMouseVisible(true);
    return 0;
}
