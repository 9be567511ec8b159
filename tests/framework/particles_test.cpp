// Particles: creation, the ring of records, motion and fading by kind, what
// each draws, and the star field's reseeding.
#include <cmath>
#include <cstdint>

#include "framework/points.h"
#include "framework/game_reset.h"
#include "framework/particles.h"
#include "tests/framework/fixture.h"

namespace {

class Particles : public plimtest::Framework {
protected:
    void SetUp() override {
        Framework::SetUp();
        bb_uzar_ResetDraw();
        bb_uzar_jscrw = 800;
        bb_uzar_jscrh = 450;
        for (int set : {70, 71, 72}) bb_uzar_UZAR_ImgD[set] = 16;
    }
    static float *Part(int index) { return bb_uzar_part.Data() + index * kParticleRecord; }
};

TEST_F(Particles, ThrowFillsTheNextRecordAndConsumesThreeDraws) {
    bb_random_Seed = 777;
    bb_uzar_ThrowParticle(10, 20, PartShard, 4, 0, 6);
    EXPECT_EQ(bb_random_Seed, plimtest::GeneratorAfter(777, 3));
    EXPECT_EQ(bb_uzar_UZAR_Partto, 1);
    float *p = Part(1);
    EXPECT_EQ(p[partKind], PartShard);
    EXPECT_EQ(p[partX], 10);
    EXPECT_EQ(p[partY], 20);
    EXPECT_NEAR(p[partVX], 0, 1e-6);  // angle 0 is straight up
    EXPECT_EQ(p[partVY], -6);
    EXPECT_EQ(p[partLife], 1);
    EXPECT_EQ(p[partColour], 4);
    EXPECT_TRUE(p[partRotation] >= 0 && p[partRotation] < 360);
    EXPECT_TRUE(p[partSpin] >= -3 && p[partSpin] < 3);
    EXPECT_TRUE(p[partValue] >= 0 && p[partValue] <= 15 && p[partValue] == std::floor(p[partValue]));

    bb_uzar_ThrowParticle(0, 100, PartBouncingShard, 1, 90, 2);  // a fourth draw for the floor
    EXPECT_EQ(bb_random_Seed, plimtest::GeneratorAfter(777, 7));
    EXPECT_NEAR(Part(2)[partVX], 2, 1e-6);
    EXPECT_NEAR(Part(2)[partVY], 0, 1e-6);
    EXPECT_TRUE(Part(2)[partValue] >= 84 && Part(2)[partValue] < 116);
}

TEST_F(Particles, TheRingNeverWritesRecord250) {
    for (int i = 0; i < 600; ++i) {
        bb_uzar_ThrowParticle(100, 100, PartSprite, 1, 0, 0);
        ASSERT_LT(bb_uzar_UZAR_Partto, 250);
        if (i % 50 == 0) bb_uzar_DoParticles();
    }
    for (int slot = 2500; slot < 2600; ++slot) EXPECT_EQ(bb_uzar_part[slot], 0) << slot;
    EXPECT_EQ(bb_uzar_UZAR_Partto, 600 % 250);
    // A record placed in 250 by hand is still updated by the pass.
    Part(250)[partKind] = PartSprite;
    Part(250)[partLife] = 1;
    Part(250)[partVX] = 1;
    bb_uzar_DoParticles();
    EXPECT_EQ(Part(250)[partX], 1);
}

TEST_F(Particles, EachKindDrawsItsImageScaleAndFade) {
    struct Case {
        int kind;
        int image;
        float scale;
        float fade;
    };
    const Case cases[] = {
        {PartSmoke, 72, 1, 0.02f}, {PartSlowSmoke, 72, 1, 0.01f}, {PartShard, 70, 0.3f, 0.02f},
        {PartBouncingShard, 70, 0.3f, 0.02f}, {PartSprite, 71, 0.3f, 0.015f}, {7, 70, 1, 0.02f},
    };
    for (const Case &c : cases) {
        bb_uzar_ResetParticles();
        bb_uzar_Sprtup = 0;
        bb_uzar_UZAR_Partto = 16;  // the next record is 17: frame 17 mod 16
        bb_uzar_ThrowParticle(400, 200, c.kind, 5, 0, 0);
        Part(17)[partValue] = 1000;  // keep a bouncing shard from bouncing
        bb_uzar_DoParticles();
        ASSERT_EQ(bb_uzar_Sprtup, 1) << c.kind;
        const float *e = Entry(0);
        EXPECT_EQ(e[entrySet], c.image) << c.kind;
        EXPECT_EQ(e[entryFrame], 1) << c.kind;
        EXPECT_FLOAT_EQ(e[styleScaleX], c.scale) << c.kind;
        EXPECT_FLOAT_EQ(e[styleScaleY], c.scale) << c.kind;
        EXPECT_EQ(e[styleAlpha], 1) << c.kind;  // life before this update's fade
        EXPECT_EQ(e[styleRotation], Part(17)[partRotation]);
        EXPECT_FLOAT_EQ(e[styleRed], 25.5f);  // colour 5: cyan
        EXPECT_FLOAT_EQ(e[styleGreen], 255);
        EXPECT_FLOAT_EQ(Part(17)[partLife], 1 - c.fade) << c.kind;
    }
    // Smoke grows as it fades: scale 5 - 4 x life.
    bb_uzar_Sprtup = 0;
    Part(17)[partKind] = PartSmoke;
    Part(17)[partLife] = 0.5f;
    bb_uzar_DoParticles();
    EXPECT_FLOAT_EQ(Entry(0)[styleScaleX], 3);
    EXPECT_FLOAT_EQ(Entry(0)[styleAlpha], 0.5f);
    // The style is left reset for whatever draws next.
    EXPECT_EQ(bb_uzar_UZAR_DrawStyle[styleScaleX], 1);
}

TEST_F(Particles, ShardsFallAndBouncingShardsBounceAtTheirFloor) {
    bb_uzar_ThrowParticle(100, 100, PartShard, 1, 90, 4);
    float *p = Part(1);
    float lastVY = p[partVY];
    for (int i = 0; i < 10; ++i) {
        float vx = p[partVX];
        bb_uzar_DoParticles();
        EXPECT_GE(p[partVY] - lastVY, 0.1f - 1e-6);  // gravity 0.1 to 0.25
        EXPECT_LE(p[partVY] - lastVY, 0.25f + 1e-6);
        EXPECT_LE(p[partVX], vx * 0.98f + 1e-6);  // slows down sideways
        EXPECT_GE(p[partVX], vx * 0.95f - 1e-6);
        lastVY = p[partVY];
    }

    bb_uzar_ThrowParticle(100, 100, PartBouncingShard, 1, 180, 3);  // straight down
    p = Part(2);
    p[partValue] = 110;
    bool bounced = false;
    for (int i = 0; i < 10 && !bounced; ++i) {
        bb_uzar_DoParticles();
        if (p[partY] > 110) {
            EXPECT_LE(p[partVY], -2.5f);
            EXPECT_GE(p[partVY], -4.0f);
            bounced = true;
        }
    }
    EXPECT_TRUE(bounced);
}

TEST_F(Particles, ScorePopUpShowsItsNumberAndFloatsUp) {
    bb_uzar_UZAR_Font = 99;
    bb_uzar_UZAR_ImgD[99] = 128;
    bb_uzar_Gimme(25, 400, 300, 1);
    bb_uzar_DoParticles();
    ASSERT_EQ(bb_uzar_Sprtup, 2);
    const float *two = Entry(0);
    EXPECT_EQ(two[entrySet], 99);
    EXPECT_EQ(two[entryFrame], '2' - 32);
    EXPECT_EQ(Entry(1)[entryFrame], '5' - 32);
    // Yellow, at scale 0.3, centred on the pop-up.
    EXPECT_FLOAT_EQ(two[styleRed], 255);
    EXPECT_FLOAT_EQ(two[styleGreen], 255);
    EXPECT_FLOAT_EQ(two[styleBlue], 25.5f);
    EXPECT_FLOAT_EQ(two[styleScaleX], 0.3f);
    // It moves before it speeds up: still at 300 in its first update. The
    // estimate, truncated to 13, puts the space at 400 - 6.5.
    EXPECT_EQ(two[entryY], 300);
    EXPECT_NEAR(two[entryX], 393.5f + 24 * 0.3f, 1e-4);

    // Rising faster each update up to 0.35; gone once its life has run out.
    float *p = Part(1);
    for (int i = 2; i <= 50; ++i) {
        bb_uzar_Sprtup = 0;
        bb_uzar_DoParticles();
        EXPECT_NEAR(p[partVY], std::fmax(-0.02f * i, -0.35f), 1e-5) << i;
    }
    EXPECT_EQ(p[partKind], PartScore);
    EXPECT_LT(p[partLife], 1e-6);  // fifty fades of 0.02, short of 0 by rounding
    bb_uzar_DoParticles();
    EXPECT_EQ(p[partKind], 0);
    EXPECT_EQ(p[partLife], 0);

    // Without a font a pop-up draws nothing but still moves.
    bb_uzar_UZAR_Font = 0;
    bb_uzar_Sprtup = 0;
    bb_uzar_Gimme(5, 400, 300, 1);
    bb_uzar_DoParticles();
    bb_uzar_DoParticles();
    EXPECT_EQ(bb_uzar_Sprtup, 0);
    EXPECT_NEAR(Part(2)[partY], 300 - 0.02f, 1e-4);
}

TEST_F(Particles, LeavingTheWidenedScreenEndsAParticle) {
    struct Case {
        float x, y;
        bool kept;
    };
    const Case cases[] = {{-128, 0, true}, {-128.5f, 0, false}, {0, -129, false}, {928, 578, true},
                          {928.5f, 0, false}, {0, 579, false}};
    for (const Case &c : cases) {
        bb_uzar_ResetParticles();
        bb_uzar_ThrowParticle(c.x, c.y, PartSprite, 1, 0, 0);
        bb_uzar_DoParticles();
        EXPECT_EQ(Part(bb_uzar_UZAR_Partto)[partKind] != 0, c.kept) << c.x << "," << c.y;
    }
    // The camera offset moves the screen, not the particle.
    bb_uzar_scrx = 1000;
    bb_uzar_ThrowParticle(900, 0, PartSprite, 1, 0, 0);
    bb_uzar_DoParticles();
    EXPECT_NE(Part(bb_uzar_UZAR_Partto)[partKind], 0);
}

TEST_F(Particles, ResetStarsReseedsFromTheClock) {
    game_.now = 4242;
    bb_uzar_ResetStars();
    EXPECT_EQ(bb_uzar_UZAR_Seed, 4242);
    // Six draws for each of 251 records after the 21 seeding steps.
    EXPECT_EQ(bb_random_Seed, plimtest::GeneratorAfter(4242, 21 + 6 * 251));
    std::vector<float> first(bb_uzar_astar.begin(), bb_uzar_astar.begin() + 2510);
    for (int i = 0; i < 251; ++i) {
        const float *s = bb_uzar_astar.Data() + 10 * i;
        EXPECT_TRUE(s[starFrame] >= 0 && s[starFrame] <= 15);
        EXPECT_TRUE(s[starX] >= -128 && s[starX] < 928);
        EXPECT_TRUE(s[starY] >= -128 && s[starY] < 578);
        EXPECT_TRUE(s[starSize] >= 0.25f && s[starSize] < 0.9f);
        EXPECT_TRUE(s[starSpin] >= -2 && s[starSpin] < 2);
        EXPECT_EQ(s[4], 0);
    }
    EXPECT_EQ(bb_uzar_astar[2510], 0);  // records beyond 250 untouched

    bb_uzar_ResetStars();
    EXPECT_EQ(std::vector<float>(bb_uzar_astar.begin(), bb_uzar_astar.begin() + 2510), first);
    game_.now = 4243;
    bb_uzar_ResetStars();
    EXPECT_NE(std::vector<float>(bb_uzar_astar.begin(), bb_uzar_astar.begin() + 2510), first);
}

TEST_F(Particles, FlushGameClearsWhatItIsAskedToAndAlwaysTheParticles) {
    bb_uzar_grid[7] = bb_uzar_plr[7] = bb_uzar_obj[7] = 1;
    bb_uzar_ThrowParticle(1, 1, PartShard, 1, 0, 0);
    bb_uzar_EndGame(kEndTimeUp);
    game_.now = 999;
    bb_uzar_FlushGame(0, 1, 0);
    EXPECT_EQ(bb_uzar_grid[7], 1);
    EXPECT_EQ(bb_uzar_plr[7], 0);
    EXPECT_EQ(bb_uzar_obj[7], 1);
    EXPECT_EQ(Part(1)[partKind], 0);
    EXPECT_EQ(bb_uzar_UZAR_EndofGame, 0);
    EXPECT_EQ(bb_uzar_UZAR_EndReason, 0);
    EXPECT_EQ(bb_uzar_UZAR_Seed, 999);
    bb_uzar_FlushGame(1, 0, 1);
    EXPECT_EQ(bb_uzar_grid[7], 0);
    EXPECT_EQ(bb_uzar_obj[7], 0);
}

}  // namespace
