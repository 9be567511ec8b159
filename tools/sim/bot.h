// A player for the headless runs. It looks at the game's state the way a
// player looks at the screen and answers with the one direction key to hold.
// It looks a few hops ahead: the chaser follows the hop-distance field
// around the hopper, so its steps are worked out along every way the hopper
// could go; the other enemies are taken to go anywhere. Of the ways that
// stay clear it takes the one that leaves the most room ahead of the
// enemies, then reaches an item, then the next unpainted tile soonest.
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
};

}  // namespace plimsim
