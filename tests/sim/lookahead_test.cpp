// The sim bot's look-ahead: updates played ahead on the set-aside state are
// exactly the updates the real update path then plays with the same keys
// held through the input device, and putting the state back leaves no trace
// of them.
#include <vector>

#include "tests/game/play_fixture.h"
#include "tools/sim/lookahead.h"

namespace playtest {
namespace {

// Everything the play moves on: the hopper, the objects, the particles, the
// tiles, the generator and the end of the game.
std::vector<float> Fingerprint() {
    std::vector<float> f(bb_uzar_plr.Data(), bb_uzar_plr.Data() + kPlayerRecord);
    f.insert(f.end(), bb_uzar_obj.Data(), bb_uzar_obj.Data() + kObjects * kObjRecord);
    f.insert(f.end(), bb_uzar_part.Data(), bb_uzar_part.Data() + bb_uzar_part.Length());
    for (int y = 0; y < kTowerRows; ++y)
        for (int x = 0; x < kTowerColumns; ++x) {
            f.push_back(tower::Cell(x, y, cellTile));
            f.push_back(tower::Cell(x, y, cellDist));
        }
    f.push_back(static_cast<float>(bb_random_Seed));
    // Once the game has ended the real update also runs the banner, which
    // counts on in the same value.
    f.push_back(bb_uzar_UZAR_EndofGame > 0 ? 1.0f : 0.0f);
    f.push_back(static_cast<float>(bb_uzar_UZAR_Partto));
    return f;
}

// A wandering hold pattern: a new key every 5 to 11 updates, sometimes none.
std::vector<int> Keys(int count, int salt) {
    const int keys[] = {kKeyLeft, kKeyUp, 0, kKeyRight, kKeyDown};
    std::vector<int> out;
    for (int i = 0, k = salt; static_cast<int>(out.size()) < count; ++i) {
        k = (k * 7 + 3) % 5;
        for (int n = 5 + (i * salt) % 7; n > 0; --n) out.push_back(keys[k]);
    }
    out.resize(count);
    return out;
}

TEST_F(Play, UpdatesPlayedAheadAreTheUpdatesThatFollowAndLeaveNoTrace) {
    StartGame(3);  // "Hard": several enemies from the first level on
    Settle();
    int held = 0;
    auto hold = [&](int key) {
        if (key == held) return;
        if (held) Release(held);
        if (key) Press(key);
        held = key;
    };
    int caught = 0, painted = 0;
    for (int round = 1; round <= 4; ++round) {
        // Play on for real a while, so each round starts somewhere new.
        for (int key : Keys(150, round)) {
            hold(key);
            Update();
        }
        ASSERT_EQ(bb_uzar_UZAR_EndofGame, 0) << "round " << round;

        const std::vector<float> before = Fingerprint();
        const std::vector<int> keys = Keys(400, round + 10);
        plimsim::Lookahead ahead;
        ahead.Capture();
        std::vector<std::vector<float>> imagined;
        for (int key : keys) {
            plimsim::Lookahead::Step(key);
            imagined.push_back(Fingerprint());
        }
        ahead.Restore();
        ASSERT_EQ(Fingerprint(), before) << "round " << round;

        const float lives = P(plrLives), score = P(plrScore);
        for (size_t i = 0; i < keys.size(); ++i) {
            hold(keys[i]);
            Update();
            const std::vector<float> real = Fingerprint();
            size_t at = 0;
            while (at < real.size() && real[at] == imagined[i][at]) ++at;
            ASSERT_EQ(at, real.size()) << "round " << round << ", update " << i << ": entry " << at << " is "
                                       << (at < real.size() ? real[at] : 0) << ", played ahead "
                                       << (at < real.size() ? imagined[i][at] : 0);
            if (bb_uzar_UZAR_EndofGame) break;
        }
        caught += P(plrLives) < lives;
        painted += P(plrScore) > score;
        if (bb_uzar_UZAR_EndofGame) break;
    }
    // The rounds went through what makes the state hard to copy: catches
    // (particles, objects cleared) and painting.
    EXPECT_GT(caught, 0);
    EXPECT_GT(painted, 0);
}

}  // namespace
}  // namespace playtest
