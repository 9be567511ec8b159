/*
 * Runs the pause screen once per update: a paddle-and-ball toy on a ring 256 in from the right
 * edge, a rally counter, and a sliding column of quit, resume and options buttons. The toy's state
 * lives in bb_uzar_paused and the menu's in slots 40..43 of bb_uzar_UZAR_MenuPos. Both persist
 * between updates, so the toy helpers must run in bb_uzar_Pause_Menu's order: paddle, serve, hits,
 * ball move, trail. Activate turns a chosen button into unpausing, ending the game or opening the
 * options overlay. uzar::ResetPauseMenu prepares the menu for its next opening.
 */
#include "framework/pause.h"

#include <algorithm>
#include <cmath>

#include "engine/app/app.h"
#include "framework/assets.h"
#include "framework/controls.h"
#include "framework/draw.h"
#include "framework/menus.h"
#include "framework/numeric.h"
#include "framework/random.h"
#include "framework/state.h"
#include "framework/text.h"

namespace {

using uzar::CosDeg;
using uzar::SinDeg;

constexpr int kSetIcons = 90;
constexpr int kSetCircle = 91;
constexpr int kIconQuit = 1;
constexpr int kIconResume = 3;
constexpr int kIconHighlight = 6;
constexpr int kIconOptionsBack = 12;
constexpr int kIconOptions = 13;
constexpr int kIconOptionsFront = 14;

// The pause menu's keys' lock.
constexpr int kPauseMenuLock = 1;

// The pause menu's slots of bb_uzar_UZAR_MenuPos.
constexpr int pauseSelection = 40;
constexpr int pauseColumnX = 41;
constexpr int pauseIdle = 42;
constexpr int pauseSpin = 43;
enum PauseButton { kQuit = 0, kResume = 1, kOptions = 2 };
constexpr int kColumnHidden = -64;
constexpr int kColumnShown = 64;
// Idle counts updates since the last key move or touch and stops at 600. The column slides in
// while idle is under 30 and slides out from 581.
constexpr int kIdleMax = 600;
constexpr int kSlideInUntil = 30;
constexpr int kSlideOutFrom = 581;
constexpr int kButtonGap = 128;
constexpr float kButtonScale = 0.75f;

// The toy's slots of bb_uzar_paused.
constexpr int toyPaddle = 0;
constexpr int toyBallX = 1;
constexpr int toyBallY = 2;
constexpr int toyBallVX = 3;
constexpr int toyBallVY = 4;
constexpr int toySpeed = 5;
constexpr int toyCooldown = 6;
constexpr int toySpin = 7;
constexpr int toyRally = 8;
constexpr int toyBest = 9;
// Hit n (1..kTrailHits) keeps its ring angle, drift and hue at 5n + 10..12.
constexpr int kTrailHits = 899;
constexpr float kRing = 196;
constexpr int kCooldown = 20;

float &Toy(int slot) { return bb_uzar_paused[slot]; }

bool Pressed(int control) { return bb_uzar_PlayKey(control) != 0; }

// The backdrop: three slowly turning rings behind the toy.
void DrawBackdrop(float qx, float qy, int t) {
    bb_uzar_ResetDraw();
    bb_uzar_Alpha(0.2f);
    bb_uzar_SetRot(static_cast<float>(t) / 48.0f);
    bb_uzar_DrawImg(kSetCircle, qx, qy, 1);
    bb_uzar_SetSize(1.5f, kSameScale);
    bb_uzar_SetRot(-static_cast<float>(t) / 51.0f);
    bb_uzar_DrawImg(kSetCircle, qx, qy, 2);
    bb_uzar_SetSize(2, kSameScale);
    bb_uzar_SetRot(static_cast<float>(t) / 62.0f);
    bb_uzar_DrawImg(kSetCircle, qx, qy, 1);
}

// The paddle turns with the pointer pad or the first player's stick.
void MovePaddle() {
    float s;
    // While any pointer is down, the pad's x drives the paddle. Otherwise the stick of block 1
    // drives it when controls are mixed, else the stick of block 0.
    if (bb_uzar_mdAll != 0) {
        s = bb_uzar_mPadx;
    } else {
        const int block = bb_uzar_UZAR_MixControls == 1 ? 1 : 0;
        s = bb_uzar_UZAR_Control[block * kControlBlock + ctlStickX];
    }
    float &spin = Toy(toySpin);
    spin += s * 0.25f;
    // Spin gains a quarter of the input and loses 0.02 toward zero each update, within ±4. A full
    // push of 1 nets 0.23 per update and reaches 4 after about 18 updates.
    if (spin > 0) spin = spin > 0.02f ? spin - 0.02f : 0.0f;
    else if (spin < 0) spin = spin < -0.02f ? spin + 0.02f : 0.0f;
    spin = uzar::Clamp(spin, -4.0f, 4.0f);
    Toy(toyPaddle) = std::fmod(Toy(toyPaddle) + 4 * s, 360.0f);
}

void ServeIfLost(float qx, float qy) {
    const float x = Toy(toyBallX), y = Toy(toyBallY);
    const float w = static_cast<float>(bb_uzar_jscrw), h = static_cast<float>(bb_uzar_jscrh);
    const bool outside = x < -32 || x > w + 32 || y < -32 || y > h + 32;
    // A ball at exactly (0, 0) is the state ResetPauseMenu leaves, so the first update after
    // opening also serves.
    if (!outside && !(x == 0 && y == 0)) return;
    Toy(toySpeed) = 3;
    Toy(toyBallX) = qx;
    Toy(toyBallY) = qy;
    // The serve leaves the centre in any direction at 1 to 2.5, and toySpeed restarts at 3 for the
    // first return.
    const float a = bb_random_Rnd() * 360.0f;
    const float v = bb_random_Rnd() * 1.5f + 1.0f;
    Toy(toyBallVX) = v * static_cast<float>(SinDeg(a));
    Toy(toyBallVY) = -v * static_cast<float>(CosDeg(a));
    if (Toy(toyRally) > Toy(toyBest)) Toy(toyBest) = Toy(toyRally);
    Toy(toyRally) = 0;
}

// The paddle's dots on the ring; a dot touching the ball sends it back.
void PaddleAndHits(float qx, float qy) {
    // The paddle is 33 dots, one per degree from 16 before to 16 after its angle.
    for (int i = -16; i <= 16; ++i) {
        const double angle = i + Toy(toyPaddle);
        const float px = qx + kRing * static_cast<float>(SinDeg(angle));
        const float py = qy - kRing * static_cast<float>(CosDeg(angle));
        bb_uzar_Rect(px - 4, py - 4, 9, 9, 0, 0);
        if (std::fabs(Toy(toyBallX) - px) > 10 || std::fabs(Toy(toyBallY) - py) > 10) continue;
        if (Toy(toyCooldown) < 1) {
            // The return speed is toySpeed - 1.5 up to toySpeed: 1.5 to 3 on the first hit after a
            // serve, rising by 0.1 per hit.
            const float v = (Toy(toySpeed) - 1.5f) + bb_random_Rnd() * 1.5f;
            bb_uzar_PlaySFX(kSfxMove);
            // Whatever its incoming direction, the ball goes back along the paddle's radius toward
            // the centre.
            const double back = Toy(toyPaddle) + 180;
            Toy(toyBallVX) = v * static_cast<float>(SinDeg(back));
            Toy(toyBallVY) = -v * static_cast<float>(CosDeg(back));
            Toy(toySpeed) += 0.1f;
            Toy(toyRally) += 1;
            if (Toy(toyRally) < kTrailHits + 1) {
                const int n = uzar::Trunc(Toy(toyRally));
                // atan2 of (dx, -dy) gives the ball's angle from the centre in the SinDeg/CosDeg
                // convention: 0 up, 90 right.
                const double seen = std::atan2(Toy(toyBallX) - qx, qy - Toy(toyBallY)) * 180.0 / 3.14159265358979323846;
                Toy(5 * n + 10) = static_cast<float>(seen);
                Toy(5 * n + 11) = bb_random_Rnd() + 0.5f;
                Toy(5 * n + 12) = static_cast<float>(20 * n);
            }
        }
        // Every touching dot resets the cooldown, so the first dot to strike blocks the rest this
        // update. The ball cannot strike again until it has been clear of all dots for about 20
        // updates.
        Toy(toyCooldown) = kCooldown;
    }
}

void MoveBall() {
    Toy(toyBallX) += Toy(toyBallVX);
    Toy(toyBallY) += Toy(toyBallVY);
    float &cooldown = Toy(toyCooldown);
    // Counts 20 down to 0, then stays at -1; anything above 20 also drops to -1. Both 0 and -1
    // allow a hit.
    cooldown = (cooldown < 1 || cooldown > kCooldown) ? -1.0f : cooldown - 1;
    bb_uzar_Rect(Toy(toyBallX) - 6, Toy(toyBallY) - 6, 13, 13, 0, 0);
}

// Chords from hit to hit in changing hues: a star that twists with the
// paddle.
void DrawTrail(float qx, float qy, int t) {
    const int hits = uzar::Trunc(Toy(toyRally));
    float lastX = qx, lastY = qy;
    // Chords run from the centre to hit 1, then from hit to hit. Entries left over from earlier,
    // longer rallies sit past the rally count and are not drawn.
    for (int n = 1; n <= hits && n <= kTrailHits; ++n) {
        bb_uzar_InkRot(static_cast<float>(t / 24) + Toy(5 * n + 12), 1, 1);
        const double angle = Toy(5 * n + 10);
        const float px = qx + kRing * static_cast<float>(SinDeg(angle));
        const float py = qy - kRing * static_cast<float>(CosDeg(angle));
        bb_uzar_Line(lastX, lastY, px, py);
        lastX = px;
        lastY = py;
        // Each point moves after it is drawn, so the star twists with the paddle's spin: at spin 4
        // and drift 1 a point turns 0.2 per update.
        Toy(5 * n + 10) += Toy(5 * n + 11) * Toy(toySpin) * 0.05f;
    }
}

// Draws the three buttons; returns the one a pointer is on, or -1.
int DrawButtons() {
    const float h2 = static_cast<float>(bb_uzar_jscrh / 2);
    const float x = static_cast<float>(bb_uzar_UZAR_MenuPos[pauseColumnX]);
    int &spin = bb_uzar_UZAR_MenuPos[pauseSpin];
    const int selection = bb_uzar_UZAR_MenuPos[pauseSelection];
    if (selection == kOptions) spin = (spin + 1) % 360;

    bb_uzar_ResetDraw();
    bb_uzar_SetSize(1.025f, kSameScale);
    bb_uzar_Alpha(0.5f);
    // Selections 0, 1 and 2 put the highlight 128 above mid-height, at mid-height, and 128 below:
    // quit, resume, options.
    bb_uzar_DrawImg(kSetIcons, x, h2 + static_cast<float>((selection - 1) * kButtonGap), kIconHighlight);

    bb_uzar_ResetDraw();
    bb_uzar_SetSize(kButtonScale, kSameScale);
    int touched = -1;
    if (bb_uzar_Button(kSetIcons, x, h2 - kButtonGap, kIconQuit)) touched = kQuit;
    // When pointers are on more than one button, the higher button wins.
    if (bb_uzar_Button(kSetIcons, x, h2, kIconResume) && touched < 0) touched = kResume;
    const float y = h2 + kButtonGap;
    bb_uzar_SetRot(static_cast<float>(spin));
    const bool options = bb_uzar_Button(kSetIcons, x, y, kIconOptions) != 0;
    bb_uzar_SetRot(static_cast<float>(-2 * spin));
    bb_uzar_DrawImg(kSetIcons, x, y, kIconOptionsBack);
    bb_uzar_SetRot(static_cast<float>(4 * spin));
    bb_uzar_DrawImg(kSetIcons, x, y, kIconOptionsFront);
    if (options && touched < 0) touched = kOptions;
    return touched;
}

// The selected button by key; returns it when a button key acts, else -1.
int ReadKeys() {
    int &selection = bb_uzar_UZAR_MenuPos[pauseSelection];
    int chosen = -1;
    // The lock lets a press act only once. Any move or choice sets it, and it clears only when all
    // four controls are released.
    if (bb_uzar_kdis[kPauseMenuLock] == 0) {
        if (Pressed(ctlUp) && selection > 0) {
            selection -= 1;
            bb_uzar_PlaySFX(kSfxMove);
            // A key move resets idle, so a hidden column slides back in.
            bb_uzar_UZAR_MenuPos[pauseIdle] = 0;
            bb_uzar_kdis[kPauseMenuLock] = 1;
        } else if (Pressed(ctlDown) && selection < kOptions) {
            selection += 1;
            bb_uzar_PlaySFX(kSfxMove);
            bb_uzar_UZAR_MenuPos[pauseIdle] = 0;
            bb_uzar_kdis[kPauseMenuLock] = 1;
        } else if (Pressed(ctlButton1) || Pressed(ctlButton2)) {
            chosen = selection;
            bb_uzar_kdis[kPauseMenuLock] = 1;
        }
    }
    if (!Pressed(ctlUp) && !Pressed(ctlDown) && !Pressed(ctlButton1) && !Pressed(ctlButton2))
        bb_uzar_kdis[kPauseMenuLock] = 0;
    return chosen;
}

void Activate(int button) {
    bb_uzar_LockKeys();
    switch (button) {
        case kQuit:
            // Quitting also unpauses; a game that is already ending keeps its own end reason.
            bb_uzar_UZAR_Paused = 0;
            bb_uzar_PlaySFX(kSfxChoose);
            if (bb_uzar_UZAR_EndofGame == 0) {
                bb_uzar_UZAR_EndofGame = 1;
                bb_uzar_UZAR_EndReason = kEndQuit;
            }
            break;
        case kResume:
            bb_uzar_UZAR_Paused = 0;
            bb_uzar_PlaySFX(kSfxChoose);
            bb_uzar_ResumeTune();
            break;
        case kOptions:
            bb_uzar_PlaySFX(kSfxChoose);
            // The game stays paused while the options overlay takes over.
            bb_uzar_UZAR_OptCred = kOverlayOptions;
            break;
        default: break;
    }
}

// The column slides in when the menu opens or the screen is touched, and out
// after about ten idle seconds.
void SlideColumn() {
    int &x = bb_uzar_UZAR_MenuPos[pauseColumnX];
    int &idle = bb_uzar_UZAR_MenuPos[pauseIdle];
    if (bb_uzar_mdAll != 0) {
        idle = 0;
        x += 8;
    } else if (idle < kSlideInUntil) {
        x += 8;
    }
    // Idle stops at 600, which is past 581, so once the column starts sliding out it keeps going
    // at 4 per update until hidden, 32 updates later.
    if (idle >= kSlideOutFrom) x -= 4;
    x = uzar::Clamp(x, kColumnHidden, kColumnShown);
    if (idle < kIdleMax) idle += 1;
}

}  // namespace

