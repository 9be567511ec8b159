// Watching a recorded game: `plimwick --replay FILE` on the desktop, and the
// browser build's page opened as /play/?replay=ID, which fetches the file from
// the server the page came from. Both play it through replay::Playback, the
// verifier's own steps, with the real renderer and sound, and put a player's
// controls over it: pause, 1x / 2x / 4x, start again, and a progress bar with
// the time played — by keys and by pointer or touch on the bar's buttons.
// A file that cannot be watched is said so on screen, never a hang.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/replay_format.h"

// For the watched game the update plays the file instead of the menus and
// the live controls (flow.cpp). Returns true when it ran the update.
bool bb_game_ReplayWatchUpdate();

namespace replay {

// Reads a file's bytes for watching: an empty result, or why it cannot be
// watched ("the file is damaged: …", "it was recorded with rules this game
// does not know").
std::string CheckForWatching(const std::vector<std::uint8_t> &bytes, Replay &out);

// Plays `replay` in this program instead of the menus (set before start-up).
void Watch(const Replay &replay);
// The browser build: fetches /replays/ID from the page's own server, then
// plays it. Set before start-up; the game shows the fetch and its outcome.
void WatchFromServer(const std::string &id);
// A game is being watched (or fetched to be): nothing is recorded.
bool IsWatching();

// Keys of the watch (besides pointer and touch on the bar's buttons).
//   Space, P, K, Enter   pause / go on (at the end: watch again)
//   1, 2, 4 (or 3)       that speed
//   Right / +, Left / -  faster, slower
//   R, Home              from the start
//   Escape               leave (desktop)

}  // namespace replay
