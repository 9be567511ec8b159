// The start of every update, before any screen runs.
#pragma once

// Counts the update (and the updates per second), keeps the pause menu shut
// outside play, answers the function keys, eases the clear colour, reads the
// pointer and folds every input into the controls, and applies the volumes.
int bb_uzar_UpdateWorld();
