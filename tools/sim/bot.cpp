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
// A hop takes 8 updates; an enemy of speed s needs 8 / s updates a cell.
constexpr int kHopUpdates = 8;
// While a power-up has this long to run the enemies are frozen food.
constexpr float kPowerMargin = 45;
// Decisions spent cornered before the bot stops waiting for a way out.
constexpr int kStandoffDecisions = 60;
// Items are worth a detour of this many hops.
constexpr int kItemDetour = 6;

struct Step {
    int dx, dy, key;
};
constexpr Step kSteps[] = {{-1, 0, kKeyLeft}, {0, -1, kKeyUp}, {1, 0, kKeyRight}, {0, 1, kKeyDown}};

bool IsTile(int x, int y) { return tower::Inside(x, y) && Cell(x, y, cellTile) > 0; }

// For every tile, the earliest update (from now) at which an enemy can
// start to touch it, i.e. leave a neighbouring cell towards it. An enemy in
// mid-step is taken to stand on both of its cells.
void EnemyReach(std::array<float, kCells> &reach) {
    reach.fill(kFar);
    std::array<int, kCells> dist{};
    std::array<int, kCells> queue{};
    for (int k = 0; k < kObjects; ++k) {
        const float *o = bb_uzar_obj.Data() + k * kObjRecord;
        if (!(o[objType] > 0 && o[objType] < 10)) continue;
        const float cellTime = kHopUpdates / (o[objSpeed] > 0.1f ? o[objSpeed] : 0.1f);
        dist.fill(-1);
        int head = 0, tail = 0;
        auto seed = [&](int x, int y) {
            if (!IsTile(x, y)) return;
            const int at = x + kTowerColumns * y;
            if (dist[at] == 0) return;
            dist[at] = 0;
            queue[tail++] = at;
        };
        const int x = static_cast<int>(o[objCellX]), y = static_cast<int>(o[objCellY]);
        seed(x, y);
        seed(x + (o[objStepX] > 0) - (o[objStepX] < 0), y + (o[objStepY] > 0) - (o[objStepY] < 0));
        while (head < tail) {
            const int at = queue[head++];
            const float t = (static_cast<float>(dist[at]) - 1) * cellTime;
            if (t < reach[at]) reach[at] = t;
            const int cx = at % kTowerColumns, cy = at / kTowerColumns;
            for (const Step &s : kSteps) {
                const int nx = cx + s.dx, ny = cy + s.dy;
                if (!IsTile(nx, ny)) continue;
                const int n = nx + kTowerColumns * ny;
                if (dist[n] >= 0) continue;
                dist[n] = dist[at] + 1;
                queue[tail++] = n;
            }
        }
    }
}

// Whether the hopper can land on a cell `hops` hops from now before an enemy
// can touch it, with `margin` updates to spare: from there it is faster
// than any enemy behind it.
bool Safe(float reach, int hops, int margin) { return reach > static_cast<float>(kHopUpdates * hops + margin); }

// Something worth a detour on a cell: an item, or an enemy while a power-up
// has long enough to run to reach it.
bool ItemAt(int x, int y) {
    const bool hunting = Plr(plrPower) > kPowerMargin + kHopUpdates * kItemDetour;
    for (int k = 0; k < kObjects; ++k) {
        const float *o = bb_uzar_obj.Data() + k * kObjRecord;
        const bool item = o[objType] > 10 && o[objType] < 20;
        const bool food = hunting && o[objType] > 0 && o[objType] < 10;
        if ((item || food) && static_cast<int>(o[objCellX]) == x && static_cast<int>(o[objCellY]) == y) return true;
    }
    return false;
}

// Updates to spare before an enemy could touch a cell the hopper is on.
constexpr int kMargin = 8;
// A region the hopper can still reach ahead of every enemy is roomy from
// this many cells; smaller ones are traps in the making.
constexpr int kRoomy = 40;

struct Region {
    int size = 0;       // cells reachable ahead of every enemy
    int toTarget = -1;  // hops to the given target within it, -1 if not in it
    int toUnpainted = -1;
    int toItem = -1;
};

