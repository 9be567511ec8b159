// Not built yet: the credits screen replaces these.
#include "framework/credits.h"

int bb_uzar_Credits() { return 0; }
int bb_uzar_DefaultCredits() { return 0; }
int bb_uzar_AddCredit(String, String, String, String, String) { return 0; }
