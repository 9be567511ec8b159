// The options screen: volumes, screen and control settings.
#pragma once

#include "engine/runtime/runtime.h"

// One update of the options overlay: backdrop, scrolling, the rows,
// selection by keys, dragging, and closing (which saves the profile).
int bb_uzar_Options();
// Draws row `row` centred on y and handles its input; 1 when the row was
// activated this update. style 0: "Off"/"On" for a 0..1 range; 2: the
// stick-axis texts. A 0..10 range shows eleven value markers.
int bb_uzar_Option(int y, int slot, int row, int icon, String label, int min, int max, int style);

// What the options, name-entry and credits overlays share.
namespace uzar {

// Interface sounds: a move or change, and an activation or closing.
constexpr int kMoveSound = 98;
constexpr int kDoneSound = 99;

// The slowly turning background colour with its field of drifting tiles.
void OverlayBackdrop();
// Plays an interface sound the way the overlays do.
void OverlaySound(int effect);
// True while the control is held on any device.
bool ControlHeld(int control);

}  // namespace uzar
