// Not built yet: the title menus replaces these.
#include "framework/menus.h"

int bb_uzar_Goto(int, int) { return 0; }
int bb_uzar_Button(int, float, float, int) { return 0; }
