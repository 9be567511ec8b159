// The shared pseudo-random generator (state: bb_random_Seed, last seed:
// bb_uzar_UZAR_Seed).
#pragma once

// Seeding with this value seeds from the clock instead.
constexpr int kClockSeed = -37171650;

int bb_uzar_SeedRnd(int seed);
// A whole number low..high.
int bb_uzar_Rand(float low, float high);
// A value in [0, 1) with 24 bits of resolution.
float bb_random_Rnd();
float bb_random_Rnd2(float low, float high);
float bb_random_Rnd3(float range);
