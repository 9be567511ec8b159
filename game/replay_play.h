// Plays a recorded game on through the game's own update code: the start of
// a game as the difficulty menu's choice starts it (with the recorded seed in
// place of the clock), then per recorded update the part of the update that
// moves a game on — the play update when it ran, the quit when the player
// quit, the game-over banner's count once the game has ended, and the
// particles. The same steps serve the verifier, the simulator's --replay and
// the desktop program's --replay, so a replay is judged by the very code it
// was played with.
#pragma once

#include <cstdint>
#include <string>

#include "game/replay_format.h"

namespace replay {

class Playback {
public:
    explicit Playback(const Replay &replay) : replay_(replay) {}

    // Starts the recorded game. The application object must exist and its
    // loader have finished.
    void Begin();
    // Plays the next recorded update; handOver also gives the draw list to
    // the renderer (for watching). False, with Fault() set, when the
    // recording asks for something the game could not have done there (a
    // quit once the game is over, more updates after it returned to the
    // menus), or when there is nothing left.
    bool Step(bool handOver);
    // Every recorded update played and the game has gone back to the menus.
    bool Finished() const;
    std::size_t Played() const { return next_; }
    const std::string &Fault() const { return fault_; }

private:
    const Replay &replay_;
    std::size_t next_ = 0;
    std::size_t nextScreen_ = 0;
    Screen screen_;
    std::string fault_;
};

// What a game ended with, read from the game's state.
struct Final {
    std::int32_t score = 0, events = 0, levels = 0;
    int endReason = 0;
};
Final ReadFinal();

}  // namespace replay
