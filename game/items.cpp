// The bonus items: they drop onto the tower, spin in place and are taken
// when the hopper comes close, for points, clock time or a power-up.
#include "game/items.h"

#include "engine/app/app.h"
#include "framework/numeric.h"
#include "framework/uzar.h"
#include "game/objects.h"
#include "game/tower.h"

using tower::Plr;
using namespace objects;

namespace {

constexpr int kItemFrameOffset = 3;  // items 11..13 are frames 14..16 of the gfx set
constexpr float kItemReach = 1.5f;   // items are taken from this close, in cells

}  // namespace

void bb_game_UpdateItem(int k, float *o, int &objects) {
    ++objects;
    const int t = bb_app_Millisecs();
    bb_uzar_SetSize(static_cast<float>(uzar::SinDeg(t / 4 + 135 * k)), 1);
    const float x = ObjectScreenX(o);
    const float y = DropIn(o, 4, 1);
    const int type = uzar::Trunc(o[objType]);
    bb_uzar_DrawImg(kImageGfx, x, y, type + kItemFrameOffset);
    bb_uzar_SetSize(1, 1);
    bb_uzar_Alpha(1);

    if (!NearHopper(o, kItemReach)) return;
    switch (type) {
        case kItemPoints:
            bb_uzar_Gimme(25, x, y - 16, 1);
            bb_uzar_PlaySFX(kSfxPoints);
            break;
        case kItemTime:
            Plr(plrTimeGain) += 100;
            bb_uzar_PlaySFX(kSfxTimeBonus, 1, 1, 0);
            break;
        case kItemPower:
            Plr(plrPower) = kPowerTime;
            bb_uzar_PlaySFX(kSfxPowerUp, 1, 1, 0);
            if (bb_uzar_UZAR_MusicPlaying == kMusicPlaying) bb_uzar_PauseTune();
            break;
        default:
            break;
    }
    o[objType] = 0;
}
