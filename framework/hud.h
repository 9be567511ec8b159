// The HUD over play: the score header, the on-screen pause button and the
// pause control.
#pragma once

#include "engine/runtime/runtime.h"

// After every play update: toggles the pause, runs the pause menu while
// paused, otherwise draws the pause button.
int bb_uzar_InGame();
// The in-play score header: lives, the easing score and, with one panel, the
// next online and local targets to beat. Absent in screenshot mode.
int bb_uzar_ShowScores(int showLives, int p1, int p2, int p3, int p4, int p5);
