// Not built yet: online scores replaces these.
#include "framework/online.h"

int bb_uzar_SetGameNumber(int) { return 0; }
int bb_uzar_SetKeyword(String) { return 0; }
int bb_uzar_Rescramble() { return 0; }
String bb_uzar_Scramble(String text) { return text; }
