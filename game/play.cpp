// One update of play: the tower rising and drawn, the hopper dropping in,
// hopping and painting, the hop-distance field the enemies follow, the level
// clock and its dial, the objects on the tower, and the level-complete
// sequence that pays out the time left.
#include <algorithm>
#include <cmath>

#include "framework/numeric.h"
#include "framework/uzar.h"
#include "game/enemies.h"
#include "game/my_game.h"
#include "game/tower.h"

using tower::Cell;
using tower::Plr;

namespace {

constexpr int kLevelCompleteTime = 300;
constexpr int kPayOutStart = 100;
constexpr float kHopStep = 0.125f;  // eight updates to a hop
constexpr float kDropSpeed = 8;
constexpr float kHopperLift = 64;

struct Colour {
    int r, g, b;
};
// Clear colour of each tower theme.
constexpr Colour kThemeColour[] = {{40, 120, 180}, {0, 0, 0}, {0, 80, 0}, {120, 0, 0}};

void SetThemeColour() {
    const int theme = uzar::Trunc(Plr(plrTower));
    if (theme < 1 || theme > 4) return;
    const Colour &c = kThemeColour[theme - 1];
    bb_uzar_SetCLSCol(c.r, c.g, c.b, 1);
}

// Draws every tile, nearer columns over farther ones, rising from below the
// screen while the tower builds; clears the distance field. Returns the
// number of unpainted tiles.
int DrawTower() {
    const float build = Plr(plrBuild);
    int unpainted = 0;
    for (int c = 0; c < kTowerColumns; ++c) {
        for (int r = 0; r < kTowerRows; ++r) {
            const float v = Cell(c, r, cellTile);
            const int frame = uzar::Trunc(v - 1);
            if (frame >= 0 && frame <= 2) {
                const float cf = static_cast<float>(c), rf = static_cast<float>(r);
                const float rise = std::fmax(0.0f, (build - (66 - cf - rf)) * 32);
                bb_uzar_DrawImg(kImageTower, tower::ScreenX(cf, rf), tower::ScreenY(rf) + rise, frame);
            }
            if (v == kTileUnpainted) ++unpainted;
            Cell(c, r, cellDist) = 0;
        }
    }
    return unpainted;
}

// One axis of a hop in progress; the cell changes when the hop completes.
void AdvanceAxis(int stepSlot, int cellSlot, float direction) {
    float &step = Plr(stepSlot);
    if (direction < 0 ? !(step < 0) : !(step > 0)) return;
    step += direction * kHopStep;
    if (direction < 0 ? step <= -1 : step >= 1) {
        step = 0;
        Plr(cellSlot) = std::floor(Plr(cellSlot) + direction);
    }
}

void AdvanceHop() {
    AdvanceAxis(plrStepX, plrCellX, -1);
    AdvanceAxis(plrStepY, plrCellY, -1);
    AdvanceAxis(plrStepX, plrCellX, 1);
    AdvanceAxis(plrStepY, plrCellY, 1);
}

void Paint() {
    const int x = uzar::Trunc(Plr(plrCellX));
    const int y = uzar::Trunc(Plr(plrCellY));
    Cell(x, y, cellDist) = 1;
    if (Cell(x, y, cellTile) != kTileUnpainted) return;
    Cell(x, y, cellTile) = kTilePainted;
    if (Plr(plrPower) < 1) bb_uzar_PlaySFX(kSfxPaint);
    Plr(plrScore) += 1;
    Plr(plrScoreEvents) += 1;
}

bool CanAct() {
    return Plr(plrStepX) == 0 && Plr(plrStepY) == 0 && Plr(plrDrop) == 0 && Plr(plrBuild) < 1 &&
           Plr(plrDone) == 0 && bb_uzar_UZAR_EndofGame == 0;
}

// Starts a hop to the neighbouring tile (painted or not) if the control is
// held and the tile is there.
bool TryHop(int control, int dx, int dy) {
    if (bb_uzar_PlayKey(control) == 0) return false;
    const int x = uzar::Trunc(Plr(plrCellX)) + dx;
    const int y = uzar::Trunc(Plr(plrCellY)) + dy;
    if (!tower::Inside(x, y) || !(Cell(x, y, cellTile) > 0)) return false;
    if (dx != 0) Plr(plrStepX) = static_cast<float>(dx) * kHopStep;
    if (dy != 0) Plr(plrStepY) = static_cast<float>(dy) * kHopStep;
    Plr(plrHop) = 180;
    Plr(plrLastAxis) = dx != 0 ? 1.0f : 0.0f;
    return true;
}

bool TryHorizontal() { return TryHop(ctlLeft, -1, 0) || TryHop(ctlRight, 1, 0); }
bool TryVertical() { return TryHop(ctlUp, 0, -1) || TryHop(ctlDown, 0, 1); }

// Holding two directions alternates between the axes, so the hopper walks a
// diagonal.
void ReadControls() {
    if (Plr(plrLastAxis) == 1) {
        if (!TryVertical()) TryHorizontal();
    } else {
        if (!TryHorizontal()) TryVertical();
    }
}

void RunClock() {
    Plr(plrTime) -= 1;
    if (Plr(plrTimeGain) > 0) {
        Plr(plrTime) += 6;
        Plr(plrTimeGain) -= 1;
    }
    if (Plr(plrTime) < 0 && bb_uzar_UZAR_EndofGame == 0) {
        bb_uzar_UZAR_EndofGame = 1;
        bb_uzar_UZAR_EndReason = kEndTimeUp;
    }
}

// A dial in the top right corner whose hand turns once a second and whose
// inner disc swells in the last ten updates of each second, with the minutes
// and seconds left beside it.
void DrawDial() {
    const float cx = static_cast<float>(bb_uzar_jscrw - 32);
    const float time = Plr(plrTime);
    bb_uzar_SetCol(180, 255, 180, kKeepAlpha);
    bb_uzar_Oval(cx, 32, 28, 28, 1, 1);
    bb_uzar_SetCol(0, 180, 0, 0.5f);
    const float swell = static_cast<float>(std::max(0, uzar::Trunc(std::fmod(time, 60.0f)) - 50));
    bb_uzar_Oval(cx, 32, 26 + swell, 26 + swell, 1, 1);
    bb_uzar_SetCol(255, 255, 255, 1);
    const double angle = static_cast<double>(time) * 6;
    bb_uzar_Line(cx, 32, cx + static_cast<float>(15 * uzar::SinDeg(angle)),
                 32 - static_cast<float>(15 * uzar::CosDeg(angle)));

    bb_uzar_ResetDraw();
    bb_uzar_SetSize(0.5f, 0.5f);
    const float seconds = std::floor(time / 60);
    const int minutes = std::max(0, uzar::Floor(seconds / 60));
    const int rest = std::max(0, uzar::Trunc(std::fmod(seconds, 60.0f)));
    const String text = bb_uzar_Right("0" + String(minutes), 1) + ":" + bb_uzar_Right("00" + String(rest), 2);
    bb_uzar_Text(static_cast<float>(bb_uzar_jscrw - 48), 32, text, 2, 1);
}

// Rings of hop distance around the hopper's cell (1), out to 16; cells
// further away or cut off keep 0. A breadth-first walk gives the same rings
// as scanning the tower once per distance.
void BuildDistanceField() {
    static int queue[kTowerColumns * kTowerRows];
    const int hx = uzar::Trunc(Plr(plrCellX));
    const int hy = uzar::Trunc(Plr(plrCellY));
    if (!tower::Inside(hx, hy) || !(Cell(hx, hy, cellTile) > 0)) return;
    int head = 0, tail = 0;
    queue[tail++] = hx + kTowerColumns * hy;
    while (head < tail) {
        const int at = queue[head++];
        const int x = at % kTowerColumns, y = at / kTowerColumns;
        const float d = Cell(x, y, cellDist);
        if (d > kDistRings) continue;
        const int nx[] = {x - 1, x, x + 1, x};
        const int ny[] = {y, y - 1, y, y + 1};
        for (int i = 0; i < 4; ++i) {
            if (!tower::Inside(nx[i], ny[i])) continue;
            if (!(Cell(nx[i], ny[i], cellTile) > 0) || Cell(nx[i], ny[i], cellDist) != 0) continue;
            Cell(nx[i], ny[i], cellDist) = d + 1;
            queue[tail++] = nx[i] + kTowerColumns * ny[i];
        }
    }
}

// One pass of the pay-out: big pieces of time first, then smaller ones.
void PayOut() {
    float t = Plr(plrTime);
    if (t > 25) {
        t -= 32;
        Plr(plrScore) += 8;
    }
    if (t > 5) {
        t -= 16;
        Plr(plrScore) += 4;
    }
    if (t > 0) {
        t -= 4;
        Plr(plrScore) += 1;
    }
    if (t < 0) t = 0;
    Plr(plrTime) = t;
}

void LevelComplete(c_MyGame &game) {
    // Halves of the screen are whole numbers, as everywhere else.
    const float halfW = static_cast<float>(bb_uzar_jscrw / 2), halfH = static_cast<float>(bb_uzar_jscrh / 2);
    bb_uzar_ResetDraw();
    bb_uzar_SetSize(2, 2);
    bb_uzar_Text(halfW, static_cast<float>(bb_uzar_jscrh) * 0.25f, "Level Complete", 1, 1);
    bb_uzar_SetSize(1, 1);
    bb_uzar_Text(halfW, halfH - 32, "Bonus", 1, 1);
    bb_uzar_Text(halfW, halfH + 16, String(uzar::Floor(Plr(plrTime) * 0.25f)), 1, 1);

    if (Plr(plrDone) > kPayOutStart) {
        PayOut();
        PayOut();
    }
    if (Plr(plrDone) < 1) {
        bb_uzar_StopTune();
        bb_uzar_PlaySFX(kSfxLevelComplete, 1, 1, 0);
    }
    Plr(plrDone) += 1;
    if (Plr(plrDone) > kLevelCompleteTime) game.p_GetLev();
    bb_uzar_ShowScores(1, 1, 0, 0, 0, 0);
}

}  // namespace

