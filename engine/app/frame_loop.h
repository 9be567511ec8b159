// One pass of the main loop for hosts that are called once per displayed
// frame (a browser's animation callback) instead of owning a loop that can
// sleep: the same fixed-rate schedule as RunLoopPass, but without waiting.
#pragma once

#include "engine/app/main_loop.h"

// Takes the pending events, runs the updates whose time has come (none when
// the next one is not yet due, at most four, after which the backlog is
// dropped) and then renders, so each frame shows the newest state.
void RunFramePass(LoopHost &host);
