// Awarding points: a score pop-up where they were earned, and the points
// and one scoring event in the player's record.
#include "framework/points.h"

#include "framework/particles.h"
#include "framework/state.h"

int bb_uzar_Gimme(int amount, float x, float y, int player) {
    if (x != kNoPopup) {
        bb_uzar_UZAR_Partto = (bb_uzar_UZAR_Partto + 1) % 250;
        int at = bb_uzar_UZAR_Partto * kParticleRecord;
        bb_uzar_part[at + 0] = 10;  // score pop-up
        bb_uzar_part[at + 1] = x;
        bb_uzar_part[at + 2] = y;
        for (int slot = 3; slot <= 6; ++slot) bb_uzar_part[at + slot] = 0;
        bb_uzar_part[at + 7] = 1;
        bb_uzar_part[at + 8] = static_cast<float>(amount);
        bb_uzar_part[at + 9] = 3;
    }
    if (player >= 1 && player <= 7) {
        int base = (player - 1) * kPlayerRecord;
        bb_uzar_plr[base + plrScore] += static_cast<float>(amount);
        bb_uzar_plr[base + plrScoreEvents] += 1;
    }
    return 0;
}
