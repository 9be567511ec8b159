// Awarding points: a score pop-up where they were earned, and the points
// and one scoring event in the player's record.
#include "framework/points.h"

#include <initializer_list>

#include "framework/particles.h"
#include "framework/state.h"

namespace {

// Pop-ups are drawn in ink 3 of the framework's palette.
constexpr float kPopupColour = 3;

}  // namespace

int bb_uzar_Gimme(int amount, float x, float y, int player) {
    if (x != kNoPopup) {
        bb_uzar_UZAR_Partto = (bb_uzar_UZAR_Partto + 1) % kParticleRing;
        float *p = bb_uzar_part.Data() + bb_uzar_UZAR_Partto * kParticleRecord;
        p[partKind] = PartScore;
        p[partX] = x;
        p[partY] = y;
        // A pop-up stands still and does not turn.
        for (int slot : {partVX, partVY, partRotation, partSpin}) p[slot] = 0;
        p[partLife] = 1;
        p[partValue] = static_cast<float>(amount);
        p[partColour] = kPopupColour;
    }
    if (player >= 1 && player <= 7) {
        int base = (player - 1) * kPlayerRecord;
        bb_uzar_plr[base + plrScore] += static_cast<float>(amount);
        bb_uzar_plr[base + plrScoreEvents] += 1;
    }
    return 0;
}
