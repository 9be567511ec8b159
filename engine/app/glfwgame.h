// The desktop game object: owns the GLFW window, runs the main loop, maps
// logical paths and hands window events to the game.
#pragma once

#include "engine/app/bbgame.h"
#include "engine/app/main_loop.h"

struct GLFWwindow;

class BBGlfwGame : public BBGame, protected LoopHost {
public:
    BBGlfwGame();

    static BBGlfwGame *GlfwGame() { return _glfwGame; }

    void Run();
    void UpdateEvents() override;
    // Applies a focus observation: losing focus suspends (only once the
    // current window has been focused), regaining it resumes.
    void ApplyFocus(bool focused);

    void SetUpdateRate(int hertz) override;
    void SetSwapInterval(int interval) override;
    double GetTime() override;
    int Millisecs() override;
    void Sleep(double seconds) override;
    int GetDeviceWidth() override;
    int GetDeviceHeight() override;
    void GetWindowSize(int *width, int *height) override;

    // Window and display modes.
    void SetDeviceWindow(int width, int height, int flags) override;
    Array<BBDisplayMode *> GetDisplayModes() override;
    BBDisplayMode *GetDesktopMode() override;
    void SetMouseVisible(bool visible) override;
    void OpenUrl(String url) override;
    GLFWwindow *GetGLFWwindow() { return _window; }

    // Files and assets.
    String PathToFilePath(String path) override;
    unsigned char *LoadImageData(String path, int *width, int *height, int *depth) override;
    unsigned char *LoadAudioData(String path, int *length, int *channels, int *format, int *hertz) override;
    // The OpenAL device.
    bbAudioDevice *CreateAudioDevice() override;
    // The fixed-function OpenGL device (the shader device draws the same
    // pixels and measured no faster, in the browser too).
    bbGraphicsDevice *CreateGraphicsDevice() override;

    // Input: key translation, window callbacks and controllers.
    static int TransKey(int key);
    static int KeyToChar(int code);
    static void OnKey(GLFWwindow *window, int key, int scancode, int action, int mods);
    static void OnChar(GLFWwindow *window, unsigned int codepoint);
    static void OnMouseButton(GLFWwindow *window, int button, int action, int mods);
    static void OnCursorPos(GLFWwindow *window, double x, double y);
    int CountJoysticks(bool update) override;
    bool PollJoystick(int port, Array<float> joyx, Array<float> joyy, Array<float> joyz, Array<bool> buttons) override;

    static void OnWindowClose(GLFWwindow *window);
    static void OnWindowSize(GLFWwindow *window, int width, int height);

    bool Suspended() override { return BBGame::Suspended(); }
    int UpdateRate() override { return BBGame::UpdateRate(); }
    void UpdateGame() override { BBGame::UpdateGame(); }

protected:
    static BBGlfwGame *_glfwGame;

    int _desktopMode[6] = {0, 0, 0, 0, 0, 0};
    GLFWwindow *_window = nullptr;
    int _width = 0, _height = 0;
    int _swapInterval = 1;
    bool _focus = true;
    double _updatePeriod = 0;
    double _nextUpdate = 0;
    String _appPath, _internalPath;
    int _joyIds[4] = {0, 0, 0, 0};
    int _joyCount = 0;
    bool _joysticksScanned = false;

private:
    void RenderAndPresent() override;
    double UpdatePeriod() override { return _updatePeriod; }
    double &NextUpdate() override { return _nextUpdate; }
};

class BBVantorGame : public BBGlfwGame {
public:
    static int Main(int argc, const char *argv[]);
};

void onGlfwError(int code, const char *message);
