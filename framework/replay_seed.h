// The seed a clock-seeded game start takes. Normally the millisecond clock;
// a replay being played back pins it to the seed its game was recorded with,
// so the game starts exactly as it did then.
#pragma once

// The clock, or the pinned seed while one is pinned.
int bb_uzar_ClockSeed();
// Pins the seed the next clock-seeded starts take, until unpinned.
void bb_uzar_PinClockSeed(int seed);
void bb_uzar_UnpinClockSeed();
