/*
 * Gives the game object's defaults: lifecycle flags that let each delegate call happen only in a
 * valid state, file access through a virtual path mapping, and neutral platform answers (zero
 * sizes, null devices, no joysticks) for a platform subclass to override. The one instance is
 * published in _game at construction. Every delegate call runs through Guarded, which ends the
 * program on an escaping application exception and otherwise calls gc_collect afterwards.
 */
#include "engine/app/bbgame.h"

#include <cstdlib>

#include "engine/files/files.h"

int glfwGraphicsSeq = 0;
BBGame *BBGame::_game = nullptr;

BBGame::BBGame() { _game = this; }

BBGame::~BBGame() {
    // Clears the published instance only if it is still this one, so destroying an older game does
    // not unpublish a newer one.
    if (_game == this) _game = nullptr;
}

void BBGame::SetDelegate(BBGameDelegate *delegate) { _delegate = delegate; }
BBGameDelegate *BBGame::Delegate() { return _delegate; }
void BBGame::SetKeyboardEnabled(bool enabled) { _keyboardEnabled = enabled; }
bool BBGame::KeyboardEnabled() { return _keyboardEnabled; }
void BBGame::SetUpdateRate(int hertz) { _updateRate = hertz; }
int BBGame::UpdateRate() { return _updateRate; }
bool BBGame::Started() { return _started; }
bool BBGame::Suspended() { return _suspended; }
int BBGame::Millisecs() { return 0; }
void BBGame::GetDate(Array<int> date) { bbFillDate(date); }

int BBGame::SaveState(String state) { return bbSaveState(bbExecutableFolder(), state); }

String BBGame::LoadState() { return bbLoadState(bbExecutableFolder()); }

String BBGame::LoadString(String path) {
    std::FILE *f = OpenFile(path, "rb");
    // A file that cannot be opened yields an empty String, not an error.
    if (!f) return String();
    String text = String::Load(f);
    std::fclose(f);
    return text;
}

int BBGame::CountJoysticks(bool) { return 0; }
bool BBGame::PollJoystick(int, Array<float>, Array<float>, Array<float>, Array<bool>) { return false; }
void BBGame::OpenUrl(String) {}
void BBGame::SetMouseVisible(bool) {}
int BBGame::GetDeviceWidth() { return 0; }
int BBGame::GetDeviceHeight() { return 0; }
void BBGame::SetDeviceWindow(int, int, int) {}
Array<BBDisplayMode *> BBGame::GetDisplayModes() { return Array<BBDisplayMode *>(); }
BBDisplayMode *BBGame::GetDesktopMode() { return nullptr; }
void BBGame::SetSwapInterval(int) {}

void BBGame::GetWindowSize(int *width, int *height) {
    *width = 0;
    *height = 0;
}

int BBGame::GraphicsSeq() { return glfwGraphicsSeq; }
String BBGame::PathToFilePath(String path) { return path; }

// Every load goes through the virtual PathToFilePath, so a subclass that maps logical paths
// changes where LoadString and LoadData read from.
std::FILE *BBGame::OpenFile(String path, String mode) { return bbOpenMappedFile(PathToFilePath(path), mode); }

unsigned char *BBGame::LoadData(String path, int *length) {
    std::FILE *f = OpenFile(path, "rb");
    // On failure length is not written.
    if (!f) return nullptr;
    unsigned char *data = bbReadWholeStream(f, length);
    std::fclose(f);
    return data;
}

unsigned char *BBGame::LoadImageData(String, int *, int *, int *) { return nullptr; }
unsigned char *BBGame::LoadAudioData(String, int *, int *, int *, int *) { return nullptr; }
bbAudioDevice *BBGame::CreateAudioDevice() { return nullptr; }
bbGraphicsDevice *BBGame::CreateGraphicsDevice() { return nullptr; }

void BBGame::Die(ThrowableObject *) {
    bbFatal("Vantor Runtime Error : Uncaught Vantor Exception", bbFatalEnd::ExitMinusOne);
}

// Ownership is deterministic here: there is nothing to collect.
void BBGame::gc_collect() {}

template <class Call>
void BBGame::Guarded(Call call) {
    try {
        // With no delegate set the call is skipped, yet gc_collect still runs.
        if (_delegate) call(*_delegate);
    } catch (ThrowableObject *exception) {
        Die(exception);
    } catch (ThrowableObject &exception) {
        Die(&exception);
    }
    gc_collect();
}

void BBGame::StartGame() {
    // Starting is one-way: a second call does nothing.
    if (_started) return;
    // Flags change before the delegate call, so a delegate that re-enters the same transition
    // returns at the guard.
    _started = true;
    Guarded([](BBGameDelegate &d) { d.StartGame(); });
}

void BBGame::SuspendGame() {
    // Suspend and resume only switch between the two states after start, so duplicate suspends or
    // resumes reach the delegate once.
    if (!_started || _suspended) return;
    _suspended = true;
    Guarded([](BBGameDelegate &d) { d.SuspendGame(); });
}

void BBGame::ResumeGame() {
    if (!_started || !_suspended) return;
    _suspended = false;
    Guarded([](BBGameDelegate &d) { d.ResumeGame(); });
}

void BBGame::UpdateGame() {
    // Updates stop while suspended; RenderGame below still runs, so a suspended game keeps
    // drawing.
    if (!_started || _suspended) return;
    Guarded([](BBGameDelegate &d) { d.UpdateGame(); });
}

void BBGame::RenderGame() {
    if (!_started) return;
    Guarded([](BBGameDelegate &d) { d.RenderGame(); });
}

void BBGame::KeyEvent(int event, int data) {
    // Input arriving before StartGame is dropped, not queued.
    if (!_started) return;
    Guarded([&](BBGameDelegate &d) { d.KeyEvent(event, data); });
}

void BBGame::MouseEvent(int event, int data, float x, float y) {
    if (!_started) return;
    Guarded([&](BBGameDelegate &d) { d.MouseEvent(event, data, x, y); });
}

void BBGame::TouchEvent(int event, int data, float x, float y) {
    if (!_started) return;
    Guarded([&](BBGameDelegate &d) { d.TouchEvent(event, data, x, y); });
}

void BBGame::MotionEvent(int event, int data, float x, float y, float z) {
    if (!_started) return;
    Guarded([&](BBGameDelegate &d) { d.MotionEvent(event, data, x, y, z); });
}

void BBGame::DiscardGraphics() {
    if (!_started) return;
    Guarded([](BBGameDelegate &d) { d.DiscardGraphics(); });
}
