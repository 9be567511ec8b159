/*
 * Runs the tower's objects on each update. bb_game_UpdateObjects walks every record in order,
 * handing items to bb_game_UpdateItem and enemies to UpdateEnemy, then lets bb_game_SpawnObject
 * fill the first free record. For an enemy, the update advances its partial step, picks or keeps a
 * direction, may steer it towards the hopper using the hop distances in the grid's cellDist layer,
 * then starts its next step or turns it, draws it and checks it against the hopper. State is
 * shared through the object records, the tower grid and the player values, and the spawn relies on
 * the counts taken by the pass before it.
 */
#include "game/enemies.h"

#include <cmath>

#include "engine/app/app.h"
#include "framework/numeric.h"
#include "framework/uzar.h"
#include "game/items.h"
#include "game/objects.h"
#include "game/tower.h"

using tower::Cell;
using tower::Plr;
using namespace objects;

namespace {

// In cells, compared on both axes by NearHopper.
constexpr float kEnemyReach = 1;
constexpr int kSpawnTries = 101;
constexpr int kMaxEnemies = 8;
// Three shards per burst, so a catch throws 51.
constexpr int kCatchBursts = 17;
constexpr int kEatShards = 16;

// Directions run 1..4 clockwise from up: Reverse(kDirRight) is (2+1)%4+1 = 4, left, and
// Anticlockwise(kDirUp) is (1+2)%4+1 = 4.
int Reverse(int dir) { return dir == kDirNone ? kDirNone : (dir + 1) % 4 + 1; }
int Clockwise(int dir) { return dir % 4 + 1; }
int Anticlockwise(int dir) { return (dir + 2) % 4 + 1; }

// One shard; its speed, angle and colour are drawn in that order.
void Shard(float x, float y, float speedRange, float speedBase, float angleRange, float angleBase,
           float colourBase) {
    const float speed = bb_random_Rnd() * speedRange + speedBase;
    const float angle = bb_random_Rnd() * angleRange + angleBase;
    // With rnd below 1 the product stays under 1.99, so the colour is colourBase or the one after
    // it.
    const int colour = static_cast<int>(std::floor(bb_random_Rnd() * 1.99f + colourBase));
    bb_uzar_ThrowParticle(x, y, PartShard, colour, angle, speed);
}

// Half a cell's worth of step at a time: the integer part of the cell moves
// only when the step completes.
void Advance(float *o) {
    // At speed 0.5 the step is 0.0625, so a step started at 0.0625 reaches 1 after 15 more updates
    // and moves the cell. Only a non-zero step grows, which is why StepOrTurn starts each step at
    // one increment and not at 0.
    const float step = o[objSpeed] * 0.125f;
    o[objAnim] = std::fmod(o[objAnim] + o[objSpeed] * 0.5f, 7.0f);
    if (o[objStepX] > 0) {
        o[objStepX] += step;
        if (o[objStepX] >= 1) {
            o[objStepX] = 0;
            // floor keeps the cell integral, and after the reset the opposite-sign branch below
            // sees 0 and does nothing.
            o[objCellX] = std::floor(o[objCellX] + 1);
        }
    }
    if (o[objStepY] > 0) {
        o[objStepY] += step;
        if (o[objStepY] >= 1) {
            o[objStepY] = 0;
            o[objCellY] = std::floor(o[objCellY] + 1);
        }
    }
    if (o[objStepX] < 0) {
        o[objStepX] -= step;
        if (o[objStepX] <= -1) {
            o[objStepX] = 0;
            o[objCellX] = std::floor(o[objCellX] - 1);
        }
    }
    if (o[objStepY] < 0) {
        o[objStepY] -= step;
        if (o[objStepY] <= -1) {
            o[objStepY] = 0;
            o[objCellY] = std::floor(o[objCellY] - 1);
        }
    }
}

// The neighbour with the smallest hop distance below the enemy's own, in the
// order left, up, right, down (ties keep the earlier one). Only from a cell
// within reach of the field and between steps.
bool ChaseTarget(const float *o, int x, int y, int &target) {
    target = kDirNone;
    const float own = Cell(x, y, cellDist);
    // Returns false, with target none, for a cell without a positive distance or while a step is
    // under way.
    if (!(own > 0) || o[objStepX] != 0 || o[objStepY] != 0) return false;
    float best = own;
    bool found = false;
    auto consider = [&](bool exists, int nx, int ny, int dir) {
        if (!exists) return;
        const float n = Cell(nx, ny, cellDist);
        // The test is strict, so a neighbour at the best distance so far is ignored, and distance
        // 0 never counts.
        if (n > 0 && n < best) {
            best = n;
            target = dir;
            found = true;
        }
    };
    consider(x > 0, x - 1, y, kDirLeft);
    consider(y > 0, x, y - 1, kDirUp);
    consider(x <= kTowerColumns - 2, x + 1, y, kDirRight);
    consider(y <= kTowerRows - 2, x, y + 1, kDirDown);
    return found;
}

// Called when the way ahead is closed. The enemy stops unless kind 1 or 2 turns clockwise or
// anticlockwise, each half the time. With a target, all four draws are taken for every kind and a
// later match overrides an earlier one: kind 3 ends on the target with chance 1-0.9*0.75 = 0.325,
// kind 5 with 0.775, and other kinds with only 0.1.
void Blocked(float *o, int kind, int dir, bool found, int target) {
    o[objDir] = kDirNone;
    if (kind == 1 && bb_random_Rnd() < 0.5f) o[objDir] = static_cast<float>(Clockwise(dir));
    if (kind == 2 && bb_random_Rnd() < 0.5f) o[objDir] = static_cast<float>(Anticlockwise(dir));
    if (!found) return;
    const float a = bb_random_Rnd();
    const float b = bb_random_Rnd();
    const float c = bb_random_Rnd();
    const float e = bb_random_Rnd();
    if (a < 0.1f) o[objDir] = static_cast<float>(target);
    if (b < 0.25f && kind == 3) o[objDir] = static_cast<float>(target);
    if (c < 0.5f && kind == 4) o[objDir] = static_cast<float>(target);
    if (e < 0.75f && kind == 5) o[objDir] = static_cast<float>(target);
}

// Starts a step in the enemy's direction or, facing the edge or a gap,
// turns it. A turn made here is tried at once by the directions after it.
void StepOrTurn(float *o, int kind, int x, int y, bool found, int target) {
    for (int dir = kDirUp; dir <= kDirLeft; ++dir) {
        if (uzar::Trunc(o[objDir]) != dir) continue;
        // The edge is tested first, so Cell is never read outside the grid below.
        const bool edge = (dir == kDirUp && y == 0) || (dir == kDirRight && x == kTowerColumns - 1) ||
                          (dir == kDirDown && y == kTowerRows - 1) || (dir == kDirLeft && x == 0);
        if (edge) {
            Blocked(o, kind, dir, found, target);
            continue;
        }
        // A step already under way is left to Advance; only a whole cell starts a new one.
        if (o[objStepX] != 0 || o[objStepY] != 0) continue;
        o[objLastDir] = static_cast<float>(dir);
        const int nx = x + (dir == kDirRight) - (dir == kDirLeft);
        const int ny = y + (dir == kDirDown) - (dir == kDirUp);
        const float tile = Cell(nx, ny, cellTile);
        const float step = o[objSpeed] * 0.125f;
        // Any other tile value leaves the direction as it is and starts no step, so the enemy
        // waits.
        if (tile == kTileUnpainted || tile == kTilePainted) {
            if (dir == kDirUp) o[objStepY] = -step;
            if (dir == kDirDown) o[objStepY] = step;
            if (dir == kDirLeft) o[objStepX] = -step;
            if (dir == kDirRight) o[objStepX] = step;
        } else if (tile == kTileNone) {
            Blocked(o, kind, dir, found, target);
        }
    }
}

void Caught(float x, float y) {
    for (int burst = 0; burst < kCatchBursts; ++burst) {
        Shard(x, y, 6, 6, 180, -90, 1);
        Shard(x, y, 4, 4, 180, -90, 1);
        Shard(x, y, 4, 2, 180, -90, 1);
    }
    // Every record is freed, items included, so a catch clears the tower of objects.
    for (int k = 0; k < kObjects; ++k) Record(k)[objType] = 0;
    Plr(plrLives) -= 1;
    bb_uzar_PlaySFX(kSfxCaught);
    bb_uzar_PlaySFX(kSfxCaughtToo);
    if (Plr(plrLives) < 0) bb_uzar_PlaySFX(kSfxLastLife, 1, 1, 0);
    // A non-zero plrSafe blocks further catches and spawns.
    Plr(plrSafe) = kSafeTime;
}

void Eaten(float *o, float x, float y) {
    Plr(plrEaten) += 1;
    const float eaten = Plr(plrEaten);
    // Points grow with the square of the count: the first enemy eaten gives 10, the second 40, the
    // third 90.
    bb_uzar_Gimme(uzar::Trunc(eaten * eaten * 10), x, y - 32, 1);
    bb_uzar_PlaySFX(kSfxEaten);
    for (int i = 0; i < kEatShards; ++i) Shard(x, y, 4, 2, 360, 0, 5);
    o[objType] = 0;
}

void UpdateEnemy(float *o, int &objects, int &enemies) {
    ++objects;
    ++enemies;
    const int kind = uzar::Trunc(o[objType]);
    bb_uzar_Alpha(0.75f);
    bb_uzar_SetSize(0.5f, 0.5f);

    // A power-up freezes every enemy where it stands.
    if (Plr(plrPower) < 1) Advance(o);
    // The cell stays on the tower whatever a record held before.
    o[objCellX] = uzar::Clamp(o[objCellX], 0.0f, static_cast<float>(kTowerColumns - 1));
    o[objCellY] = uzar::Clamp(o[objCellY], 0.0f, static_cast<float>(kTowerRows - 1));
    const int x = uzar::Trunc(o[objCellX]);
    const int y = uzar::Trunc(o[objCellY]);

    if (uzar::Trunc(o[objDir]) == kDirNone) {
        // floor(rnd*3.99+1) gives 1..4 and never 5.
        int dir = static_cast<int>(std::floor(bb_random_Rnd() * 3.99f + 1));
        // Never straight back by its own choice.
        if (dir == Reverse(uzar::Trunc(o[objLastDir]))) dir = kDirNone;
        // A rejected draw leaves direction none, so another is drawn on the next update.
        o[objDir] = static_cast<float>(dir);
        // A fresh choice also drops any partial step, so the enemy starts again from its cell.
        o[objStepX] = 0;
        o[objStepY] = 0;
    }

    int target = kDirNone;
    const bool found = ChaseTarget(o, x, y, target);
    if (kind == kChaser) {
        if (found) o[objDir] = static_cast<float>(target);
    } else if (kind == 6) {
        if (bb_random_Rnd() < 0.7f && found) o[objDir] = static_cast<float>(target);
    } else {
        // rnd*4 < 0.3 means rnd < 0.075: these kinds turn towards the hopper on 7.5% of updates,
        // kind 6 on 70%, and the chaser whenever a target exists.
        if (bb_random_Rnd() * 4 < 0.3f && found) o[objDir] = static_cast<float>(target);
    }

    StepOrTurn(o, kind, x, y, found, target);

    const float sx = ObjectScreenX(o);
    // Falls 6 pixels per update from -100 and lands after 17 updates, at alpha 0.9.
    const float sy = DropIn(o, 6, 0.9f);
    // Seven frames per kind: kind 3 at anim 4.6 draws frame 4+14 = 18.
    const int frame = uzar::Clamp(static_cast<int>(std::floor(o[objAnim])), 0, 6) + (kind - 1) * 7;
    bb_uzar_DrawImg(kImageEnemy, sx, sy, frame);

    if (NearHopper(o, kEnemyReach)) {
        // With no power and safe time still running, a touch does nothing. Caught frees this
        // record along with the rest.
        if (Plr(plrPower) == 0 && Plr(plrSafe) == 0) Caught(sx, sy);
        if (Plr(plrPower) > 0) Eaten(o, sx, sy);
    }
    // Size and alpha were set for this enemy only, and restoring them keeps them off the next
    // record drawn.
    bb_uzar_SetSize(1, 1);
    bb_uzar_Alpha(1);
}

}  // namespace