// The cells the hopper could reach ahead of every enemy if it stood on
// `from` after `hops` hops, breadth first; `painted` is the cell it is
// landing on, as good as painted.
Region Explore(int from, int hops, int target, int painted, const std::array<float, kCells> &reach) {
    Region region;
    if (!Safe(reach[from], hops, kMargin)) return region;
    std::array<int, kCells> depth{}, queue{};
    depth.fill(-1);
    int head = 0, tail = 0;
    depth[from] = 0;
    queue[tail++] = from;
    while (head < tail) {
        const int at = queue[head++];
        const int x = at % kTowerColumns, y = at / kTowerColumns;
        ++region.size;
        if (at == target) region.toTarget = depth[at];
        if (region.toUnpainted < 0 && at != painted && Cell(x, y, cellTile) == kTileUnpainted)
            region.toUnpainted = depth[at];
        if (region.toItem < 0 && ItemAt(x, y)) region.toItem = depth[at];
        for (const Step &s : kSteps) {
            const int nx = x + s.dx, ny = y + s.dy;
            if (!IsTile(nx, ny)) continue;
            const int n = nx + kTowerColumns * ny;
            if (depth[n] >= 0 || !Safe(reach[n], hops + depth[at] + 1, kMargin)) continue;
            depth[n] = depth[at] + 1;
            queue[tail++] = n;
        }
    }
    return region;
}

// The unpainted tile nearest by the game's own hop-distance field, which is
// centred on the hopper's cell; -1 if none is within its reach.
int FieldTarget() {
    int best = -1;
    float bestDist = kFar;
    for (int y = 0; y < kTowerRows; ++y)
        for (int x = 0; x < kTowerColumns; ++x) {
            const float d = Cell(x, y, cellDist);
            if (Cell(x, y, cellTile) == kTileUnpainted && d > 0 && d < bestDist) {
                bestDist = d;
                best = x + kTowerColumns * y;
            }
        }
    return best;
}

// How good a region is to head into: an item close by first, then the
// target, then any unpainted tile; lower is better.
int Cost(const Region &r, int extra) {
    if (r.toItem >= 0 && r.toItem + extra <= kItemDetour) return r.toItem + extra;
    if (r.toTarget >= 0) return 100 + r.toTarget + extra;
    if (r.toUnpainted >= 0) return 200 + r.toUnpainted + extra;
    return 1000;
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

    std::array<float, kCells> reach{};
    // A standoff with an enemy guarding the only way out would run the clock
    // down; after a while the bot breaks out and risks a life instead.
    const bool threatened =
        Plr(plrPower) < kPowerMargin && Plr(plrSafe) < kHopUpdates && cornered_ < kStandoffDecisions;
    if (threatened) {
        EnemyReach(reach);
    } else {
        reach.fill(kFar);
    }
    const int start = px + kTowerColumns * py;
    const int target = still ? FieldTarget() : -1;

    // One hop ahead: each neighbour, or standing still, judged by the room
    // it leaves ahead of the enemies and by what lies in that room.
    int bestKey = 0, bestCost = 0, bestSize = -1;
    float bestReach = -kFar;
    bool bestRoomy = false;
    auto judge = [&](int cell, int key, int extra) {
        const Region r = Explore(cell, 1, target, start, reach);
        const bool roomy = r.size >= kRoomy;
        const int cost = Cost(r, extra);
        bool better;
        if (roomy != bestRoomy) {
            better = roomy;
        } else if (roomy) {
            better = bestSize < 0 || cost < bestCost;
        } else {
            // Cornered: the most room, then the cell enemies reach last.
            better = r.size > bestSize || (r.size == bestSize && reach[cell] > bestReach);
        }
        if (better) {
            bestReach = reach[cell];
            bestKey = key;
            bestCost = cost;
            bestSize = r.size;
            bestRoomy = roomy;
        }
    };
    for (const Step &s : kSteps) {
        const int nx = px + s.dx, ny = py + s.dy;
        if (IsTile(nx, ny)) judge(nx + kTowerColumns * ny, s.key, 1);
    }
    judge(start, 0, 2);
    cornered_ = bestRoomy ? 0 : cornered_ + 1;
    return bestKey;
}

}  // namespace plimsim
