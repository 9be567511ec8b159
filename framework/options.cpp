// Not built yet: the options screen replaces these.
#include "framework/options.h"

int bb_uzar_Options() { return 0; }
int bb_uzar_Option(int, int, int, int, String, int, int, int) { return 0; }
