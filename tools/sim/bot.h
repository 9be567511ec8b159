// A player for the headless runs. It looks at the game's state the way a
// player looks at the screen and answers with the one direction key to hold:
// towards the nearest unpainted tile (chosen by the game's own hop-distance
// field when the hopper stands still), along a path that keeps clear of the
// enemies, or away from them when no such path exists.
#pragma once

namespace plimsim {

// Key codes of the arrow keys.
constexpr int kKeyLeft = 37;
constexpr int kKeyUp = 38;
constexpr int kKeyRight = 39;
constexpr int kKeyDown = 40;

class Bot {
public:
    // The key to hold during the next update, 0 for none.
    int Choose();

private:
    int cornered_ = 0;
};

}  // namespace plimsim
