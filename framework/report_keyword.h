// Online score reports: the game number, the keyword shared with the score
// server, the scramble table derived from both, and the scramble itself.
#pragma once

#include "engine/runtime/runtime.h"

// Sets the game number to the absolute value of n and rebuilds the table.
int bb_uzar_SetGameNumber(int n);
// Sets the keyword and rebuilds the table.
int bb_uzar_SetKeyword(String keyword);
// Rebuilds the 64-entry table from the keyword and the game number; leaves it
// as it is while the keyword is empty or the game number is not above 0.
int bb_uzar_Rescramble();
// The text scrambled with the current table: same length, every character in
// 32..123; characters outside 32..123 scramble as a space would.
String bb_uzar_Scramble(String text);
