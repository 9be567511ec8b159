/*
 * Keeps a ring of particle records in bb_uzar_part and a star field in bb_uzar_astar, each record
 * a run of kParticleRecord floats addressed by the slot constants. bb_uzar_ThrowParticle writes
 * the next record of the ring, and bb_uzar_DoParticles, called once per update, moves, restyles,
 * draws and ages every live record. A record is live while its kind is above zero, so clearing the
 * kind frees it. bb_uzar_ResetStars lays out the stars from a clock seed, and
 * bb_uzar_ResetParticles wipes the particle store.
 */
#include "framework/particles.h"

#include <cmath>

#include "engine/app/app.h"
#include "framework/draw.h"
#include "framework/numeric.h"
#include "framework/random.h"
#include "framework/state.h"
#include "framework/text.h"

namespace {

constexpr int kShardImage = 70;
constexpr int kSpriteImage = 71;
constexpr int kSmokeImage = 72;

// The index counts records, not floats: record 3 starts at float 3 * kParticleRecord.
float *Record(Array<float> &records, int index) { return records.Data() + index * kParticleRecord; }

// Rising smoke sways sideways with the clock, each record in its own phase.
void Smoke(float *p, int index, float lift, float liftBase) {
    p[partVY] -= bb_random_Rnd() * lift + liftBase;
    p[partVX] *= bb_random_Rnd() * 0.03f + 0.95f;
    const int t = bb_app_Millisecs();
    // The clock is divided in whole milliseconds, so the sway steps every 24 ms; neighbouring
    // records are 35 degrees apart, and x moves by at most 0.3 per update.
    p[partX] += static_cast<float>(0.3 * uzar::SinDeg(t / 24 + 35 * index));
}

}  // namespace

int bb_uzar_ThrowParticle(float x, float y, int kind, int colour, float angle, float speed) {
    // Advancing before writing wraps 249 back to 0, so the record thrown longest ago is
    // overwritten even if it is still live.
    bb_uzar_UZAR_Partto = (bb_uzar_UZAR_Partto + 1) % kParticleRing;
    float *p = Record(bb_uzar_part, bb_uzar_UZAR_Partto);
    p[partKind] = static_cast<float>(kind);
    p[partX] = x;
    p[partY] = y;
    // Angle 90 at speed 2 gives vx 2 and vy about 0; angle 0 gives vy -2, upward on screen.
    p[partVX] = static_cast<float>(uzar::SinDeg(angle) * speed);
    p[partVY] = static_cast<float>(-uzar::CosDeg(angle) * speed);
    p[partRotation] = bb_random_Rnd() * 360.0f;
    p[partSpin] = bb_random_Rnd() * 6.0f - 3.0f;
    p[partValue] = std::floor(bb_random_Rnd() * 15.99f);
    p[partLife] = 1;
    // For a bouncing shard the spare value becomes its floor, anywhere from 16 above to 16 below
    // the throw point.
    if (kind == PartBouncingShard) p[partValue] = y + bb_random_Rnd() * 32.0f - 16.0f;
    p[partColour] = static_cast<float>(colour);
    return 0;
}

int bb_uzar_DoParticles() {
    bb_uzar_ResetDraw();
    for (int c = 0; c < kParticleRecords; ++c) {
        float *p = Record(bb_uzar_part, c);
        if (p[partKind] <= 0) continue;
        p[partX] += p[partVX];
        p[partY] += p[partVY];
        p[partRotation] = std::fmod(p[partRotation] + p[partSpin], 360.0f);

        int image = kShardImage;
        float scale = 1;
        float fade = 0.02f;
        const int kind = uzar::Trunc(p[partKind]);
        switch (kind) {
            case PartSmoke:
                Smoke(p, c, 0.075f, 0.025f);
                image = kSmokeImage;
                // Smoke grows as it fades: scale 1 at life 1, and 5 at life 0.
                scale = 5 - 4 * p[partLife];
                break;
            case PartSlowSmoke:
                Smoke(p, c, 0.0375f, 0.0125f);
                image = kSmokeImage;
                scale = 5 - 4 * p[partLife];
                // Half the fade rate makes a slow puff last 100 updates instead of 50.
                fade = 0.01f;
                break;
            case PartShard:
                p[partVY] += bb_random_Rnd() * 0.15f + 0.1f;
                p[partVX] *= bb_random_Rnd() * 0.03f + 0.95f;
                scale = 0.3f;
                break;
            case PartBouncingShard:
                p[partVY] += bb_random_Rnd() * 0.15f + 0.15f;
                // Below its floor the shard is kicked upward at 2.5 to 4 on every update that it
                // stays there.
                if (p[partY] > p[partValue]) p[partVY] = -(bb_random_Rnd() * 1.5f + 2.5f);
                p[partVX] *= bb_random_Rnd() * 0.014f + 0.985f;
                scale = 0.3f;
                break;
            case PartSprite:
                image = kSpriteImage;
                scale = 0.3f;
                fade = 0.015f;
                break;
            case PartScore:
                p[partVY] = std::fmax(p[partVY] - 0.02f, -0.35f);
                scale = 0.3f;
                break;
            default:
                break;
        }

        bb_uzar_Ink(uzar::Trunc(p[partColour]), 1);
        bb_uzar_SetSize(scale, scale);
        bb_uzar_SetRot(p[partRotation]);
        bb_uzar_Alpha(p[partLife]);
        const float x = p[partX] - bb_uzar_scrx;
        const float y = p[partY] - bb_uzar_scry;
        if (kind == PartScore) {
            // Without a loaded font a pop-up still moves and fades but draws nothing.
            if (bb_uzar_UZAR_Font != 0) bb_uzar_Text(x, y, String(uzar::Trunc(p[partValue])), 1, 1);
        } else {
            bb_uzar_DrawImg(image, x, y, c % 16);
        }

        p[partLife] -= fade;
        if (p[partLife] <= 0) {
            p[partLife] = 0;
            p[partKind] = 0;
        }
        // A record more than 128 beyond any screen edge is still drawn this pass, then freed.
        if (x < -128 || y < -128 || x > bb_uzar_jscrw + 128 || y > bb_uzar_jscrh + 128) p[partKind] = 0;
    }
    bb_uzar_ResetDraw();
    return 0;
}

int bb_uzar_ResetStars() {
    bb_uzar_SeedRnd(kClockSeed);
    const float w = static_cast<float>(bb_uzar_jscrw + 256);
    const float h = static_cast<float>(bb_uzar_jscrh + 256);
    for (int i = 0; i < kStarRecords; ++i) {
        float *star = Record(bb_uzar_astar, i);
        star[starFrame] = std::floor(bb_random_Rnd() * 15.99f);
        star[starX] = bb_random_Rnd() * w - 128;
        star[starY] = bb_random_Rnd() * h - 128;
        star[starSize] = bb_random_Rnd() * 0.65f + 0.25f;
        star[starAngle] = bb_random_Rnd() * 360.0f;
        star[starSpin] = bb_random_Rnd() * 4.0f - 2.0f;
    }
    return 0;
}

int bb_uzar_ResetParticles() {
    // Only the first kParticlesCleared floats are zeroed, and never past the array's end.
    for (int i = 0; i < kParticlesCleared && i < bb_uzar_part.Length(); ++i) bb_uzar_part[i] = 0;
    return 0;
}
