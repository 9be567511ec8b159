// The function keys every screen answers, and the full-screen flip.
#include "framework/function_keys.h"

#include "engine/app/app.h"
#include "engine/input/input.h"
#include "framework/settings.h"
#include "framework/state.h"

void uzar::FunctionKeys() {
    if (bb_input_KeyHit(kKeyFrameRate)) {
        bb_uzar_UZAR_DebugMode = 1 - bb_uzar_UZAR_DebugMode;
        bb_uzar_UZAR_Set[setFrameRate] = bb_uzar_UZAR_DebugMode;
    }
    if (bb_input_KeyHit(kKeyScreenshot)) {
        bb_uzar_UZAR_ScreenshotMode = 1 - bb_uzar_UZAR_ScreenshotMode;
        bb_uzar_UZAR_Set[setScreenshot] = bb_uzar_UZAR_ScreenshotMode;
    }
    if (bb_input_KeyHit(kKeyFullscreen)) bb_uzar_FullscreenFlip();
    if (bb_input_KeyHit(kKeyQuit)) bbError(String());
}

int bb_uzar_FullscreenFlip() {
    bb_uzar_UZAR_Fullscreen = 1 - bb_uzar_UZAR_Fullscreen;
    if (bb_uzar_UZAR_Fullscreen == 1) {
        // Before the display modes are known the desktop is taken to be the
        // current window.
        c_DisplayMode *desktop = bb_app_DesktopMode();
        const int w = desktop ? desktop->p_Width() : bb_app_DeviceWidth();
        const int h = desktop ? desktop->p_Height() : bb_app_DeviceHeight();
        bb_app_SetDeviceWindow(w, h, WINDOW_FULLSCREEN);
    } else {
        bb_app_SetDeviceWindow(640, 480, WINDOW_RESIZABLE | WINDOW_DECORATED);
    }
    return 0;
}
