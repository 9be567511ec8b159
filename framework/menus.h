// Title-menu helpers: switching screens and image buttons, and the menu
// positions the title screen keeps in bb_uzar_UZAR_MenuPos.
#pragma once

#include "engine/runtime/runtime.h"

// Slots of bb_uzar_UZAR_MenuPos used by the title screen.
constexpr int menuPage = 0;       // 1 the main list, 2 the difficulty list
constexpr int menuMainSel = 1;    // highlighted entry of the main list
constexpr int menuListSel = 2;    // highlighted entry of the difficulty list
constexpr int menuSlide = 5;      // how far the background halves have slid apart
constexpr int menuIntro = 10;     // intro counter of the sliding title art
constexpr int menuListCount = 12; // entries of the list shown last
constexpr int menuOverlayStart = 47;  // start value handed to the overlay opened

constexpr int kPageMain = 1;
constexpr int kPageList = 2;
// The intro counter restarts here whenever the title screen is not shown.
constexpr int kIntroRestart = -64;

// Interface sounds: the highlight moves; an entry is chosen or a list left.
constexpr int kSfxMove = 98;
constexpr int kSfxChoose = 99;

// Sets the game mode; a type of 0 or more also sets the game type. The
// dispatch picks the new mode up at the next update.
int bb_uzar_Goto(int mode, int type);
// Records one frame of an image set (1..99) at (x, y) and returns 1 when a
// pointer is down on it: a square of the set's frame width, scaled by the
// style. Other sets draw nothing and give 0.
int bb_uzar_Button(int set, float x, float y, int frame);
