// Name entry: the player spells the name the score server shows.
#pragma once

#include "engine/runtime/runtime.h"

int bb_uzar_EnterName();