int bb_uzar_Pause_Menu() {
    const int t = bb_app_Millisecs();
    const float w = static_cast<float>(bb_uzar_jscrw);
    const float qx = w - 256, qy = static_cast<float>(bb_uzar_jscrh / 2);

    DrawBackdrop(qx, qy, t);

    bb_uzar_ResetDraw();
    bb_uzar_Text(w - 256 + 64 * static_cast<float>(SinDeg(t / 40)), qy - 32 * static_cast<float>(CosDeg(t / 30)),
                 "Paused", 1, 1, static_cast<float>(t) * 0.25f, 16);

    MovePaddle();
    bb_uzar_SetCol(100, 255, 100, bb_uzar_UZAR_DrawStyle[styleAlpha]);
    ServeIfLost(qx, qy);
    PaddleAndHits(qx, qy);
    MoveBall();
    DrawTrail(qx, qy, t);

    bb_uzar_ResetDraw();
    bb_uzar_SetSize(0.5f, kSameScale);
    // Bottom right shows the current rally, a colon and the best, e.g. 7:12.
    bb_uzar_Text(static_cast<float>(bb_uzar_jscrw - 8), static_cast<float>(bb_uzar_jscrh - 8),
                 String(uzar::Trunc(Toy(toyRally))) + ":" + String(uzar::Trunc(Toy(toyBest))), 2, 2);

    const int touched = DrawButtons();
    const int keyed = ReadKeys();
    // A key choice wins over a pointer choice made in the same update.
    const int chosen = keyed >= 0 ? keyed : touched;
    if (chosen >= 0) Activate(chosen);

    SlideColumn();
    return 0;
}

void uzar::ResetPauseMenu() {
    // With idle at 0, the column slides from hidden to shown over the next 16 updates. The zeroed
    // ball position makes the next update serve.
    bb_uzar_UZAR_MenuPos[pauseColumnX] = kColumnHidden;
    bb_uzar_UZAR_MenuPos[pauseIdle] = 0;
    for (int slot : {toyPaddle, toyBallX, toyBallY, toyRally, toyBest}) Toy(slot) = 0;
}
