// The end-of-game banner.
#pragma once

#include "engine/runtime/runtime.h"

// One update of the end-of-game banner while bb_uzar_UZAR_EndofGame > 0: it
// counts the updates, stops the music at 60, plays the closing sound at 70,
// leaves for the menus at 90 and is gone after 160.
int bb_uzar_GameOver();
