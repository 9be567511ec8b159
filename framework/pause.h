// The in-game screens around play: the pause control and on-screen pause
// button with the HUD, and the pause menu with its ball-and-ring toy. The
// end-of-game banner is game_over.h.
#pragma once

#include "engine/runtime/runtime.h"

// After every play update: toggles the pause, runs the pause menu while
// paused, otherwise draws the pause button.
int bb_uzar_InGame();
// One update of the pause menu: backdrop, title, toy and the quit, resume
// and options buttons.
int bb_uzar_Pause_Menu();
