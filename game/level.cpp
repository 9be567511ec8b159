// Not built yet: level set-up replaces these.
#include "game/my_game.h"

int c_MyGame::p_GetLev() { return 0; }
