// The application side of the engine: the app base class, the delegate that
// owns the devices and brackets updates and renders, and the app module.
#pragma once

#include "engine/app/bbgame.h"

class bbGraphicsDevice;
class bbAudioDevice;
class c_InputDevice;

class c_App : public Object {
public:
    // Registers this as the one application and creates its delegate.
    c_App *m_new();
    virtual int p_OnCreate() { return 0; }
    virtual int p_OnResume() { return 0; }
    virtual int p_OnUpdate() { return 0; }
    virtual int p_OnRender() { return 0; }
    int p_OnSuspend() { return 0; }
    int p_OnResize() { return 0; }
    int p_OnLoading() { return 0; }
    int p_OnClose();
    int p_OnBack();
};

class c_GameDelegate : public BBGameDelegate {
public:
    c_GameDelegate *m_new();
    void StartGame() override;
    void SuspendGame() override;
    void ResumeGame() override;
    void UpdateGame() override;
    void RenderGame() override;
    void KeyEvent(int event, int data) override;
    void MouseEvent(int event, int data, float x, float y) override;
    void TouchEvent(int event, int data, float x, float y) override;
    void MotionEvent(int event, int data, float x, float y, float z) override;
    void DiscardGraphics() override;

    bbGraphicsDevice *m__graphics = nullptr;
    bbAudioDevice *m__audio = nullptr;
    c_InputDevice *m__input = nullptr;
};

class c_DisplayMode : public Object {
public:
    c_DisplayMode *m_new(int width, int height);
    int p_Width() const { return m__width; }
    int p_Height() const { return m__height; }
    int m__width = 0, m__height = 0;
};

extern c_App *bb_app__app;
extern c_GameDelegate *bb_app__delegate;
extern BBGame *bb_app__game;
extern int bb_app__devWidth;
extern int bb_app__devHeight;
extern int bb_app__updateRate;
extern Array<c_DisplayMode *> bb_app__displayModes;
extern c_DisplayMode *bb_app__desktopMode;

int bb_app_SetUpdateRate(int hertz);
int bb_app_UpdateRate();
int bb_app_Millisecs();
int bb_app_DeviceWidth();
int bb_app_DeviceHeight();
int bb_app_ValidateDeviceWindow(bool notify);
[[noreturn]] int bb_app_EndApp();
String bb_app_LoadState();
int bb_app_SaveState(String state);
int bb_app_GetDate(Array<int> date);
Array<int> bb_app_GetDate2();
int bb_app_SetDeviceWindow(int width, int height, int flags);
c_DisplayMode *bb_app_DesktopMode();
c_DisplayMode *bb_app_EnumDisplayModes();
int bb_app_SetSwapInterval(int interval);
int bb_app_HideMouse();
int bb_app_ShowMouse();

// Gives the app module its initial values (part of the program's bbInit).
void bb_app_Init();
