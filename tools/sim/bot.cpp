#include "tools/sim/bot.h"

#include <algorithm>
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
constexpr int kFar = 10000;
// A hop takes this many updates.
constexpr int kHopUpdates = 8;
// Updates played ahead of every choice that is checked.
constexpr int kHorizon = 192;
// An enemy this many hops (by cells, ignoring walls) from the hopper is near
// enough to check the way ahead.
constexpr int kNear = 12;
// A power-up with this long left keeps the enemies harmless for the next hop,
// and with this long for the hops that judging the room looks at.
constexpr float kPowerLeft = 16;
constexpr float kPowerRoomLeft = 60;
// How far (in cells) an enemy's reach is followed when judging the room, and
// the updates to spare before it could arrive.
constexpr int kReachCells = 24;
constexpr int kReachMargin = 4;
// A way that ends with this many cells within the hopper's reach ahead of
// every enemy leaves room enough; less is a trap closing.
constexpr int kRoomy = 36;
// Choices to let pass after a search that found no way without a loss.
constexpr int kSearchRest = 2;
// Waiting is tried for this many updates.
constexpr int kWait = kHopUpdates;
// A way proven ahead is looked at again when this many updates are left.
constexpr size_t kReplan = kHorizon / 2;
// Ways with one choice changed tried at most when the plain way is bad.
constexpr int kTries = 48;
// Wandering ways tried when no other keeps the hopper alive, and how often
// (in 100) they leave the basic way at a hop.
constexpr int kWanderings = 16;
constexpr unsigned kWander = 30;

struct Step {
    int dx, dy, key;
};
constexpr Step kSteps[] = {{-1, 0, kKeyLeft}, {0, -1, kKeyUp}, {1, 0, kKeyRight}, {0, 1, kKeyDown}};

bool IsTile(int x, int y) { return tower::Inside(x, y) && Cell(x, y, cellTile) > 0; }

bool IsEnemy(const float *o) { return o[objType] > 0 && o[objType] < 10; }
bool IsItem(const float *o) { return o[objType] > 10 && o[objType] < 20; }

// Whether the next update may start a hop, and from which cell: the hopper
// reads the keys between hops and also in the update that lands one.
bool DecisionCell(int &x, int &y) {
    if (Plr(plrDone) != 0 || bb_uzar_UZAR_EndofGame != 0 || Plr(plrBuild) > 1 || Plr(plrDrop) < -kHopUpdates)
        return false;
    const float sx = Plr(plrStepX), sy = Plr(plrStepY);
    if ((sx != 0 || sy != 0) && std::fabs(sx) < 0.875f && std::fabs(sy) < 0.875f) return false;
    x = static_cast<int>(Plr(plrCellX)) + (sx > 0) - (sx < 0);
    y = static_cast<int>(Plr(plrCellY)) + (sy > 0) - (sy < 0);
    return IsTile(x, y);
}

// How close the nearest harmful enemy is to (x, y): the larger of its two
// offsets in cells (a catch needs both below 1).
float EnemyGap(float x, float y) {
    if (Plr(plrPower) > kPowerLeft) return kFar;
    float gap = kFar;
    for (int k = 0; k < kObjects; ++k) {
        const float *o = bb_uzar_obj.Data() + k * kObjRecord;
        if (!IsEnemy(o)) continue;
        const float g = std::fmax(std::fabs(o[objCellX] + o[objStepX] - x), std::fabs(o[objCellY] + o[objStepY] - y));
        if (g < gap) gap = g;
    }
    return gap;
}

