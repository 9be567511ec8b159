// The bonus items on the tower (object kinds 11..13, game/enemies.h).
#pragma once

// One update of item record k (o its floats): draws it and, when the hopper
// is close, gives its bonus and frees the record. Counts it in `objects`.
void bb_game_UpdateItem(int k, float *o, int &objects);
