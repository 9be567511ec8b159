// Name entry: the player spells the name the score server shows.
#pragma once

#include "engine/runtime/runtime.h"

// One update of the name-entry overlay: letters are stepped through a fixed
// cycle with up and down (or the arrows above and below the cursor box),
// left and right move the cursor, action 1 moves on copying the letter into
// an empty box, action 2 deletes, and finishing saves the profile and asks
// for the scores to be sent.
int bb_uzar_EnterName();

namespace uzar {

// The letter after / before `value` (character code minus 32) in the
// stepping cycle. Values outside the cycle step as a space.
int NextLetter(int value);
int PreviousLetter(int value);

}  // namespace uzar
