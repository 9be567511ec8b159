// Not built yet: the score tables replaces these.
#include "framework/scores.h"

int bb_uzar_RecordGame() { return 0; }
int bb_uzar_ShowScores(int, int, int, int, int, int) { return 0; }
int bb_uzar_Draw_Scoreboard(float, float) { return 0; }
