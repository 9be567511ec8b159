#include "tools/sim/bot.h"

#include <array>
#include <cmath>
#include <vector>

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
// Hops looked ahead, each a hop in one of four directions or a wait.
constexpr int kDepth = 4;
// While a power-up has this long to run the enemies are frozen food.
constexpr float kPowerMargin = 45;
// Items are worth a detour of this many hops.
constexpr int kItemDetour = 6;
// Updates to spare before an enemy whose way is not known could touch a
// cell the hopper is on.
constexpr int kMargin = 6;
// Extra distance kept from an enemy whose way is known, in cells.
constexpr float kContactMargin = 0.3f;
// A region the hopper can still reach ahead of every enemy is roomy from
// this many cells; smaller ones are traps in the making.
constexpr int kRoomy = 40;
// Enemies of unknown way further than this many updates from a cell are
// left out when judging the room around it.
constexpr float kNear = 160;

struct Step {
    int dx, dy, key;
};
constexpr Step kSteps[] = {{-1, 0, kKeyLeft}, {0, -1, kKeyUp}, {1, 0, kKeyRight}, {0, 1, kKeyDown}};

bool IsTile(int x, int y) { return tower::Inside(x, y) && Cell(x, y, cellTile) > 0; }
bool Walkable(int x, int y) {
    return tower::Inside(x, y) && (Cell(x, y, cellTile) == kTileUnpainted || Cell(x, y, cellTile) == kTilePainted);
}

// An enemy whose way can be worked out: the chaser follows the hop-distance
// field around the hopper without a draw, so its steps follow from the
// hopper's own.
struct Chaser {
    float cx = 0, cy = 0, sx = 0, sy = 0, speed = 0.5f;
    int dir = 0;
    bool lost = false;  // it would draw a new direction: from then on it is left standing
};

// The field the game builds around a hopper cell: hop distance plus one,
// up to 16, 0 beyond or unreachable.
using Field = std::array<unsigned char, kCells>;

void BuildField(int from, Field &field) {
    field.fill(0);
    std::array<int, kCells> queue{};
    int head = 0, tail = 0;
    field[from] = 1;
    queue[tail++] = from;
    while (head < tail) {
        const int at = queue[head++];
        if (field[at] >= 16) continue;
        const int x = at % kTowerColumns, y = at / kTowerColumns;
        for (const Step &s : kSteps) {
            const int nx = x + s.dx, ny = y + s.dy;
            if (!IsTile(nx, ny)) continue;
            const int n = nx + kTowerColumns * ny;
            if (field[n]) continue;
            field[n] = static_cast<unsigned char>(field[at] + 1);
            queue[tail++] = n;
        }
    }
}

// One update of a chaser's movement and steering with the field centred on
// the hopper's cell.
void Advance(Chaser &c, const Field &field) {
    if (c.lost) return;
    const float step = c.speed * 0.125f;
    if (c.sx > 0 && (c.sx += step) >= 1) c.sx = 0, c.cx = std::floor(c.cx + 1);
    if (c.sy > 0 && (c.sy += step) >= 1) c.sy = 0, c.cy = std::floor(c.cy + 1);
    if (c.sx < 0 && (c.sx -= step) <= -1) c.sx = 0, c.cx = std::floor(c.cx - 1);
    if (c.sy < 0 && (c.sy -= step) <= -1) c.sy = 0, c.cy = std::floor(c.cy - 1);
    if (c.sx != 0 || c.sy != 0) return;
    const int x = static_cast<int>(c.cx), y = static_cast<int>(c.cy);
    const int own = field[x + kTowerColumns * y];
    if (own > 0) {
        int best = own;
        auto consider = [&](bool exists, int nx, int ny, int dir) {
            if (!exists) return;
            const int n = field[nx + kTowerColumns * ny];
            if (n > 0 && n < best) best = n, c.dir = dir;
        };
        consider(x > 0, x - 1, y, kDirLeft);
        consider(y > 0, x, y - 1, kDirUp);
        consider(x < kTowerColumns - 1, x + 1, y, kDirRight);
        consider(y < kTowerRows - 1, x, y + 1, kDirDown);
    }
    if (c.dir == kDirNone) {
        c.lost = true;
        return;
    }
    const int nx = x + (c.dir == kDirRight) - (c.dir == kDirLeft);
    const int ny = y + (c.dir == kDirDown) - (c.dir == kDirUp);
    if (!Walkable(nx, ny)) {
        c.lost = true;
        return;
    }
    if (c.dir == kDirUp) c.sy = -step;
    if (c.dir == kDirDown) c.sy = step;
    if (c.dir == kDirLeft) c.sx = -step;
    if (c.dir == kDirRight) c.sx = step;
}

