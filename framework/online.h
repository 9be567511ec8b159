// Online score reports: game number, keyword and the scramble table.
#pragma once

#include "engine/runtime/runtime.h"

int bb_uzar_SetGameNumber(int n);
int bb_uzar_SetKeyword(String keyword);
int bb_uzar_Rescramble();
String bb_uzar_Scramble(String text);
