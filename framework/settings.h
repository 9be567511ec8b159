// The settings slots of bb_uzar_UZAR_Set that the presentation and control
// code reads, their defaults, and the one accessor screens use for them.
#pragma once

// Settings slots.
constexpr int setMusicVolume = 0;    // 0..10
constexpr int setEffectVolume = 1;   // 0..10
constexpr int setGamesPlayed = 5;
constexpr int setGameStamp = 6;
constexpr int setInvertLeftY = 11;   // 1 = the left stick's y is inverted
constexpr int setInvertRightY = 12;  // 1 = the right stick's y is inverted
constexpr int setOverscan = 21;      // margin 0..10 around the picture
constexpr int setFrameRate = 22;     // frame-rate line on (mirrors bb_uzar_UZAR_DebugMode)
constexpr int setScreenshot = 23;    // HUD hidden (mirrors bb_uzar_UZAR_ScreenshotMode)
constexpr int setLoaded = 100;

// Passing this value to bb_uzar_SetSet reads the slot instead of writing it.
constexpr int kSetRead = -3717;

// Writes settings slot `slot` and returns the value; kSetRead reads it. Slots
// outside 0..249 are ignored and give 0.
int bb_uzar_SetSet(int slot, int value);

// Music and effects at 7, the sticks' y inverted (not on a console), no
// overscan on the desktop (5 on a console), no frame-rate line.
int bb_uzar_SetDefaults();

namespace uzar {

// Forces a volume setting into 0..10 (the stored value is corrected) and
// returns it.
int ClampVolume(int slot);
// The music volume setting, corrected, applied to the music channel: 10
// gives 0.999, 0 silence.
void ApplyMusicVolume();

}  // namespace uzar
