// The tower layouts compiled into the game.
#pragma once

#include "engine/runtime/bbstring.h"

// Number of layouts.
constexpr int bb_levs_Count = 300;

// Layout n mod 300 (a negative n counts back from the last layout): 1064
// characters, '1' for a tile and '0' for open space, 28 rows of 38 cells
// with row 0 first.
String bb_levs_GetLevDat(int n);