int bb_game_ObjectPass(int &enemies) {
    int objects = 0;
    enemies = 0;
    for (int k = 0; k < kObjects; ++k) {
        float *o = Record(k);
        const float type = o[objType];
        // Types 0, 10 and 20 or above are skipped, while items and enemies both count in objects.
        if (type > 10 && type < 20) {
            bb_game_UpdateItem(k, o, objects);
        } else if (type > 0 && type < 10) {
            UpdateEnemy(o, objects, enemies);
        }
    }
    return objects;
}

int bb_game_SpawnObject(int objects, int enemies) {
    // For example, game type 1 at level 3 gives n = 3: up to 3 enemies, of kinds 1..3. An n of 0
    // still allows one enemy of kind 1.
    const int n = uzar::Trunc(static_cast<float>(bb_uzar_UZAR_GameType) * Plr(plrLevel));
    const int maxEnemies = n <= 0 ? 1 : (n < kMaxEnemies ? n : kMaxEnemies);
    const int kinds = n <= 0 ? 1 : (n < kEnemyKinds ? n : kEnemyKinds);

    int k = 0;
    while (k < kObjects && Record(k)[objType] != 0) ++k;
    if (k == kObjects) return 0;
    // objects counts items too, and rnd*200 < 3 lets a spawn happen on about 1.5% of the updates
    // that pass the other checks.
    if (!(objects <= maxEnemies + 1 && Plr(plrBuild) == 0 && bb_random_Rnd() * 200 < 3 && Plr(plrPower) < 1 &&
          Plr(plrSafe) < 1))
        return 0;

    // Somewhere on the tower out of the hopper's reach: more than 15 hops
    // away, or cut off.
    int x = 0, y = 0;
    bool placed = false;
    for (int tries = 0; tries < kSpawnTries && !placed; ++tries) {
        x = bb_uzar_Rand(0, kTowerColumns - 1);
        y = bb_uzar_Rand(0, kTowerRows - 1);
        const float tile = Cell(x, y, cellTile);
        placed = (tile == kTileUnpainted || tile == kTilePainted) && Cell(x, y, cellDist) == 0;
    }
    if (!placed) return 0;

    float *o = Record(k);
    // floor((kinds-0.01)*rnd+1) gives 1..kinds.
    int kind = static_cast<int>(std::floor((static_cast<float>(kinds) + 0.99f - 1) * bb_random_Rnd() + 1));
    // Record 0 is always a chaser, unless the next line makes it an item.
    if (k == 0) kind = kChaser;
    // At the enemy limit the new object is a bonus item instead.
    if (enemies == maxEnemies) kind = bb_uzar_Rand(kItemPoints, kItemPower);
    o[objType] = static_cast<float>(kind);
    o[objCellX] = static_cast<float>(x);
    o[objCellY] = static_cast<float>(y);
    // A reused record starts from its cell, not from the step it was in
    // when it was freed.
    o[objStepX] = 0;
    o[objStepY] = 0;
    o[objAnim] = static_cast<float>(bb_uzar_Rand(0, 6));
    o[objDir] = kDirNone;
    o[objDrop] = -100;
    // This gives steps of 0.0625 to 0.1 of a cell per update in Advance.
    o[objSpeed] = bb_random_Rnd() * 0.3f + 0.5f;
    return 0;
}

int bb_game_UpdateObjects() {
    int enemies = 0;
    const int objects = bb_game_ObjectPass(enemies);
    // The spawn uses the counts from this update's pass, taken after any catch has freed the
    // records.
    bb_game_SpawnObject(objects, enemies);
    return 0;
}