int c_MyGame::p_Game() {
    SetThemeColour();
    if (Plr(plrStartDelay) > 0) Plr(plrStartDelay) -= 1;

    if (Plr(plrStartDelay) >= 1) {
        bb_uzar_ShowScores(1, 1, 0, 0, 0, 0);
        return 0;
    }
    if (Plr(plrDone) >= 1) {
        LevelComplete(*this);
        return 0;
    }

    Plr(plrBuild) = Plr(plrBuild) - 1 < 1 ? 0.0f : Plr(plrBuild) - 1;

    Plr(plrPower) -= 1;
    if (Plr(plrPower) < 5 && bb_uzar_UZAR_MusicPlaying == kMusicPaused) bb_uzar_ResumeTune();
    if (Plr(plrPower) < 1) {
        Plr(plrPower) = 0;
        Plr(plrEaten) = 0;
    }
    Plr(plrSafe) = Plr(plrSafe) - 1 < 1 ? 0.0f : Plr(plrSafe) - 1;

    const int unpainted = DrawTower();

    // The hopper is drawn where it stood before this update's movement.
    const float hopperX = Plr(plrCellX) + Plr(plrStepX);
    const float hopperY = Plr(plrCellY) + Plr(plrStepY);
    const float drop = Plr(plrDrop);
    const auto arc = static_cast<float>(uzar::SinDeg(Plr(plrHop)));
    Plr(plrDrop) = drop + kDropSpeed > 0 ? 0.0f : drop + kDropSpeed;

    // The hopper blinks while it cannot be caught.
    float alpha = 1;
    if (Plr(plrSafe) > 0) {
        const float m = std::fmod(Plr(plrSafe), 45.0f);
        alpha = m <= 15 ? 0.8f : (m <= 30 ? 0.6f : 0.3f);
    }
    bb_uzar_Alpha(alpha);
    if (Plr(plrLives) < 0 && bb_uzar_UZAR_EndofGame == 0) {
        bb_uzar_UZAR_EndofGame = 1;
        bb_uzar_UZAR_EndReason = kEndLivesExhausted;
    }
    if (Plr(plrLives) > -1)
        bb_uzar_DrawImg(kImageGfx, tower::ScreenX(hopperX, hopperY),
                        tower::ScreenY(hopperY) + drop - kHopperLift - 10 * arc, 0);
    Plr(plrHop) = Plr(plrHop) - 22.5f < 0 ? 0.0f : Plr(plrHop) - 22.5f;

    AdvanceHop();
    Paint();
    if (CanAct()) ReadControls();
    RunClock();
    if (bb_uzar_UZAR_ScreenshotMode == 0) DrawDial();
    BuildDistanceField();
    bb_game_UpdateObjects();

    // Only an update that counted the tiles can find none left.
    if (unpainted > 0) {
        bb_uzar_ShowScores(1, 1, 0, 0, 0, 0);
        return 0;
    }
    LevelComplete(*this);
    return 0;
}
