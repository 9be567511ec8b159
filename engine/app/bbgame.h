// The engine's game object: lifecycle state, guarded calls into the
// application's delegate, and the platform operations with neutral defaults
// that the desktop game (BBGlfwGame) overrides. Devices (graphics, audio,
// input, net) reach the platform only through BBGame::_game.
#pragma once

#include <cstdio>

#include "engine/runtime/keycodes.h"
#include "engine/runtime/runtime.h"

// Incremented by every successful window creation; surfaces compare it with
// the value they saw to notice that their textures died with an old context.
extern int glfwGraphicsSeq;

class bbAudioDevice;
class bbGraphicsDevice;

// Event codes between the game object and its delegate.
struct c_BBGameEvent {
    static constexpr int KeyDown = 1;
    static constexpr int KeyUp = 2;
    static constexpr int KeyChar = 3;
    static constexpr int MouseDown = 4;
    static constexpr int MouseUp = 5;
    static constexpr int MouseMove = 6;
    static constexpr int TouchDown = 7;
    static constexpr int TouchUp = 8;
    static constexpr int TouchMove = 9;
    static constexpr int MotionAccel = 10;
};

// Window flags of SetDeviceWindow, combined by adding them.
enum bbWindowFlag : int {
    WINDOW_FULLSCREEN = 1,      // on a monitor, at the given size
    WINDOW_RESIZABLE = 2,
    WINDOW_DECORATED = 4,
    WINDOW_FLOATING = 8,        // kept above other windows
    WINDOW_DEPTH_BUFFER = 16,   // a 32-bit depth buffer
    WINDOW_SINGLE_BUFFER = 32,  // no back buffer
    WINDOW_SECOND_MONITOR = 64, // full screen on the second monitor
};

class BBDisplayMode : public Object {
public:
    int width = 0, height = 0, depth = 0, hertz = 0, flags = 0;
};

class BBGameDelegate : public Object {
public:
    virtual void StartGame() {}
    virtual void SuspendGame() {}
    virtual void ResumeGame() {}
    virtual void UpdateGame() {}
    virtual void RenderGame() {}
    virtual void KeyEvent(int /*event*/, int /*data*/) {}
    virtual void MouseEvent(int /*event*/, int /*data*/, float /*x*/, float /*y*/) {}
    virtual void TouchEvent(int /*event*/, int /*data*/, float /*x*/, float /*y*/) {}
    virtual void MotionEvent(int /*event*/, int /*data*/, float /*x*/, float /*y*/, float /*z*/) {}
    virtual void DiscardGraphics() {}
};

class BBGame {
public:
    BBGame();
    virtual ~BBGame();
    BBGame(const BBGame &) = delete;
    BBGame &operator=(const BBGame &) = delete;

    static BBGame *Game() { return _game; }

    virtual void SetDelegate(BBGameDelegate *delegate);
    virtual BBGameDelegate *Delegate();
    virtual void SetKeyboardEnabled(bool enabled);
    virtual bool KeyboardEnabled();
    virtual void SetUpdateRate(int hertz);
    virtual int UpdateRate();
    virtual bool Started();
    virtual bool Suspended();
    virtual int Millisecs();
    virtual void GetDate(Array<int> date);
    virtual int SaveState(String state);
    virtual String LoadState();
    virtual String LoadString(String path);
    virtual int CountJoysticks(bool update);
    virtual bool PollJoystick(int port, Array<float> joyx, Array<float> joyy, Array<float> joyz, Array<bool> buttons);
    virtual void OpenUrl(String url);
    virtual void SetMouseVisible(bool visible);
    virtual int GetDeviceWidth();
    virtual int GetDeviceHeight();
    virtual void SetDeviceWindow(int width, int height, int flags);
    virtual Array<BBDisplayMode *> GetDisplayModes();
    virtual BBDisplayMode *GetDesktopMode();
    virtual void SetSwapInterval(int interval);
    // The client size of the window the game draws into; 0 x 0 while it has
    // none.
    virtual void GetWindowSize(int *width, int *height);
    // The generation of the OpenGL context: glfwGraphicsSeq, which every
    // window creation advances. Textures and buffers made under an older one
    // are gone.
    virtual int GraphicsSeq();
    virtual String PathToFilePath(String path);
    // The caller closes the stream.
    virtual std::FILE *OpenFile(String path, String mode);
    // Whole file as one malloc'd block (free() it); null if it cannot be opened.
    virtual unsigned char *LoadData(String path, int *length);
    // Decoded pixels as one malloc'd block (free() it), or null.
    virtual unsigned char *LoadImageData(String path, int *width, int *height, int *depth);
    // Decoded samples as one malloc'd block (free() it), or null.
    virtual unsigned char *LoadAudioData(String path, int *length, int *channels, int *format, int *hertz);
    // The platform's sound output for the delegate to play through, owned by
    // the caller; null (the default) when there is none.
    virtual bbAudioDevice *CreateAudioDevice();
    // The platform's graphics device for the delegate to draw through, owned
    // by the caller; null (the default) when there is none, and the delegate
    // then draws through the headless device.
    virtual bbGraphicsDevice *CreateGraphicsDevice();
    [[noreturn]] virtual void Die(ThrowableObject *exception);
    virtual void gc_collect();

    // Lifecycle and event wrappers: guard, state change, guarded delegate call.
    virtual void StartGame();
    virtual void SuspendGame();
    virtual void ResumeGame();
    virtual void UpdateGame();
    virtual void RenderGame();
    virtual void KeyEvent(int event, int data);
    virtual void MouseEvent(int event, int data, float x, float y);
    virtual void TouchEvent(int event, int data, float x, float y);
    virtual void MotionEvent(int event, int data, float x, float y, float z);
    virtual void DiscardGraphics();

protected:
    static BBGame *_game;

    BBGameDelegate *_delegate = nullptr;
    bool _keyboardEnabled = false;
    int _updateRate = 0;
    bool _started = false;
    bool _suspended = false;

private:
    // Runs a delegate call; an application exception escaping it ends the
    // program through Die.
    template <class Call>
    void Guarded(Call call);
};
