// The game object in a browser page: the desktop game object (its GLFW
// window is the page's canvas, its input callbacks the same), driven by the
// page's frame callback instead of a blocking loop, with full screen through
// the page's request, the state store flushed to the browser's storage, links
// opened in a new tab, touches from the canvas, and a hidden tab suspending
// the game as a window losing focus does.
#pragma once

#include "engine/app/glfwgame.h"
#include "engine/runtime/keycodes.h"

class BBWebGame : public BBGlfwGame {
public:
    BBWebGame();

    // Creates the canvas's context and hands the loop to the page; returns at
    // once (the page calls back every frame).
    void RunInPage();
    // One frame of the page.
    void Frame();

    void UpdateEvents() override;
    double GetTime() override;
    void Sleep(double seconds) override;
    void GetWindowSize(int *width, int *height) override;
    int GetDeviceWidth() override;
    int GetDeviceHeight() override;
    void SetDeviceWindow(int width, int height, int flags) override;
    Array<BBDisplayMode *> GetDisplayModes() override;
    BBDisplayMode *GetDesktopMode() override;
    void OpenUrl(String url) override;
    int SaveState(String state) override;
    String PathToFilePath(String path) override;
    int CountJoysticks(bool update) override;
    bool PollJoystick(int port, Array<float> joyx, Array<float> joyy, Array<float> joyz, Array<bool> buttons) override;
    // One poll's state of a controller in the browser's standard layout, in
    // the program's controller layout (which the desktop's maps also give).
    static void MapStandardPad(const float *axes, int axisCount, const unsigned char *pressed, const float *values,
                               int buttonCount, Array<float> joyx, Array<float> joyy, Array<float> joyz,
                               Array<bool> buttons);

    // The page reports its visibility; a hidden page suspends the game.
    void SetPageVisible(bool visible);

private:
    bool _pageVisible = true;
    bool _fullscreen = false;
    // Which touch identifier holds each of the input device's finger slots
    // (-1: free).
    long _fingers[32];

    // The game's full-screen key (F11).
    static constexpr int kFullscreenKey = KEY_F1 + 10;

    void RenderAndPresent() override;
    void InstallPageCallbacks();
    // Brings the full-screen state in step with the page's, once the page
    // has settled on it.
    void SyncFullscreen();
    int FingerSlot(long identifier, bool claim);

    friend struct WebTouch;
};
