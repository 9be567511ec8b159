// The one pseudo-random generator behind every random decision of the
// framework and the game: a 32-bit linear congruential generator whose state
// is bb_random_Seed.
#include "framework/random.h"

#include <cmath>
#include <cstdint>

#include "framework/replay_seed.h"
#include "framework/state.h"

namespace {

void StepGenerator() {
    auto state = static_cast<std::uint32_t>(bb_random_Seed);
    state = state * 1664525u + 1013904223u;
    bb_random_Seed = static_cast<int>(state);
}

}  // namespace

int bb_uzar_SeedRnd(int seed) {
    bb_uzar_UZAR_Seed = seed == kClockSeed ? bb_uzar_ClockSeed() : seed;
    bb_random_Seed = bb_uzar_UZAR_Seed;
    for (int i = 0; i < 21; ++i) StepGenerator();
    return 0;
}

float bb_random_Rnd() {
    StepGenerator();
    return static_cast<float>(static_cast<std::uint32_t>(bb_random_Seed) >> 8) * (1.0f / 16777216.0f);
}

float bb_random_Rnd2(float low, float high) { return low + bb_random_Rnd() * (high - low); }
float bb_random_Rnd3(float range) { return bb_random_Rnd() * range; }

int bb_uzar_Rand(float low, float high) {
    return static_cast<int>(std::floor(low + bb_random_Rnd() * (high + 0.99f - low)));
}
