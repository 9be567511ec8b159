// A ring of short-lived particles (shards, smoke, score pop-ups) that move,
// fade and draw themselves once per update, and the star field whose reset
// reseeds the shared generator from the clock.
#pragma once

// Particle record slots (bb_uzar_part, kParticleRecord floats each).
constexpr int partKind = 0;
constexpr int partX = 1;
constexpr int partY = 2;
constexpr int partVX = 3;
constexpr int partVY = 4;
constexpr int partRotation = 5;
constexpr int partSpin = 6;
constexpr int partLife = 7;
constexpr int partValue = 8;  // bounce floor, pop-up number, or a spare random value
constexpr int partColour = 9;

constexpr int PartSmoke = 1;
constexpr int PartShard = 2;
constexpr int PartBouncingShard = 3;
constexpr int PartSprite = 4;
constexpr int PartScore = 10;
constexpr int PartSlowSmoke = 11;

// New particles take records 0..249 in turn; the pass visits 0..250.
constexpr int kParticleRing = 250;
constexpr int kParticleRecords = 251;
constexpr int kStarRecords = 251;

// Star record slots (bb_uzar_astar).
constexpr int starFrame = 0;
constexpr int starX = 1;
constexpr int starY = 2;
constexpr int starSize = 3;
constexpr int starAngle = 5;
constexpr int starSpin = 6;

// Angle in degrees, 0 straight up and 90 to the right.
int bb_uzar_ThrowParticle(float x, float y, int kind, int colour, float angle, float speed);
int bb_uzar_DoParticles();
int bb_uzar_ResetStars();
int bb_uzar_ResetParticles();
