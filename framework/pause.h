// The in-game screens around play: the pause control and on-screen pause
// button with the HUD, the pause menu with its ball-and-ring toy, and the
// end-of-game banner that sends the game back to the menus.
#pragma once

#include "engine/runtime/runtime.h"

// After every play update: toggles the pause, runs the pause menu while
// paused, otherwise draws the pause button.
int bb_uzar_InGame();
// One update of the pause menu: backdrop, title, toy and the quit, resume
// and options buttons.
int bb_uzar_Pause_Menu();
// One update of the end-of-game banner while bb_uzar_UZAR_EndofGame > 0: it
// counts the updates, stops the music at 60, plays the closing sound at 70,
// leaves for the menus at 90 and is gone after 160.
int bb_uzar_GameOver();
