// Records every game the player plays: the seed it started from and, per
// update, what the play read (whether it ran, the directions held, a quit,
// the virtual screen size). The update calls in twice: once its controls are
// folded, and once its screens have run, before the draw list is handed over.
// A finished game becomes a replay file: kept in memory as the last one,
// handed to the shelf when one is set (the desktop program keeps files
// beside the profile), and sent to the score server after the score report's
// reply has come, when it holds the best score the report carried.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/replay_format.h"

// Hooks of the game's update (flow.cpp).
void bb_game_ReplayAfterControls();
void bb_game_ReplayAfterScreens();

namespace replay {

// Where finished games go besides memory; the desktop program sets one.
using Shelf = std::function<void(const Replay &, const std::vector<std::uint8_t> &)>;
void SetShelf(Shelf shelf);

// The last finished game's file, empty before the first.
const std::vector<std::uint8_t> &LastRecorded();
// Updates recorded of the game under way (0 when none is).
std::size_t RecordingUpdates();

// Replays waiting to be sent, oldest first (at most a few are kept).
std::size_t PendingUploads();

}  // namespace replay
