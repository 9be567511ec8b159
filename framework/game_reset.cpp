// A game's records between games: clearing the grid, the players and the
// objects, finding a free object record, and ending a game once.
#include "framework/game_reset.h"

#include "framework/particles.h"
#include "framework/state.h"

namespace {

// Zeroes the first count entries but stops at the array's length, so a count larger than the array
// clears it all without writing past its end.
void Clear(Array<float> &a, int count) {
    float *p = a.Data();
    for (int i = 0; i < count && i < a.Length(); ++i) p[i] = 0;
}

}  // namespace

int bb_uzar_FlushGame(int grid, int players, int objects) {
    if (grid == 1) bb_uzar_ResetGrid();
    if (players == 1) bb_uzar_ResetPlrs();
    if (objects == 1) bb_uzar_ResetObjs();
    bb_uzar_ResetParticles();
    bb_uzar_ResetStars();
    bb_uzar_UZAR_EndofGame = 0;
    bb_uzar_UZAR_EndReason = 0;
    return 0;
}

int bb_uzar_ResetGrid() {
    Clear(bb_uzar_grid, kGridCleared);
    return 0;
}

int bb_uzar_ResetPlrs() {
    Clear(bb_uzar_plr, kPlayerEntries);
    return 0;
}

int bb_uzar_ResetObjs() {
    Clear(bb_uzar_obj, kObjCleared);
    return 0;
}

// Checks records 0 through count inclusive at offset stride * i, so count 3 with stride 10 reads
// 0, 10, 20 and 30; the scan gives -1 early at the first offset outside the array.
int bb_uzar_FreeObj(int count, int stride) {
    if (count < 0) return -1;
    for (int i = 0; i <= count; ++i) {
        int at = stride * i;
        if (at < 0 || at >= bb_uzar_obj.Length()) break;
        if (bb_uzar_obj[at] == 0) return 10 * i;
    }
    return -1;
}

// Only the first call takes effect until the end-of-game counter is back at 0, so a later reason
// never replaces the first one.
int bb_uzar_EndGame(int reason) {
    if (bb_uzar_UZAR_EndofGame == 0) {
        bb_uzar_UZAR_EndofGame = 1;
        bb_uzar_UZAR_EndReason = reason;
    }
    return 0;
}
