// Not built yet: the play update replaces these.
#include "game/my_game.h"

int c_MyGame::p_Game() { return 0; }
