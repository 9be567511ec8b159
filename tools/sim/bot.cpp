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

// How a way played ahead is valued. A way that loses a life is worth less
// than any other, the longer it lasted the better; a cramped one less than
// any roomy one, the more room the better. Otherwise: finishing the level
// counts most, then each tile painted and each item taken, less the hops
// still to go to the nearest work (counted up to kWorkCap).
constexpr long long kValueLost = -1000000;
constexpr long long kValueCramped = -500000;
constexpr long long kValuePerRoom = 1000;
constexpr long long kValueComplete = 100000;
constexpr long long kValuePerTile = 100;
constexpr long long kValuePerItem = 150;
constexpr long long kValuePerHopToWork = 10;
constexpr int kWorkCap = 100;
// Below every way's value: the start of a search.
constexpr long long kValueNone = -2000000;
// Hops of running from the enemies tried before a way's first choice.
constexpr int kFleeHops[] = {2, 4, 8, 16};
// With no safe neighbour, the hopper stays put while the nearest enemy is
// this far (in cells) or more.
constexpr float kStayGap = 1.5f;
// A neighbour this close to an enemy (in cells) is avoided.
constexpr float kKeepAway = 2;

struct Step {
    int dx, dy, key;
};
constexpr Step kSteps[] = {{-1, 0, kKeyLeft}, {0, -1, kKeyUp}, {1, 0, kKeyRight}, {0, 1, kKeyDown}};

bool IsTile(int x, int y) { return tower::Inside(x, y) && Cell(x, y, cellTile) > 0; }

// A breadth-first walk over the tower's cells, the one all the bot's
// searches use: seeded cells are at depth 0, and every cell is entered at
// most once, from a neighbour one step nearer.
class Walk {
public:
    Walk() { depth.fill(-1); }

    void Seed(int at) {
        if (depth[at] >= 0) return;
        depth[at] = 0;
        queue_[tail_++] = at;
    }

    // Takes the cells in order of depth while `more()` holds; `expand(at)`
    // says whether to go on from a cell, `enter(at, n)` whether its
    // neighbour n on the tower may be entered.
    template <class More, class Expand, class Enter>
    void Run(More more, Expand expand, Enter enter) {
        while (head_ < tail_ && more()) {
            const int at = queue_[head_++];
            if (!expand(at)) continue;
            const int x = at % kTowerColumns, y = at / kTowerColumns;
            for (const Step &s : kSteps) {
                const int nx = x + s.dx, ny = y + s.dy;
                if (!tower::Inside(nx, ny)) continue;
                const int n = nx + kTowerColumns * ny;
                if (depth[n] >= 0 || !enter(at, n)) continue;
                depth[n] = depth[at] + 1;
                queue_[tail_++] = n;
            }
        }
    }

    std::array<int, kCells> depth;  // -1 where the walk has not been

private:
    std::array<int, kCells> queue_{};
    int head_ = 0, tail_ = 0;
};

bool IsTileAt(int, int at) { return IsTile(at % kTowerColumns, at / kTowerColumns); }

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
                IsTile(x, y) && (!avoid || EnemyGap(static_cast<float>(x), static_cast<float>(y)) >= kKeepAway);
    Walk walk;
    auto seed = [&](int x, int y) {
        const int at = x + kTowerColumns * y;
        if (open[at]) walk.Seed(at);
    };
    for (int y = 0; y < kTowerRows; ++y)
        for (int x = 0; x < kTowerColumns; ++x)
            if (Cell(x, y, cellTile) == kTileUnpainted) seed(x, y);
    for (int k = 0; k < kObjects; ++k) {
        const float *o = bb_uzar_obj.Data() + k * kObjRecord;
        const int x = static_cast<int>(o[objCellX]), y = static_cast<int>(o[objCellY]);
        if (IsItem(o) && IsTile(x, y)) seed(x, y);
    }
    walk.Run([] { return true; }, [](int) { return true; }, [&](int, int n) { return open[n]; });
    for (int at = 0; at < kCells; ++at)
        if (walk.depth[at] >= 0) dist[at] = walk.depth[at];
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
    for (int k = 0; k < kObjects; ++k) {
        const float *o = bb_uzar_obj.Data() + k * kObjRecord;
        if (!IsEnemy(o)) continue;
        const int ex = static_cast<int>(o[objCellX]), ey = static_cast<int>(o[objCellY]);
        if (!IsTile(ex, ey)) continue;
        const float cellTime = kHopUpdates / std::fmax(o[objSpeed], 0.5f);
        Walk walk;
        walk.Seed(ex + kTowerColumns * ey);
        walk.Run([] { return true; },
                 [&](int at) {
                     const float t = static_cast<float>(walk.depth[at] - 1) * cellTime;
                     if (t < enemy[at]) enemy[at] = t;
                     return walk.depth[at] < kReachCells;
                 },
                 IsTileAt);
    }
}

// The cells the hopper can reach ahead of every enemy from where it stands,
// counted up to `cap`: a way that ends with little room is a trap closing.
int Room(int cap) {
    const int hx = static_cast<int>(Plr(plrCellX)), hy = static_cast<int>(Plr(plrCellY));
    if (!IsTile(hx, hy)) return 0;
    std::array<float, kCells> enemy{};
    EnemyTimes(enemy);
    Walk walk;
    walk.Seed(hx + kTowerColumns * hy);
    int room = 0;
    walk.Run([&] { return room < cap; },
             [&](int) {
                 ++room;
                 return true;
             },
             [&](int from, int n) {
                 // The hopper must get there with time to spare before any
                 // enemy could.
                 const float arrive = static_cast<float>((walk.depth[from] + 1) * kHopUpdates + kReachMargin);
                 return IsTileAt(from, n) && enemy[n] > arrive;
             });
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
        if (gap >= kKeepAway && w < bestWork) best = s.key, bestWork = w, bestGap = gap;
    }
    if (best) return best;
    // Every way leads next to an enemy: stay if the enemy is not upon the
    // hopper yet, or else hop to where the enemies are furthest.
    if (here >= kStayGap) return 0;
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
        way.value = kValueLost + way.lasted;
    } else {
        int work = 0;
        if (!complete) {
            std::array<int, kCells> dist{};
            WorkDistance(dist, false);
            const int x = static_cast<int>(Plr(plrCellX)), y = static_cast<int>(Plr(plrCellY));
            work = tower::Inside(x, y) ? std::min(dist[x + kTowerColumns * y], kWorkCap) : kWorkCap;
        }
        const int room = complete ? kRoomy : Room(kRoomy);
        way.cramped = room < kRoomy;
        way.value = (complete ? kValueComplete : 0) + kValuePerTile * (unpainted - Unpainted()) +
                    kValuePerItem * (items - Items()) - kValuePerHopToWork * work;
        if (way.cramped) way.value = kValueCramped + kValuePerRoom * room + way.value;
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
    best.value = kValueNone;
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
    for (int flee : kFleeHops) {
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
