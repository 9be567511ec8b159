// The options screen: volumes, screen and control settings.
#pragma once

#include "engine/runtime/runtime.h"

int bb_uzar_Options();
int bb_uzar_Option(int y, int slot, int row, int icon, String label, int min, int max, int style);
