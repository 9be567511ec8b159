// Awarding points.
#pragma once

// A pop-up position that means "no pop-up".
constexpr float kNoPopup = -3717.0f;

// Shows `amount` as a pop-up at (x, y) unless x is kNoPopup, and adds it to
// player `player` (1..7; any other number adds nothing).
int bb_uzar_Gimme(int amount, float x, float y, int player);
