/*
 * Reads, writes, defaults and clamps the shared settings slots in bb_uzar_UZAR_Set.
 */
#include "framework/settings.h"

#include "engine/audio/audio.h"
#include "framework/state.h"

int bb_uzar_SetSet(int slot, int value) {
    if (slot < 0 || slot > 249) return 0;
    // Because of this check, the read value can never be stored in a slot.
    if (value == kSetRead) return bb_uzar_UZAR_Set[slot];
    bb_uzar_UZAR_Set[slot] = value;
    return value;
}

int bb_uzar_SetDefaults() {
    // Only the slots set here change; all others keep their values.
    bb_uzar_UZAR_Set[setMusicVolume] = 7;
    bb_uzar_UZAR_Set[setEffectVolume] = 7;
    bb_uzar_UZAR_Set[setInvertLeftY] = 1;
    if (bb_uzar_isOuya == 1) {
        bb_uzar_UZAR_Set[setInvertLeftY] = 0;
        bb_uzar_UZAR_Set[setInvertRightY] = 0;
        bb_uzar_UZAR_Set[setOverscan] = 5;
    } else {
        bb_uzar_UZAR_Set[setInvertRightY] = 1;
        bb_uzar_UZAR_Set[setOverscan] = 0;
    }
    bb_uzar_UZAR_Set[setFrameRate] = 0;
    return 0;
}

namespace uzar {

int ClampVolume(int slot) {
    int &value = bb_uzar_UZAR_Set[slot];
    if (value < 0) value = 0;
    if (value > 10) value = 10;
    return value;
}

// Clamping first also rewrites an out-of-range stored volume; a setting of 5 gives about 0.5.
void ApplyMusicVolume() { bb_audio_SetMusicVolume(static_cast<float>(ClampVolume(setMusicVolume)) * 0.0999f); }

}  // namespace uzar