// Hop distance from every tile to the nearest unpainted tile or item; with
// `avoid`, over the tiles no harmful enemy is next to.
void WorkDistance(std::array<int, kCells> &dist, bool avoid) {
    dist.fill(kFar);
    std::array<bool, kCells> open{};
    for (int y = 0; y < kTowerRows; ++y)
        for (int x = 0; x < kTowerColumns; ++x)
            open[x + kTowerColumns * y] =
                IsTile(x, y) && (!avoid || EnemyGap(static_cast<float>(x), static_cast<float>(y)) >= 2);
    std::array<int, kCells> queue{};
    int head = 0, tail = 0;
    auto seed = [&](int x, int y) {
        const int at = x + kTowerColumns * y;
        if (dist[at] == 0 || !open[at]) return;
        dist[at] = 0;
        queue[tail++] = at;
    };
    for (int y = 0; y < kTowerRows; ++y)
        for (int x = 0; x < kTowerColumns; ++x)
            if (Cell(x, y, cellTile) == kTileUnpainted) seed(x, y);
    for (int k = 0; k < kObjects; ++k) {
        const float *o = bb_uzar_obj.Data() + k * kObjRecord;
        const int x = static_cast<int>(o[objCellX]), y = static_cast<int>(o[objCellY]);
        if (IsItem(o) && IsTile(x, y)) seed(x, y);
    }
    while (head < tail) {
        const int at = queue[head++];
        const int x = at % kTowerColumns, y = at / kTowerColumns;
        for (const Step &s : kSteps) {
            const int nx = x + s.dx, ny = y + s.dy;
            if (!tower::Inside(nx, ny)) continue;
            const int n = nx + kTowerColumns * ny;
            if (!open[n] || dist[n] != kFar) continue;
            dist[n] = dist[at] + 1;
            queue[tail++] = n;
        }
    }
}

bool EnemyNear(int x, int y) {
    if (Plr(plrPower) > kPowerLeft) return false;
    for (int k = 0; k < kObjects; ++k) {
        const float *o = bb_uzar_obj.Data() + k * kObjRecord;
        if (!IsEnemy(o)) continue;
        const float d = std::fabs(o[objCellX] - static_cast<float>(x)) + std::fabs(o[objCellY] - static_cast<float>(y));
        if (d <= kNear) return true;
    }
    return false;
}

// The earliest update (from now) at which any harmful enemy could be on
// each tile, going its fastest by the shortest way.
void EnemyTimes(std::array<float, kCells> &enemy) {
    enemy.fill(static_cast<float>(kFar));
    if (Plr(plrPower) > kPowerRoomLeft) return;
    std::array<int, kCells> depth{}, queue{};
    for (int k = 0; k < kObjects; ++k) {
        const float *o = bb_uzar_obj.Data() + k * kObjRecord;
        if (!IsEnemy(o)) continue;
        const int ex = static_cast<int>(o[objCellX]), ey = static_cast<int>(o[objCellY]);
        if (!IsTile(ex, ey)) continue;
        const float cellTime = kHopUpdates / std::fmax(o[objSpeed], 0.5f);
        depth.fill(-1);
        int head = 0, tail = 0;
        depth[ex + kTowerColumns * ey] = 0;
        queue[tail++] = ex + kTowerColumns * ey;
        while (head < tail) {
            const int at = queue[head++];
            const float t = static_cast<float>(depth[at] - 1) * cellTime;
            if (t < enemy[at]) enemy[at] = t;
            if (depth[at] >= kReachCells) continue;
            const int x = at % kTowerColumns, y = at / kTowerColumns;
            for (const Step &s : kSteps) {
                const int nx = x + s.dx, ny = y + s.dy;
                if (!IsTile(nx, ny)) continue;
                const int n = nx + kTowerColumns * ny;
                if (depth[n] >= 0) continue;
                depth[n] = depth[at] + 1;
                queue[tail++] = n;
            }
        }
    }
}

// The cells the hopper can reach ahead of every enemy from where it stands,
// counted up to `cap`: a way that ends with little room is a trap closing.
int Room(int cap) {
    const int hx = static_cast<int>(Plr(plrCellX)), hy = static_cast<int>(Plr(plrCellY));
    if (!IsTile(hx, hy)) return 0;
    std::array<float, kCells> enemy{};
    EnemyTimes(enemy);
    std::array<int, kCells> depth{}, queue{};
    depth.fill(-1);
    int head = 0, tail = 0, room = 0;
    depth[hx + kTowerColumns * hy] = 0;
    queue[tail++] = hx + kTowerColumns * hy;
    while (head < tail && room < cap) {
        const int at = queue[head++];
        ++room;
        const int x = at % kTowerColumns, y = at / kTowerColumns;
        for (const Step &s : kSteps) {
            const int nx = x + s.dx, ny = y + s.dy;
            if (!IsTile(nx, ny)) continue;
            const int n = nx + kTowerColumns * ny;
            const float arrive = static_cast<float>((depth[at] + 1) * kHopUpdates + kReachMargin);
            if (depth[n] >= 0 || !(enemy[n] > arrive)) continue;
            depth[n] = depth[at] + 1;
            queue[tail++] = n;
        }
    }
    return room;
}

