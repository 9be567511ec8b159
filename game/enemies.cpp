// Not built yet: enemies and items replaces these.
#include "game/my_game.h"


