// Online score settings: the score keyword and the server's base address are
// read from a small settings file in the data folder, not built into the code.
#pragma once

#include "engine/runtime/runtime.h"

// The score keyword; empty when online scores are off.
String bb_game_ScoreKeyword();
// The score server's base address ("http://host:port"); empty when off.
String bb_game_ScoreServer();
