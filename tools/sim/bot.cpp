#include "tools/sim/bot.h"

#include <array>
#include <cmath>

#include "framework/uzar.h"
#include "game/enemies.h"
#include "game/tower.h"

namespace plimsim {

namespace {

using tower::Cell;
using tower::Plr;

constexpr int kCells = kTowerColumns * kTowerRows;
constexpr int kFar = 1000;
// The fastest enemy needs 10 updates a cell, the hopper 8 a hop.
constexpr int kEnemyUpdatesPerCell = 10;
constexpr int kHopUpdates = 8;
// While a power-up has this long to run the enemies are frozen food.
constexpr float kPowerMargin = 45;
// Items are worth a detour of this many hops.
constexpr int kItemDetour = 6;

struct Step {
    int dx, dy, key;
};
constexpr Step kSteps[] = {{-1, 0, kKeyLeft}, {0, -1, kKeyUp}, {1, 0, kKeyRight}, {0, 1, kKeyDown}};

bool IsTile(int x, int y) { return tower::Inside(x, y) && Cell(x, y, cellTile) > 0; }

// Hops from the nearest enemy (its cell and the cell it is stepping to) to
// every tile.
void EnemyDistances(std::array<int, kCells> &dist) {
    dist.fill(kFar);
    std::array<int, kCells> queue{};
    int head = 0, tail = 0;
    auto seed = [&](int x, int y) {
        if (!IsTile(x, y)) return;
        const int at = x + kTowerColumns * y;
        if (dist[at] == 0) return;
        dist[at] = 0;
        queue[tail++] = at;
    };
    for (int k = 0; k < kObjects; ++k) {
        const float *o = bb_uzar_obj.Data() + k * kObjRecord;
        if (!(o[objType] > 0 && o[objType] < 10)) continue;
        const int x = static_cast<int>(o[objCellX]), y = static_cast<int>(o[objCellY]);
        seed(x, y);
        seed(x + (o[objStepX] > 0) - (o[objStepX] < 0), y + (o[objStepY] > 0) - (o[objStepY] < 0));
    }
    while (head < tail) {
        const int at = queue[head++];
        const int x = at % kTowerColumns, y = at / kTowerColumns;
        for (const Step &s : kSteps) {
            const int nx = x + s.dx, ny = y + s.dy;
            if (!IsTile(nx, ny)) continue;
            const int n = nx + kTowerColumns * ny;
            if (dist[n] <= dist[at] + 1) continue;
            dist[n] = dist[at] + 1;
            queue[tail++] = n;
        }
    }
}

// Whether the hopper can be on a cell t hops from now without an enemy
// reaching it first, with a hop to spare for moving on.
bool Safe(int enemyDist, int hops) {
    return kEnemyUpdatesPerCell * (enemyDist - 1) > kHopUpdates * hops + kHopUpdates;
}

bool ItemAt(int x, int y) {
    for (int k = 0; k < kObjects; ++k) {
        const float *o = bb_uzar_obj.Data() + k * kObjRecord;
        if (o[objType] > 10 && o[objType] < 20 && static_cast<int>(o[objCellX]) == x &&
            static_cast<int>(o[objCellY]) == y)
            return true;
    }
    return false;
}

}  // namespace

int Bot::Choose() {
    if (Plr(plrDone) != 0 || bb_uzar_UZAR_EndofGame != 0 || Plr(plrBuild) > 1 || Plr(plrDrop) < -8) return 0;
    // The hopper reads the keys between hops, and also in the update that
    // lands one: decide from the cell it stands on or is about to land on.
    const float sx = Plr(plrStepX), sy = Plr(plrStepY);
    const bool still = sx == 0 && sy == 0;
    if (!still && std::fabs(sx) < 0.875f && std::fabs(sy) < 0.875f) return 0;
    const int px = static_cast<int>(Plr(plrCellX)) + (sx > 0) - (sx < 0);
    const int py = static_cast<int>(Plr(plrCellY)) + (sy > 0) - (sy < 0);
    if (!IsTile(px, py)) return 0;

    std::array<int, kCells> enemy{};
    const bool threatened = Plr(plrPower) < kPowerMargin && Plr(plrSafe) < kHopUpdates;
    if (threatened) {
        EnemyDistances(enemy);
    } else {
        enemy.fill(kFar);
    }

    // Breadth first over the cells that stay safe on the way, remembering
    // the first hop of the path to each.
    std::array<int, kCells> depth{}, first{};
    depth.fill(-1);
    std::array<int, kCells> queue{};
    int head = 0, tail = 0;
    const int start = px + kTowerColumns * py;
    depth[start] = 0;
    first[start] = 0;
    queue[tail++] = start;
    int nearest = -1, fieldBest = -1, item = -1;
    float fieldDist = kFar;
    while (head < tail) {
        const int at = queue[head++];
        const int x = at % kTowerColumns, y = at / kTowerColumns;
        if (at != start) {
            if (Cell(x, y, cellTile) == kTileUnpainted) {
                if (nearest < 0) nearest = at;
                // Standing still, the game's own field says which is nearest.
                const float d = Cell(x, y, cellDist);
                if (still && d > 0 && d < fieldDist) {
                    fieldDist = d;
                    fieldBest = at;
                }
            }
            if (item < 0 && depth[at] <= kItemDetour && ItemAt(x, y)) item = at;
        }
        for (const Step &s : kSteps) {
            const int nx = x + s.dx, ny = y + s.dy;
            if (!IsTile(nx, ny)) continue;
            const int n = nx + kTowerColumns * ny;
            if (depth[n] >= 0 || !Safe(enemy[n], depth[at] + 1)) continue;
            depth[n] = depth[at] + 1;
            first[n] = at == start ? s.key : first[at];
            queue[tail++] = n;
        }
    }
    const int target = item >= 0 ? item : (fieldBest >= 0 ? fieldBest : nearest);
    if (target >= 0) return first[target];

    // No safe path anywhere: put distance between the hopper and the
    // enemies, or hold still if every hop closes in.
    int best = 0, bestDist = enemy[start];
    for (const Step &s : kSteps) {
        const int nx = px + s.dx, ny = py + s.dy;
        if (!IsTile(nx, ny)) continue;
        const int d = enemy[nx + kTowerColumns * ny];
        if (d > bestDist) {
            bestDist = d;
            best = s.key;
        }
    }
    return best;
}

}  // namespace plimsim
