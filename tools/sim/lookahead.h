// The bot's imagination: the play state set aside so that updates can be
// played ahead on it through the game's own update code, then undone. The
// game keeps all its state in the framework's globals and its generator is
// seeded, so what is played ahead here is exactly what the real update path
// would do with the same keys held; nothing of it reaches the real game
// once the state is put back.
#pragma once

#include <vector>

namespace plimsim {

class Lookahead {
public:
    // Sets aside the play state as it stands between two updates.
    void Capture();
    // Puts the captured state back, undoing every update played since.
    void Restore() const;
    // One play update with `key` (an arrow key code, or 0) held: the part of
    // the real update that moves the game on (the play itself and the
    // particles, which draw from the same generator), without the menus,
    // the pause control or the hand-over of the draw list.
    static void Step(int key);

private:
    std::vector<std::vector<float>> arrays_;
    std::vector<int> values_;
};

}  // namespace plimsim
