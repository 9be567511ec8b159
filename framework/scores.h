// The local score tables and their displays.
#pragma once

#include "engine/runtime/runtime.h"

// Recording a finished game enters plrScore into
// the tables of bb_uzar_UZAR_GameType and counts it; it returns 1 when a
// report to the score server is due (the caller sends it, then saves).
int bb_uzar_RecordGame();
int bb_uzar_ShowScores(int showLives, int p1, int p2, int p3, int p4, int p5);
int bb_uzar_Draw_Scoreboard(float x, float y);