// The hop that keeps the hopper furthest ahead of the enemies.
int Flee(int x, int y) {
    std::array<float, kCells> enemy{};
    EnemyTimes(enemy);
    int best = 0;
    float bestTime = enemy[x + kTowerColumns * y] - kHopUpdates;
    for (const Step &s : kSteps) {
        const int nx = x + s.dx, ny = y + s.dy;
        if (!IsTile(nx, ny)) continue;
        const float t = enemy[nx + kTowerColumns * ny];
        if (t > bestTime) best = s.key, bestTime = t;
    }
    return best;
}

int Unpainted() {
    int n = 0;
    for (int y = 0; y < kTowerRows; ++y)
        for (int x = 0; x < kTowerColumns; ++x) n += Cell(x, y, cellTile) == kTileUnpainted;
    return n;
}

int Items() {
    int n = 0;
    for (int k = 0; k < kObjects; ++k) n += IsItem(bb_uzar_obj.Data() + k * kObjRecord);
    return n;
}

}  // namespace

int Bot::Policy() {
    int x = 0, y = 0;
    if (!DecisionCell(x, y)) return 0;
    std::array<int, kCells> work{};
    // The way to work that keeps clear of the enemies, if there is one.
    WorkDistance(work, true);
    int best = 0, bestWork = kFar;
    for (const Step &s : kSteps) {
        const int nx = x + s.dx, ny = y + s.dy;
        if (!IsTile(nx, ny)) continue;
        const int w = work[nx + kTowerColumns * ny];
        if (w < bestWork) best = s.key, bestWork = w;
    }
    if (best) return best;
    WorkDistance(work, false);
    const float here = EnemyGap(static_cast<float>(x), static_cast<float>(y));
    float bestGap = here;
    for (const Step &s : kSteps) {
        const int nx = x + s.dx, ny = y + s.dy;
        if (!IsTile(nx, ny)) continue;
        const float gap = EnemyGap(static_cast<float>(nx), static_cast<float>(ny));
        const int w = work[nx + kTowerColumns * ny];
        // A cell next to an enemy is left alone while there is a choice.
        if (gap >= 2 && w < bestWork) best = s.key, bestWork = w, bestGap = gap;
    }
    if (best) return best;
    // Every way leads next to an enemy: stay if the enemy is not upon the
    // hopper yet, or else hop to where the enemies are furthest.
    if (here >= 1.5f) return 0;
    for (const Step &s : kSteps) {
        const int nx = x + s.dx, ny = y + s.dy;
        if (!IsTile(nx, ny)) continue;
        const float gap = EnemyGap(static_cast<float>(nx), static_cast<float>(ny));
        if (gap > bestGap) best = s.key, bestGap = gap;
    }
    return best;
}

unsigned Bot::NextRandom() {
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    return random_;
}