// Spreads an enemy's earliest touching time over the tiles: `reach` of a
// tile is the earliest update (from now) at which the enemy can start to
// touch it, i.e. leave a neighbouring cell towards it. An enemy in mid-step
// touches both of its cells already and cannot turn before it lands, so
// everything else is reached from the cell it is stepping to; `delay` is
// added to all.
void Spread(float speed, float cx, float cy, float sx, float sy, float delay, std::array<float, kCells> &reach) {
    const float cellTime = kHopUpdates / (speed > 0.1f ? speed : 0.1f);
    const int x = static_cast<int>(cx), y = static_cast<int>(cy);
    const int tx = x + (sx > 0) - (sx < 0), ty = y + (sy > 0) - (sy < 0);
    const float step = std::fabs(sx) + std::fabs(sy);
    const float landing = step > 0 ? (1 - step) * cellTime : 0;
    if (IsTile(x, y)) {
        const int at = x + kTowerColumns * y;
        if (delay - cellTime < reach[at]) reach[at] = delay - cellTime;
    }
    if (!IsTile(tx, ty)) return;
    std::array<int, kCells> dist{};
    std::array<int, kCells> queue{};
    dist.fill(-1);
    int head = 0, tail = 0;
    dist[tx + kTowerColumns * ty] = 0;
    queue[tail++] = tx + kTowerColumns * ty;
    while (head < tail) {
        const int at = queue[head++];
        const float t = dist[at] == 0 ? delay - cellTime : delay + landing + (static_cast<float>(dist[at]) - 1) * cellTime;
        if (t < reach[at]) reach[at] = t;
        const int cx2 = at % kTowerColumns, cy2 = at / kTowerColumns;
        for (const Step &s : kSteps) {
            const int nx = cx2 + s.dx, ny = cy2 + s.dy;
            if (!IsTile(nx, ny)) continue;
            const int n = nx + kTowerColumns * ny;
            if (dist[n] >= 0) continue;
            dist[n] = dist[at] + 1;
            queue[tail++] = n;
        }
    }
}

// The cells worth a detour: items, and enemies while a power-up has long
// enough to run to reach them.
void Items(std::array<bool, kCells> &items) {
    items.fill(false);
    const bool hunting = Plr(plrPower) > kPowerMargin + kHopUpdates * kItemDetour;
    for (int k = 0; k < kObjects; ++k) {
        const float *o = bb_uzar_obj.Data() + k * kObjRecord;
        const bool item = o[objType] > 10 && o[objType] < 20;
        const bool food = hunting && o[objType] > 0 && o[objType] < 10;
        const int x = static_cast<int>(o[objCellX]), y = static_cast<int>(o[objCellY]);
        if ((item || food) && tower::Inside(x, y)) items[x + kTowerColumns * y] = true;
    }
}

struct Region {
    int size = 0;  // cells reachable ahead of every enemy
    int toUnpainted = -1;
    int toItem = -1;
};

