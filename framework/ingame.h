// The in-game screens around play: pause control, pause menu, game-over banner.
#pragma once

#include "engine/runtime/runtime.h"

int bb_uzar_InGame();
int bb_uzar_Pause_Menu();
int bb_uzar_GameOver();
