// Not built yet: the in-game screens replaces these.
#include "framework/ingame.h"

int bb_uzar_InGame() { return 0; }
int bb_uzar_Pause_Menu() { return 0; }
int bb_uzar_GameOver() { return 0; }
