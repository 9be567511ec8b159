// Level set-up: a random layout written into the grid, the tower theme with
// its tiles and tune, the hopper's start tile near the middle, and the
// per-level counters.
#include <cmath>

#include "framework/uzar.h"
#include "game/layouts.h"
#include "game/my_game.h"
#include "game/tower.h"

namespace {

constexpr int kThemes = 4;
constexpr int kLevelTime = 7259;  // two minutes on the clock
constexpr int kBuildTime = 90;
constexpr int kStartDelay = 5;

// The hopper's start tile: columns 17..21, first on row 14 only; the band of
// rows widens by one on each side about every 20 tries, down to rows 2..26.
// Every layout has a tile in that widest area, so the search ends.
void FindStartCell(int &x, int &y) {
    int band = 14;
    for (;;) {
        if (bb_random_Rnd() * 20 < 1) --band;
        float base, span;
        if (band <= 1) {
            band = 2;
            base = 2;
            span = 24.99f;
        } else {
            base = static_cast<float>(band);
            span = static_cast<float>(kTowerRows - band) + 0.99f - static_cast<float>(band);
        }
        x = static_cast<int>(std::floor(bb_random_Rnd() * 4.99f + 17));
        y = static_cast<int>(std::floor(bb_random_Rnd() * span + base));
        if (tower::Cell(x, y, cellTile) == kTileUnpainted) return;
    }
}

}  // namespace

int c_MyGame::p_GetLev() {
    using tower::Plr;
    Plr(plrDone) = 0;

    const int layout = static_cast<int>(std::floor(bb_random_Rnd() * 299.99f + 0));
    const String cells = bb_levs_GetLevDat(layout);

    const int theme = static_cast<int>(std::fmod(Plr(plrLevel), static_cast<float>(kThemes))) + 1;
    Plr(plrTower) = static_cast<float>(theme);
    bb_uzar_LoadImg(kImageTower, "tower" + String(theme), 16, 128, 4);
    Plr(plrStartDelay) = kStartDelay;

    for (int y = 0; y < kTowerRows; ++y)
        for (int x = 0; x < kTowerColumns; ++x)
            tower::Cell(x, y, cellTile) = static_cast<float>(cells[x + kTowerColumns * y] - '0');

    Plr(plrCellX) = 0;
    Plr(plrCellY) = 0;
    int x = 0, y = 0;
    FindStartCell(x, y);
    Plr(plrCellX) = static_cast<float>(x);
    Plr(plrCellY) = static_cast<float>(y);
    Plr(plrStepX) = 0;
    Plr(plrStepY) = 0;

    Plr(plrTime) = kLevelTime;
    Plr(plrBuild) = kBuildTime;
    Plr(plrLevel) += 1;
    // The hopper falls in from a screen height above its tile.
    Plr(plrDrop) = static_cast<float>(-bb_uzar_jscrh);

    float *objects = bb_uzar_obj.Data();
    for (int i = 0; i < kObjCleared; ++i) objects[i] = 0;

    bb_uzar_PlayTune("Learning" + String(theme), 1);
    return 0;
}
