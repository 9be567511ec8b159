// The HUD over play: the score header (lives, the easing score and the next
// targets to beat) and the on-screen pause button, with the pause control
// that opens the pause menu.
#include "framework/hud.h"

#include <cmath>

#include "framework/assets.h"
#include "framework/controls.h"
#include "framework/draw.h"
#include "framework/numeric.h"
#include "framework/pause.h"
#include "framework/scores.h"
#include "framework/state.h"
#include "framework/text.h"

namespace {

constexpr int kSetIcons = 90;
constexpr int kIconPause = 0;
constexpr int kIconLife = 8;

// Locks: the pause control, the on-screen button.
constexpr int kPauseLock = ctlPause;
constexpr int kPauseButtonLock = 0;

// A touch this close to the top left corner presses the pause button.
constexpr float kCornerReach = 48;

// The place to beat, numbered 1..5: the lowest of places 5..2 holding a
// score not below cur, else place 1.
int TargetPlace(const Array<int> &table, int first, int cur) {
    for (int place = kTablePlaces; place >= 2; --place) {
        const int score = table[first + place - 1];
        if (score != 0 && score >= cur) return place;
    }
    return 1;
}

const char *const kPlaceLabels[kTablePlaces] = {"1st", "2nd", "3rd", "4th", "5th"};

}  // namespace

int bb_uzar_InGame() {
    if (bb_uzar_PlayKey(ctlPause) == 0) {
        bb_uzar_kdis[kPauseLock] = 0;
    } else if (bb_uzar_kdis[kPauseLock] == 0) {
        bb_uzar_UZAR_Paused = 1 - bb_uzar_UZAR_Paused;
        bb_uzar_kdis[kPauseLock] = 1;
        if (bb_uzar_UZAR_Paused == 1) bb_uzar_PauseTune();  // only when it plays
        else bb_uzar_ResumeTune();
        bb_uzar_LockKeys();
    }

    if (bb_uzar_UZAR_EndofGame > 0) {
        bb_uzar_UZAR_Paused = 0;
    } else if (bb_uzar_UZAR_Paused == 1) {
        // The toy and the menu's sounds draw from the generator; they give it
        // back, so a pause never changes what the game draws next.
        const int kept = bb_random_Seed;
        bb_uzar_Pause_Menu();
        bb_random_Seed = kept;
        if (bb_uzar_UZAR_Paused == 1) return 0;
    }

    // The HUD while playing: the pause menu starts afresh next time.
    uzar::ResetPauseMenu();
    bb_uzar_ResetDraw();
    bb_uzar_SetSize(0.4f, kSameScale);
    bb_uzar_Alpha(bb_uzar_KeyPadMouse == kMethodPointer ? 0.5f : 0.1f);
    if (bb_uzar_UZAR_ScreenshotMode == 0) bb_uzar_DrawImg(kSetIcons, 24, 24, kIconPause);

    if (bb_uzar_MouseIn_Radius(0, 0, kCornerReach) && bb_uzar_mdis[kPauseButtonLock] == 0) {
        bb_uzar_UZAR_Paused = 1;
        bb_uzar_mdis[kPauseButtonLock] = 1;
        bb_uzar_LockKeys();
        bb_uzar_PauseTune();  // only when it plays
    }
    return 0;
}

int bb_uzar_ShowScores(int showLives, int /*p1*/, int p2, int p3, int p4, int p5) {
    bb_uzar_ResetDraw();
    if (bb_uzar_UZAR_ScreenshotMode != 0) return 0;
    const int panels = 1 + (p2 > 0) + (p3 > 0) + (p4 > 0) + (p5 > 0);
    const int width = bb_uzar_jscrw / panels;
    int shown = 0;
    float x = 0;
    for (int k = 0; k < panels; ++k) {
        x = static_cast<float>(width / 2 + k * width);
        const int base = k * kPlayerRecord;
        if (showLives == 1) {
            bb_uzar_SetSize(0.15f, kSameScale);
            bb_uzar_SetCol(255, 255, 255, 0.75f);
            const int lives = uzar::Trunc(bb_uzar_plr[base + plrLives]);
            if (lives > 0) bb_uzar_DrawImg(kSetIcons, x - 16, 36, kIconLife);
            if (lives > 1) bb_uzar_DrawImg(kSetIcons, x, 36, kIconLife);
            if (lives > 2) bb_uzar_DrawImg(kSetIcons, x + 16, 36, kIconLife);
        }
        // The shown score eases toward the real one and snaps to it when
        // less than a point away.
        float &display = bb_uzar_plr[base + plrShownScore];
        const float real = bb_uzar_plr[base + plrScore];
        const float eased = display - (display - real) / 6;
        display = std::fabs(eased - real) >= 1 ? eased : real;
        bb_uzar_SetSize(panels > 2 ? 0.5f : 0.75f, kSameScale);
        bb_uzar_SetCol(100, 255, 100, 0.75f);
        shown = uzar::Trunc(display);
        bb_uzar_Text(x, 16, String(shown), 1, 1);
    }
    if (panels != 1) return 0;

    const int first = uzar::TableOf(bb_uzar_UZAR_GameType);
    if (first < 0) return 0;
    const int cur = shown;
    if (bb_uzar_UZAR_OnScore[first] > 0) {
        const int place = TargetPlace(bb_uzar_UZAR_OnScore, first, cur);
        const int score = bb_uzar_UZAR_OnScore[first + place - 1];
        bb_uzar_SetSize(0.35f, kSameScale);
        if (place == 1 && cur > score)
            bb_uzar_SetCol(100, 180, 255, 0.75f);
        else
            bb_uzar_SetCol(255, 255, 100, 0.75f);
        bb_uzar_Text(x - 128, 24, String(score), 1, 1);
        bb_uzar_SetCol(255, 180, 100, 0.75f);
        bb_uzar_Text(x - 128, 8, bb_uzar_UZAR_OnName[first + place - 1], 1, 1);
    }
    const int place = TargetPlace(bb_uzar_UZAR_Score, first + tableBest, cur);
    const int score = bb_uzar_UZAR_Score[first + tableBest + place - 1];
    bb_uzar_SetSize(0.35f, kSameScale);
    if (place == 1 && (cur > score || score == 0))
        bb_uzar_SetCol(100, 180, 255, 0.75f);
    else
        bb_uzar_SetCol(255, 255, 100, 0.75f);
    bb_uzar_Text(x + 128, 24, String(score), 1, 1);
    bb_uzar_SetCol(255, 180, 100, 0.75f);
    bb_uzar_Text(x + 128, 8, kPlaceLabels[place - 1], 1, 1);
    return 0;
}
