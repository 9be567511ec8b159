// The pause menu with its ball-and-ring toy. The pause control and the
// on-screen pause button that open it are the HUD's (hud.h); the end-of-game
// banner is game_over.h.
#pragma once

#include "engine/runtime/runtime.h"

// One update of the pause menu: backdrop, title, toy and the quit, resume
// and options buttons.
int bb_uzar_Pause_Menu();

namespace uzar {

// Hides the button column and resets the toy, so the menu starts afresh the
// next time it opens.
void ResetPauseMenu();

}  // namespace uzar
