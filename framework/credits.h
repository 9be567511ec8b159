// The credits screen and its records.
#pragma once

#include "engine/runtime/runtime.h"

int bb_uzar_Credits();
int bb_uzar_DefaultCredits();
int bb_uzar_AddCredit(String heading, String line1, String line2, String line3, String line4);
