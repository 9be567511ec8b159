// The function keys every screen answers: frame-rate display, screenshot
// mode (HUD hidden), quit, and full screen.
#pragma once

#include "engine/runtime/keycodes.h"

// The function keys handled by every screen.
constexpr int kKeyFrameRate = KEY_F1;
constexpr int kKeyScreenshot = KEY_F1 + 1;  // F2
constexpr int kKeyQuit = KEY_F1 + 3;        // F4
constexpr int kKeyFullscreen = KEY_F1 + 10;  // F11

// Flips between a 640 x 480 window and full screen at the desktop's size.
int bb_uzar_FullscreenFlip();

namespace uzar {

// Acts on the function keys hit since the last update.
void FunctionKeys();

}  // namespace uzar
