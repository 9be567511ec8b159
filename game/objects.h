// What enemies and items share: their records in bb_uzar_obj, where they
// stand on the tower, and how they drop onto it.
#pragma once

#include <cmath>

#include "framework/numeric.h"
#include "framework/uzar.h"
#include "game/enemies.h"
#include "game/tower.h"

namespace objects {

using tower::Plr;

constexpr float kObjectLift = 72;  // objects stand this far above their cell's top

inline float *Record(int k) { return bb_uzar_obj.Data() + k * kObjRecord; }

// Whether a point of the object is within `reach` cells of the hopper on
// both axes; mid-hop and mid-step positions count as they are.
inline bool NearHopper(const float *o, float reach) {
    const float dx = (Plr(plrCellX) + Plr(plrStepX)) - (o[objCellX] + o[objStepX]);
    const float dy = (Plr(plrCellY) + Plr(plrStepY)) - (o[objCellY] + o[objStepY]);
    return std::fabs(dx) < reach && std::fabs(dy) < reach;
}

inline float ObjectScreenX(const float *o) {
    return tower::ScreenX(o[objCellX] + o[objStepX], o[objCellY] + o[objStepY]);
}
inline float ObjectScreenY(const float *o) { return tower::ScreenY(o[objCellY] + o[objStepY]); }

// An object falls onto its cell from above, fading in; returns where it is
// drawn this update (from before the fall moves on).
inline float DropIn(float *o, float fall, float landedAlpha) {
    const float y = ObjectScreenY(o) - kObjectLift + o[objDrop];
    o[objDrop] += fall;
    if (o[objDrop] > 0) {
        o[objDrop] = 0;
        bb_uzar_Alpha(landedAlpha);
    } else {
        bb_uzar_Alpha(uzar::Clamp(landedAlpha + 0.01f * o[objDrop], 0.0f, 1.0f));
    }
    return y;
}

}  // namespace objects