Bot::Way Bot::Play(const std::vector<int> &start, Then then) {
    int fled = 0;
    ahead_.Restore();
    Way way;
    const float lives = Plr(plrLives);
    const int unpainted = Unpainted(), items = Items();
    bool complete = false;
    for (int t = 0; t < kHorizon; ++t) {
        int key = 0;
        int dx = 0, dy = 0;
        if (DecisionCell(dx, dy)) way.decisions.emplace_back(t, dx + kTowerColumns * dy);
        if (t < static_cast<int>(start.size())) {
            key = start[t];
        } else {
            int x = 0, y = 0;
            const bool deciding = DecisionCell(x, y);
            if (deciding && fled < then.flee) {
                key = Flee(x, y);
                ++fled;
            } else {
                key = Policy();
            }
            if (then.wander && deciding && NextRandom() % 100 < kWander) {
                int keys[5] = {0}, count = 0;
                for (const Step &s : kSteps)
                    if (IsTile(x + s.dx, y + s.dy)) keys[count++] = s.key;
                keys[count++] = 0;
                key = keys[NextRandom() % static_cast<unsigned>(count)];
            }
        }
        way.keys.push_back(key);
        Lookahead::Step(key);
        ++imagined_;
        if (Plr(plrLives) < lives || bb_uzar_UZAR_EndofGame != 0) {
            way.lost = true;
            break;
        }
        way.lasted = t + 1;
        if (Plr(plrDone) != 0) {
            complete = true;
            break;
        }
    }
    if (way.lost) {
        way.value = -1000000 + way.lasted;
    } else {
        int work = 0;
        if (!complete) {
            std::array<int, kCells> dist{};
            WorkDistance(dist, false);
            const int x = static_cast<int>(Plr(plrCellX)), y = static_cast<int>(Plr(plrCellY));
            work = tower::Inside(x, y) ? std::min(dist[x + kTowerColumns * y], 100) : 100;
        }
        const int room = complete ? kRoomy : Room(kRoomy);
        way.cramped = room < kRoomy;
        way.value = (complete ? 100000 : 0) + 100LL * (unpainted - Unpainted()) + 150LL * (items - Items()) -
                    10LL * work;
        if (way.cramped) way.value = -500000 + 1000LL * room + way.value;
    }
    ahead_.Restore();
    return way;
}

int Bot::Choose() {
    // A way proven ahead is played on while it has long enough to run.
    if (next_ < plan_.size() && plan_.size() - next_ > kReplan) return plan_[next_++];

    int x = 0, y = 0;
    const bool deciding = DecisionCell(x, y);
    const bool planned = next_ < plan_.size();
    if (!planned && !deciding) return 0;
    if (!lookAhead_ || !EnemyNear(x, y) || !deciding) {
        if (planned) return plan_[next_++];
        return Policy();
    }

    ahead_.Capture();
    // The rest of the way played so far, then the basic way again; or the
    // basic way from here.
    Way best;
    best.lost = true;
    best.value = -2000000;
    if (planned) best = Play(std::vector<int>(plan_.begin() + static_cast<long>(next_), plan_.end()), Then{});
    if (best.Bad()) {
        Way w = Play({}, Then{});
        if (w.value > best.value) best = std::move(w);
    }
    // A search that found nothing is not repeated at once: a few hops on,
    // the look-ahead has seen little that is new.
    if (best.Bad() && searchRest_ > 0) {
        --searchRest_;
        plan_ = std::move(best.keys);
        next_ = 0;
        return plan_.empty() ? 0 : plan_[next_++];
    }
    // Running from the enemies for a while before going back to work.
    for (int flee : {2, 4, 8, 16}) {
        if (!best.Bad()) break;
        Way w = Play({}, Then{flee, false});
        if (w.value > best.value) best = std::move(w);
    }
    // The way loses a life ahead or ends cramped: change one choice along
    // it, the earliest first (a different hop or a short wait), and play the
    // basic way on from there, until a way is good.
    const Way failed = best;
    int tries = 0;
    for (const auto &[at, cell] : failed.decisions) {
        if (!best.Bad() || tries >= kTries || at >= failed.lasted) break;
        const int cx = cell % kTowerColumns, cy = cell / kTowerColumns;
        int keys[5] = {0}, count = 0;
        for (const Step &s : kSteps)
            if (IsTile(cx + s.dx, cy + s.dy)) keys[count++] = s.key;
        keys[count++] = 0;
        for (int i = 0; i < count && best.Bad(); ++i) {
            if (keys[i] == failed.keys[at] && keys[i] != 0) continue;
            std::vector<int> start(failed.keys.begin(), failed.keys.begin() + at);
            start.insert(start.end(), keys[i] ? 1 : kWait, keys[i]);
            Way w = Play(start, Then{});
            ++tries;
            if (w.value > best.value) best = std::move(w);
        }
    }
    // Still nothing that keeps the hopper alive: wander from the basic way
    // at random until a way does.
    for (int i = 0; i < kWanderings && best.lost; ++i) {
        Way w = Play({}, Then{0, true});
        if (w.value > best.value) best = std::move(w);
    }
    if (best.lost) searchRest_ = kSearchRest;
    plan_ = std::move(best.keys);
    next_ = 0;
    if (plan_.empty()) return 0;
    return plan_[next_++];
}

}  // namespace plimsim
