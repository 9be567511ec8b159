// Title-menu helpers: switching screens and image buttons.
#pragma once

#include "engine/runtime/runtime.h"

int bb_uzar_Goto(int mode, int type);
int bb_uzar_Button(int set, float x, float y, int frame);
