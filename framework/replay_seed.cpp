/*
 * Supplies the seed that clock-seeded starts take: the millisecond clock, or a pinned seed until
 * it is unpinned.
 */
#include "framework/replay_seed.h"

#include "engine/app/app.h"

namespace {
bool pinned = false;
int pinnedSeed = 0;
}  // namespace

int bb_uzar_ClockSeed() { return pinned ? pinnedSeed : bb_app_Millisecs(); }

void bb_uzar_PinClockSeed(int seed) {
    pinned = true;
    pinnedSeed = seed;
}

void bb_uzar_UnpinClockSeed() { pinned = false; }