// The cells the hopper could reach ahead of every enemy from `from`, `at`
// updates from now, breadth first.
Region Explore(int from, int at, const std::array<bool, kCells> &items, const std::array<float, kCells> &reach) {
    Region region;
    if (!(reach[from] > static_cast<float>(at + kMargin))) return region;
    std::array<int, kCells> depth{}, queue{};
    depth.fill(-1);
    int head = 0, tail = 0;
    depth[from] = 0;
    queue[tail++] = from;
    while (head < tail) {
        const int cell = queue[head++];
        const int x = cell % kTowerColumns, y = cell / kTowerColumns;
        ++region.size;
        if (region.toUnpainted < 0 && Cell(x, y, cellTile) == kTileUnpainted) region.toUnpainted = depth[cell];
        if (region.toItem < 0 && items[cell]) region.toItem = depth[cell];
        for (const Step &s : kSteps) {
            const int nx = x + s.dx, ny = y + s.dy;
            if (!IsTile(nx, ny)) continue;
            const int n = nx + kTowerColumns * ny;
            const float arrive = static_cast<float>(at + kHopUpdates * (depth[cell] + 1) + kMargin);
            if (depth[n] >= 0 || !(reach[n] > arrive)) continue;
            depth[n] = depth[cell] + 1;
            queue[tail++] = n;
        }
    }
    return region;
}

// Hop distance to the nearest unpainted tile from every tile, whatever the
// enemies do: the way back towards work when the enemies bar every way.
void WorkDistance(std::array<int, kCells> &dist) {
    dist.fill(kFar);
    std::array<int, kCells> queue{};
    int head = 0, tail = 0;
    for (int y = 0; y < kTowerRows; ++y)
        for (int x = 0; x < kTowerColumns; ++x)
            if (Cell(x, y, cellTile) == kTileUnpainted) {
                dist[x + kTowerColumns * y] = 0;
                queue[tail++] = x + kTowerColumns * y;
            }
    while (head < tail) {
        const int at = queue[head++];
        const int x = at % kTowerColumns, y = at / kTowerColumns;
        for (const Step &s : kSteps) {
            const int nx = x + s.dx, ny = y + s.dy;
            if (!IsTile(nx, ny)) continue;
            const int n = nx + kTowerColumns * ny;
            if (dist[n] != kFar) continue;
            dist[n] = dist[at] + 1;
            queue[tail++] = n;
        }
    }
}

// The look-ahead: every sequence of kDepth hops or waits, with the chasers
// moved update by update along the hopper's way and the other enemies taken
// to go anywhere, judged by whether the hopper lives through it, the room
// it leaves, and how soon it paints or collects.
class Planner {
public:
    Planner(int start) : start_(start) {
        power_ = Plr(plrPower);
        safe_ = Plr(plrSafe);
        others_.fill(kFar);
        for (int k = 0; k < kObjects; ++k) {
            const float *o = bb_uzar_obj.Data() + k * kObjRecord;
            if (!(o[objType] > 0 && o[objType] < 10)) continue;
            const int x = static_cast<int>(o[objCellX]), y = static_cast<int>(o[objCellY]);
            Chaser c;
            c.cx = o[objCellX], c.cy = o[objCellY], c.sx = o[objStepX], c.sy = o[objStepY];
            c.speed = o[objSpeed];
            c.dir = static_cast<int>(o[objDir]);
            const int kind = static_cast<int>(o[objType]);
            // Kind 6 follows the field at most cells too: taken as a chaser.
            if ((kind == kChaser || kind == 6) && Cell(x, y, cellDist) > 0) {
                chasers_.push_back(c);
            } else {
                // Frozen enemies stay where they are while the power-up runs.
                const float delay = power_ > 0 ? power_ : 0;
                each_.emplace_back();
                each_.back().fill(kFar);
                Spread(o[objSpeed], o[objCellX], o[objCellY], o[objStepX], o[objStepY], delay, each_.back());
                for (int i = 0; i < kCells; ++i)
                    if (each_.back()[i] < others_[i]) others_[i] = each_.back()[i];
            }
        }
        WorkDistance(work_);
        Items(items_);
    }

