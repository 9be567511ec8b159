// The start of every update: counters, the function keys, the clear colour
// easing toward its target, the controls and the volumes.
#include "framework/update_world.h"

#include <cmath>

#include "engine/app/app.h"
#include "framework/assets.h"
#include "framework/controls.h"
#include "framework/draw.h"
#include "framework/function_keys.h"
#include "framework/settings.h"
#include "framework/state.h"

namespace {

// Menu position reopened by the pause menu: its middle entry.
constexpr int kPauseMenuPos = 40;

}  // namespace

int bb_uzar_UpdateWorld() {
    float *data = bb_uzar_UZAR_Data.Data();
    data[dataUpdatesTotal] += 1;
    data[dataUpdateCount] += 1;
    const int now = bb_app_Millisecs();
    if (std::fabs(static_cast<double>(now) - data[dataUpdateClock]) >= 1000) {
        data[dataUpdateRate] = data[dataUpdateCount];
        data[dataUpdateCount] = 0;
        data[dataUpdateClock] = static_cast<float>(now);
    }
    if (bb_uzar_UZAR_GameMode != kModePlaying) {
        bb_uzar_UZAR_Paused = 0;
        bb_uzar_UZAR_MenuPos[kPauseMenuPos] = 1;
    }
    uzar::FunctionKeys();

    float *style = bb_uzar_UZAR_DrawStyle.Data();
    for (int channel = 0; channel < 3; ++channel) {
        float &shown = style[clsRed + channel];
        shown -= (shown - style[clsTargetRed + channel]) * 0.0625f;
    }

    uzar::ReadPointer();
    uzar::TrackPointer();
    bb_uzar_DoControls();

    uzar::ApplyMusicVolume();
    uzar::ClampVolume(setEffectVolume);
    return 0;
}
