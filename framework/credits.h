// The credits screen and its records.
#pragma once

#include "engine/runtime/runtime.h"

// One update of the credits overlay: the current record zooms in and out of
// a glow in the middle, the headings of the coming records run down the left
// edge, and any button or touch closes the screen.
int bb_uzar_Credits();
// Adds the game's own records: what made it, what it uses with the notices
// their licences ask for, and who plays it.
int bb_uzar_DefaultCredits();
// Appends one record of five strings; a record that no longer fits is
// ignored.
int bb_uzar_AddCredit(String heading, String line1, String line2, String line3, String line4);