    int Best() {
        std::vector<int> path;
        std::vector<Chaser> chasers = chasers_;
        Search(0, start_, chasers, path, 0, 0);
        return bestKey_;
    }

private:
    struct Score {
        int alive = 0;     // 1, or the update of the catch as a negative figure
        int room = 0;      // kRoomy for roomy, else the size
        int item = 0;      // minus hops to an item within a detour
        int work = 0;      // minus hops to the next painted tile
        int painted = 0;   // tiles painted on the way
        int moving = 0;    // a hop rather than a wait first
        bool operator>(const Score &o) const {
            if (alive != o.alive) return alive > o.alive;
            if (room != o.room) return room > o.room;
            if (item != o.item) return item > o.item;
            if (work != o.work) return work > o.work;
            if (painted != o.painted) return painted > o.painted;
            return moving > o.moving;
        }
    };

    // The reach of the enemies of unknown way that could come near `cell`
    // soon: one far off cannot shut the hopper in before it looks again.
    const std::array<float, kCells> &Near(int cell) {
        for (auto &n : near_)
            if (n.first == cell) return n.second;
        near_.emplace_back(cell, std::array<float, kCells>{});
        std::array<float, kCells> &reach = near_.back().second;
        reach.fill(kFar);
        for (const auto &e : each_) {
            if (e[cell] > kNear) continue;
            for (int i = 0; i < kCells; ++i)
                if (e[i] < reach[i]) reach[i] = e[i];
        }
        return reach;
    }

    const Field &FieldAt(int cell) {
        for (auto &f : fields_)
            if (f.first == cell) return f.second;
        fields_.emplace_back(cell, Field{});
        BuildField(cell, fields_.back().second);
        return fields_.back().second;
    }

    bool Touches(const std::vector<Chaser> &chasers, float hx, float hy, int t) const {
        if (safe_ > static_cast<float>(t) || power_ > static_cast<float>(t)) return false;
        for (const Chaser &c : chasers)
            if (std::fabs(hx - (c.cx + c.sx)) < 1 + kContactMargin && std::fabs(hy - (c.cy + c.sy)) < 1 + kContactMargin)
                return true;
        return false;
    }

    // The earliest update an enemy of unknown way could touch `cell` if the
    // hopper is on it from `from` until `until`; 0 if none can.
    int Risk(int cell, int from, int until) const {
        if (safe_ > static_cast<float>(until)) return 0;
        if (others_[cell] > static_cast<float>(until + kMargin)) return 0;
        const int t = static_cast<int>(others_[cell]);
        return t > from ? t : from + 1;
    }

    void Search(int depth, int cell, std::vector<Chaser> &chasers, std::vector<int> &path, int firstKey,
                int firstItem) {
        const int t0 = depth * kHopUpdates;
        if (depth == kDepth) {
            Judge(cell, chasers, path, firstKey, firstItem, 1);
            return;
        }
        const int x = cell % kTowerColumns, y = cell / kTowerColumns;
        for (int a = 0; a < 5; ++a) {
            const int dx = a < 4 ? kSteps[a].dx : 0, dy = a < 4 ? kSteps[a].dy : 0;
            const int nx = x + dx, ny = y + dy;
            if (a < 4 && !IsTile(nx, ny)) continue;
            const int next = nx + kTowerColumns * ny;
            const int key = depth == 0 ? (a < 4 ? kSteps[a].key : 0) : firstKey;
            std::vector<Chaser> moved = chasers;
            int caught = 0;
            for (int k = 1; k <= kHopUpdates && !caught; ++k) {
                const int t = t0 + k;
                // The hopper's cell changes on the last update of the hop.
                const Field &field = FieldAt(k == kHopUpdates ? next : cell);
                if (power_ < static_cast<float>(t))
                    for (Chaser &c : moved) Advance(c, field);
                const float hx = static_cast<float>(x) + 0.125f * static_cast<float>(k * dx);
                const float hy = static_cast<float>(y) + 0.125f * static_cast<float>(k * dy);
                if (Touches(moved, hx, hy, t)) caught = t;
            }
            if (!caught) {
                const int here = Risk(cell, t0, t0 + kHopUpdates), there = Risk(next, t0, t0 + 2 * kHopUpdates);
                caught = here && there ? (here < there ? here : there) : here + there;
            }
            path.push_back(next);
            int item = firstItem;
            if (!item && items_[next]) item = depth + 1;
            if (caught) {
                Score s;
                s.alive = -1000 + caught;
                Offer(s, key);
            } else {
                Search(depth + 1, next, moved, path, key, item);
            }
            path.pop_back();
        }
    }

