// Enemies and items through the real update path: catches and the lives
// they cost, the safe time after one, eating enemies during a power-up, and
// the spawning quotas per difficulty and level.
#include <set>
#include <string>

#include "tests/game/play_fixture.h"

namespace playtest {
namespace {

int HopperX() { return static_cast<int>(P(plrCellX)); }
int HopperY() { return static_cast<int>(P(plrCellY)); }

// A tile at least three hops' worth of columns or rows from the hopper.
void FarTile(int &x, int &y) {
    for (y = 0; y < kTowerRows; ++y)
        for (x = 0; x < kTowerColumns; ++x)
            if (Tile(x, y) > 0 && (std::abs(x - HopperX()) > 3 || std::abs(y - HopperY()) > 3)) return;
}

using Enemies = Play;

TEST_F(Enemies, EveryCatchCostsALifeAndClearsTheTowerAndTheFourthEndsTheGame) {
    StartGame();
    Settle();
    ClearObjects();
    int fx = 0, fy = 0;
    FarTile(fx, fy);
    for (int catches = 1; catches <= 4; ++catches) {
        SCOPED_TRACE("catch " + std::to_string(catches));
        Place(3, catches, HopperX(), HopperY());
        Place(6, kItemPoints, fx, fy);
        const int from = bb_uzar_UZAR_Partto;
        Update();
        EXPECT_EQ(P(plrLives), 3 - catches);
        EXPECT_EQ(Objects(), 0) << "enemies and items vanish together";
        EXPECT_EQ(P(plrSafe), kSafeTime);
        // 17 bursts of three shards, each a shard in red or orange.
        const auto thrown = ThrownSince(from);
        ASSERT_EQ(thrown.size(), 51u);
        for (const float *p : thrown) {
            EXPECT_EQ(p[partKind], PartShard);
            EXPECT_TRUE(p[partColour] == 1 || p[partColour] == 2) << p[partColour];
        }
        if (catches < 4) {
            EXPECT_EQ(bb_uzar_UZAR_EndofGame, 0);
            Update(kSafeTime);
            ASSERT_EQ(P(plrSafe), 0);
            ClearObjects();
        }
    }
    Update();
    EXPECT_GE(bb_uzar_UZAR_EndofGame, 1);
    EXPECT_EQ(bb_uzar_UZAR_EndReason, kEndLivesExhausted);
}

TEST_F(Enemies, ContactIsHarmlessForOneHundredAndTwentyUpdatesAfterACatch) {
    StartGame();
    Settle();
    ClearObjects();
    Place(3, 2, HopperX(), HopperY());
    Update();
    ASSERT_EQ(P(plrLives), 2);
    const std::set<int> touches = {1, 60, 119, 120};
    for (int k = 1; k <= 120; ++k) {
        const bool touch = touches.count(k) > 0;
        if (touch) Place(5, 4, HopperX(), HopperY());
        Update();
        if (!touch) continue;
        SCOPED_TRACE("update " + std::to_string(k) + " after the catch");
        if (k < 120) {
            EXPECT_EQ(P(plrLives), 2);
            EXPECT_EQ(Obj(5)[objType], 4) << "the enemy stays where it is";
            ClearObjects();
        } else {
            EXPECT_EQ(P(plrLives), 1);
            EXPECT_EQ(Objects(), 0);
        }
    }
}

TEST_F(Enemies, APowerUpFreezesTheEnemiesAndEatingThreeScoresTenFortyNinety) {
    StartGame();
    Settle();
    ClearObjects();
    int fx = 0, fy = 0;
    FarTile(fx, fy);
    Place(2, kItemPower, HopperX(), HopperY());
    Update();
    EXPECT_EQ(Obj(2)[objType], 0);
    EXPECT_EQ(P(plrPower), kPowerTime);
    EXPECT_EQ(bb_uzar_UZAR_MusicPlaying, kMusicPaused);

    // One enemy far off, in mid-step: it must not move while the power lasts.
    Place(8, 1, fx, fy);
    Obj(8)[objStepX] = 0.5f;
    Obj(8)[objDir] = kDirRight;
    for (int eaten = 1; eaten <= 3; ++eaten) {
        SCOPED_TRACE("enemy " + std::to_string(eaten));
        Place(3 + eaten, eaten + 4, HopperX(), HopperY());
        const float score = P(plrScore);
        const int from = bb_uzar_UZAR_Partto;
        Update();
        EXPECT_EQ(P(plrScore), score + 10.0f * static_cast<float>(eaten * eaten));
        EXPECT_EQ(P(plrEaten), eaten);
        EXPECT_EQ(Obj(3 + eaten)[objType], 0);
        const auto thrown = ThrownSince(from);
        ASSERT_EQ(thrown.size(), 17u);
        EXPECT_EQ(thrown[0][partKind], PartScore);
        EXPECT_EQ(thrown[0][partValue], 10.0f * static_cast<float>(eaten * eaten));
        for (size_t i = 1; i < thrown.size(); ++i) {
            EXPECT_EQ(thrown[i][partKind], PartShard);
            EXPECT_TRUE(thrown[i][partColour] == 5 || thrown[i][partColour] == 6) << thrown[i][partColour];
        }
        EXPECT_EQ(P(plrLives), 3);
    }
    EXPECT_EQ(Obj(8)[objType], 1);
    EXPECT_EQ(Obj(8)[objCellX], fx);
    EXPECT_EQ(Obj(8)[objStepX], 0.5f);
    EXPECT_EQ(Objects(), 1) << "nothing spawns during a power-up";
    // When the power runs out the count starts again and the music resumes.
    Update(kPowerTime);
    EXPECT_EQ(P(plrPower), 0);
    EXPECT_EQ(P(plrEaten), 0);
    EXPECT_EQ(bb_uzar_UZAR_MusicPlaying, kMusicPlaying);
}

TEST_F(Enemies, FacingOffTheTowerTheTurnersTurnAndTheOthersWaitForANewDirection) {
    StartGame();
    Settle();
    // The hopper far off in one corner: nothing follows it.
    OpenBoard(0, 0, 12, 12, 12, 12);
    std::set<int> turns[kEnemyKinds + 1];
    for (int trial = 0; trial < 12; ++trial) {
        for (int kind = 1; kind <= kEnemyKinds; ++kind) {
            SCOPED_TRACE("kind " + std::to_string(kind));
            // In the top-left corner, facing up, off the tower.
            Place(1, kind, 0, 0);
            Obj(1)[objDir] = kDirUp;
            Obj(1)[objLastDir] = kDirUp;
            P(plrSafe) = 1000;  // no spawns, no catches
            Update();
            const float *o = Obj(1);
            const int dir = static_cast<int>(o[objDir]);
            turns[kind].insert(dir);
            EXPECT_EQ(o[objCellX], 0);
            EXPECT_EQ(o[objCellY], 0);
            EXPECT_EQ(o[objStepY], 0) << "no step off the top";
            if (kind == 1) {
                EXPECT_TRUE(dir == kDirNone || dir == kDirRight) << dir;
                EXPECT_EQ(o[objStepX] > 0, dir == kDirRight);
            } else if (kind == 2) {
                // Anticlockwise from up is left: off the tower again, so it
                // is blocked once more and turns on, down the left edge.
                EXPECT_TRUE(dir == kDirNone || dir == kDirDown) << dir;
                EXPECT_EQ(o[objStepY] > 0, false);
            } else {
                EXPECT_EQ(dir, kDirNone);
                EXPECT_EQ(o[objStepX], 0);
            }
        }
    }
    // Both outcomes of the turners' coin show up.
    EXPECT_EQ(turns[1].size(), 2u);
    EXPECT_EQ(turns[2].size(), 2u);
}

struct Quota {
    int type, level;
    int maxEnemies, kinds;
};

class Spawning : public Play, public ::testing::WithParamInterface<Quota> {};

// The hopper on a small loop of its own, the enemies on a big field they can
// never cross to it: nothing is caught, so the quotas fill up.
TEST_P(Spawning, FillsTheEnemyQuotaFirstThenItemsAndRecordZeroIsTheChaser) {
    const Quota q = GetParam();
    StartGame(q.type);
    Settle();
    OpenBoard(10, 5, 35, 25, 2, 2);
    for (int x = 2; x <= 3; ++x)
        for (int y = 2; y <= 3; ++y) Tile(x, y) = kTileUnpainted;
    P(plrLevel) = static_cast<float>(q.level);
    // Free records left over from earlier objects, caught in mid-step at
    // the tower's far corner.
    for (int k = 0; k < kObjects; ++k) {
        Obj(k)[objCellX] = 37;
        Obj(k)[objCellY] = 27;
        Obj(k)[objStepX] = 0.9f;
        Obj(k)[objStepY] = -0.9f;
    }

    std::set<int> kinds;
    int items = 0, spawns = 0, maxEnemiesSeen = 0;
    for (int u = 0; u < 5000; ++u) {
        if (u == 3000) Obj(0)[objType] = 0;  // the chaser is gone: its record is free again
        P(plrTime) = 5000;
        float before[kObjects];
        for (int k = 0; k < kObjects; ++k) before[k] = Obj(k)[objType];
        Update();
        int enemies = 0;
        for (int k = 0; k < kObjects; ++k) enemies += Obj(k)[objType] > 0 && Obj(k)[objType] < 10;
        maxEnemiesSeen = std::max(maxEnemiesSeen, enemies);
        ASSERT_LE(enemies, q.maxEnemies);
        ASSERT_LE(Objects(), q.maxEnemies + 2);
        for (int k = 0; k < kObjects; ++k) {
            if (before[k] != 0 || Obj(k)[objType] == 0) continue;
            ++spawns;
            const float *o = Obj(k);
            const int type = static_cast<int>(o[objType]);
            SCOPED_TRACE("record " + std::to_string(k) + " type " + std::to_string(type));
            EXPECT_EQ(o[objStepX], 0);
            EXPECT_EQ(o[objStepY], 0);
            EXPECT_EQ(o[objDrop], -100);
            const int x = static_cast<int>(o[objCellX]), y = static_cast<int>(o[objCellY]);
            EXPECT_TRUE(x >= 10 && x <= 35 && y >= 5 && y <= 25) << x << "," << y;
            if (type > 10) {
                ++items;
                EXPECT_GE(type, kItemPoints);
                EXPECT_LE(type, kItemPower);
                EXPECT_EQ(enemies, q.maxEnemies) << "items only once the enemy quota is full";
            } else {
                kinds.insert(type);
                if (k == 0) {
                    EXPECT_EQ(type, kChaser);
                } else {
                    EXPECT_LE(type, q.kinds);
                }
            }
        }
    }
    EXPECT_EQ(maxEnemiesSeen, q.maxEnemies);
    EXPECT_GT(items, 0);
    EXPECT_EQ(P(plrLives), 3);
    if (q.kinds == kEnemyKinds) { EXPECT_GE(kinds.size(), 4u); }
    EXPECT_GT(spawns, q.maxEnemies);
}

INSTANTIATE_TEST_SUITE_P(Quotas, Spawning,
                         ::testing::Values(Quota{1, 1, 1, 1}, Quota{1, 3, 3, 3}, Quota{2, 2, 4, 4},
                                           Quota{3, 3, 8, 7}),
                         [](const ::testing::TestParamInfo<Quota> &info) {
                             return "type" + std::to_string(info.param.type) + "_level" +
                                    std::to_string(info.param.level);
                         });

}  // namespace
}  // namespace playtest
