// A player for the headless runs. It looks at the game's state the way a
// player looks at the screen and answers with the one direction key to hold.
// Its basic way of playing: hop towards the nearest unpainted tile (or item)
// by hop distance, going round the tiles next to an enemy. Where an enemy is
// near it first plays its way ahead on a set-aside copy of the game (the
// game's own update code, so the look-ahead is exact) and keeps to a way
// proven there. A way that loses a life, or ends with little room ahead of
// the enemies, is replaced: by running from the enemies for a while, by
// changing one choice along it, or by wandering from it at random, taking
// the way that keeps the hopper alive, leaves it room and paints most.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "engine/runtime/keycodes.h"
#include "tools/sim/lookahead.h"

namespace plimsim {

// Key codes of the arrow keys.
constexpr int kKeyLeft = KEY_LEFT;
constexpr int kKeyUp = KEY_UP;
constexpr int kKeyRight = KEY_RIGHT;
constexpr int kKeyDown = KEY_DOWN;

class Bot {
public:
    // A bot that does not look ahead just plays the basic way.
    explicit Bot(bool lookAhead = true) : lookAhead_(lookAhead) {}

    // The key to hold during the next update, 0 for none.
    int Choose();

    // Updates played ahead so far, for the figures.
    long long Imagined() const { return imagined_; }

private:
    // A way of playing the next updates: the key held in each, and how it
    // turned out when played ahead.
    struct Way {
        std::vector<int> keys;
        // The updates that could start a hop, with the hopper's cell then.
        std::vector<std::pair<int, int>> decisions;
        bool lost = false;  // a life lost or the game ended
        bool cramped = false;  // ends with little room ahead of the enemies
        int lasted = 0;     // updates played before that
        long long value = 0;
        bool Bad() const { return lost || cramped; }
    };
    // What follows the given start of a way: the basic way, after `flee`
    // hops of keeping as far from the enemies as the tower allows, and with
    // random changes when `wander`.
    struct Then {
        int flee = 0;
        bool wander = false;
    };

    // The key the basic way of playing holds now.
    static int Policy();

    // Plays `start` on the captured state, then `then` up to the horizon,
    // and puts the state back.
    Way Play(const std::vector<int> &start, Then then);
    // The bot's own generator for wandering ways (the game's is never
    // touched), so a run stays the same for the same seed.
    unsigned NextRandom();

    Lookahead ahead_;
    std::vector<int> plan_;  // keys proven safe when played ahead
    size_t next_ = 0;
    int searchRest_ = 0;
    bool lookAhead_ = true;
    unsigned random_ = 2463534242u;
    long long imagined_ = 0;
};

}  // namespace plimsim