    void Judge(int cell, const std::vector<Chaser> &chasers, const std::vector<int> &path, int key, int item,
               int alive) {
        const int at = kDepth * kHopUpdates;
        std::vector<int> where{cell};
        for (const Chaser &c : chasers) {
            where.push_back(static_cast<int>(c.cx) + kTowerColumns * static_cast<int>(c.cy));
            where.push_back((c.sx > 0) - (c.sx < 0) + 3 * ((c.sy > 0) - (c.sy < 0)));
            where.push_back(static_cast<int>((std::fabs(c.sx) + std::fabs(c.sy)) * 8));
        }
        const Region *found = nullptr;
        for (const auto &room : rooms_)
            if (room.first == where) found = &room.second;
        if (!found) {
            std::array<float, kCells> reach = Near(cell);
            for (const Chaser &c : chasers) {
                const float delay = power_ > at ? power_ - static_cast<float>(at) : 0;
                Spread(c.speed, c.cx, c.cy, c.sx, c.sy, static_cast<float>(at) + delay, reach);
            }
            if (safe_ > static_cast<float>(at) + 40) reach.fill(kFar);
            rooms_.emplace_back(where, Explore(cell, at, items_, reach));
            found = &rooms_.back().second;
        }
        const Region &r = *found;
        Score s;
        s.alive = alive;
        s.room = r.size >= kRoomy ? kRoomy : r.size;
        int painted = 0, firstPaint = -1;
        for (size_t i = 0; i < path.size(); ++i) {
            const int p = path[i];
            bool seen = false;
            for (size_t j = 0; j < i; ++j) seen = seen || path[j] == p;
            if (!seen && Cell(p % kTowerColumns, p / kTowerColumns, cellTile) == kTileUnpainted) {
                ++painted;
                if (firstPaint < 0) firstPaint = static_cast<int>(i) + 1;
            }
        }
        int itemHops = item ? item : (r.toItem >= 0 ? kDepth + r.toItem : kFar);
        s.item = itemHops <= kItemDetour ? -itemHops : -kFar;
        int work = firstPaint >= 0 ? firstPaint : (r.toUnpainted >= 0 ? kDepth + r.toUnpainted : 0);
        if (work == 0) work = 2 * kFar + work_[cell];
        s.work = -work;
        s.painted = painted;
        s.moving = key != 0;
        Offer(s, key);
    }

    void Offer(const Score &s, int key) {
        if (!hasBest_ || s > best_) {
            best_ = s;
            bestKey_ = key;
            hasBest_ = true;
        }
    }

    int start_;
    float power_ = 0, safe_ = 0;
    std::vector<Chaser> chasers_;
    std::array<float, kCells> others_{};
    std::vector<std::array<float, kCells>> each_;
    std::vector<std::pair<int, std::array<float, kCells>>> near_;
    std::array<int, kCells> work_{};
    std::array<bool, kCells> items_{};
    // The room around a leaf depends only on its cell and where the chasers
    // are by then; a way that paints on the way is judged by that instead.
    std::vector<std::pair<std::vector<int>, Region>> rooms_;
    std::vector<std::pair<int, Field>> fields_;
    Score best_;
    int bestKey_ = 0;
    bool hasBest_ = false;
};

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
    Planner planner(px + kTowerColumns * py);
    return planner.Best();
}

}  // namespace plimsim
