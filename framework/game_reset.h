// Clearing a game's records, finding a free object record, ending a game.
#pragma once

// Clears the grid, the players and the objects where the argument is 1, and
// always the particles; resets the star field (reseeding the generator from
// the clock) and the end-of-game state.
int bb_uzar_FlushGame(int grid, int players, int objects);
int bb_uzar_ResetGrid();
int bb_uzar_ResetPlrs();
int bb_uzar_ResetObjs();

// The offset 10 * i of the first object record i (0..count) whose entry at
// stride * i is 0, or -1.
int bb_uzar_FreeObj(int count, int stride);
// Ends the game for `reason` unless it has already ended.
int bb_uzar_EndGame(int reason);
