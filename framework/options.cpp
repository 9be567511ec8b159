/*
 * Runs the options overlay: a scrolling list of rows, each bound to a slot of bb_uzar_UZAR_Set,
 * that the keys, buttons and pointer move through and change. bb_uzar_Options eases the scroll,
 * then draws the Back row, an overscan row when bb_uzar_isOuya is 1, the fullscreen row and the
 * setting rows, each through bb_uzar_Option, which draws its panel, takes selection and edits its
 * value. The selection, scroll position, target and velocity live in bb_uzar_UZAR_MenuPos and the
 * locks in bb_uzar_kdis, so they carry over between updates. A lock is cleared once its controls
 * are up, so a held key acts once.
 */
#include "framework/options.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/app/app.h"
#include "framework/assets.h"
#include "framework/controls.h"
#include "framework/draw.h"
#include "framework/function_keys.h"
#include "framework/numeric.h"
#include "framework/profile.h"
#include "framework/settings.h"
#include "framework/state.h"
#include "framework/text.h"

namespace {

// The "options" image set: row icons, and the backdrop tile.
constexpr int kOptionsSet = 81;
constexpr int kTileFrame = 48;

// Slots of bb_uzar_UZAR_MenuPos.
constexpr int posVelocity = 46;
// Slot 47 is also the name-entry cursor, which resets it to a box when it is out of range there.
constexpr int posTarget = 47;
constexpr int posScroll = 48;
constexpr int posSelected = 49;

// Locks in bb_uzar_kdis.
constexpr int lockAction = 30;
constexpr int lockSideways = 31;
constexpr int lockUpDown = 32;
constexpr int lockPointerRow = 33;
constexpr int lockPress = 34;
constexpr int lockClose = 38;
// Set once a drag's velocity passes 3 either way; while set, the selected row stops pulling the
// list back into view.
constexpr int lockDragged = 47;

// What the current press is doing (bb_uzar_kdis[lockPress]).
constexpr int pressFree = 0;
constexpr int pressTook = 1;      // selected a row or toggled a value
constexpr int pressScroll = -1;   // drags the list
constexpr int pressMarker = -2;   // slides along value markers

// Action rows are bound to this slot, held at 0 by their 0..0 range.
constexpr int kActionSlot = 99;

// Rows are drawn kRowPitch apart from the Back row's y; that y's target is capped at kRestTop
// before the velocity is added, so a list pulled down springs back.
constexpr int kRowPitch = 116;
constexpr int kRestTop = 128;
constexpr int kPanelW = 420;
constexpr int kPanelH = 68;

constexpr int kStylePlain = 0;
constexpr int kStyleAxis = 2;

using uzar::ControlHeld;
using uzar::kDoneSound;
using uzar::kMoveSound;

int &Pos(int slot) { return bb_uzar_UZAR_MenuPos[slot]; }
int &Lock(int slot) { return bb_uzar_kdis[slot]; }

// The range picks the editor: 0..1 is a two-way toggle whose words depend on style, 0..10 is a row
// of markers, anything else shows no value.
struct Row {
    int slot;
    int icon;
    const char *label;
    int min, max, style;
};

// The rows after "Fullscreen [F11]", in order.
constexpr Row kSettingRows[] = {
    {setEffectVolume, 1, "SFX", 0, 10, kStylePlain},
    {setMusicVolume, 2, "Music", 0, 10, kStylePlain},
    {setInvertLeftY, 4, "Invert Y - Left Stick", 0, 1, kStyleAxis},
    {setInvertRightY, 5, "Invert Y - Right Stick", 0, 1, kStyleAxis},
    {setScreenshot, 3, "Screenshot Mode [F2]", 0, 1, kStylePlain},
    {setFrameRate, 47, "Framerate [F1]", 0, 1, kStylePlain},
};
constexpr int kSettingRowCount = static_cast<int>(sizeof kSettingRows / sizeof kSettingRows[0]);

// The L-shaped corner marks shown while the overscan row is selected.
void OverscanMarks() {
    const float w = static_cast<float>(bb_uzar_jscrw), h = static_cast<float>(bb_uzar_jscrh);
    // Each pair of rectangles, 64 by 24 and 24 by 64, makes an L in one screen corner.
    const float marks[8][4] = {{0, 0, 64, 24},           {0, 0, 24, 64},          {w - 64, h - 24, 64, 24},
                               {w - 24, h - 64, 24, 64}, {w - 64, 0, 64, 24},     {w - 24, 0, 24, 64},
                               {0, h - 24, 64, 24},      {0, h - 64, 24, 64}};
    bb_uzar_SetCol(255, 255, 255, 1);
    for (const auto &m : marks) bb_uzar_Rect(m[0], m[1], m[2], m[3], 0, 0);
}

// Eases the scroll position toward its target and lets the velocity die
// down; returns the position the rows are drawn from in this update.
int Scroll() {
    const int p = Pos(posScroll);
    const int target = Pos(posTarget);
    // The position moves an eighth of the way: p 100 with target 140 gives 105; p 100 with target
    // 104 gives 100.5, truncated to 100, so the step below bumps it to 101.
    int g = uzar::Trunc(p - (p - target) * 0.125);
    // Within 8 of the target an eighth truncates to nothing: step one unit
    // instead, so the list arrives rather than halting up to 7 short.
    if (g == p && p != target) g += target > p ? 1 : -1;
    Pos(posScroll) = std::abs(g - target) < 1 ? target : g;
    Pos(posTarget) = std::min(target, kRestTop) + Pos(posVelocity);
    // Velocity is held within 8 either way and then loses one unit toward zero per update: 5
    // becomes Trunc(4.1) = 4 and -5 becomes -4, so a full fling of 8 dies out in 8 updates.
    int v = uzar::Clamp(Pos(posVelocity), -8, 8);
    if (v > 0) v = uzar::Trunc(v - 0.9);
    if (v < 0) v = uzar::Trunc(v + 0.9);
    Pos(posVelocity) = v;
    // Returns the position from before this update's easing, so the rows are drawn one step
    // behind.
    return p;
}

void Close() {
    bb_uzar_LockKeys();
    bb_uzar_UZAR_OptCred = kOverlayNone;
    uzar::OverlaySound(kDoneSound);
}

}  // namespace

namespace uzar {

void OverlayBackdrop() {
    // t advances one unit every 64 ms; the tile grid is offset by t mod 64, one tile's width, so
    // it slides diagonally and wraps without a seam, and the column at i = -1 fills the gap on the
    // left as the tiles shift right.
    const double t = bb_app_Millisecs() * 0.015625;
    bb_uzar_BGRot(static_cast<float>(t), 1, 0.4f);
    double c = std::fmod(t, 64.0);
    if (c < 0) c += 64;
    bb_uzar_SetCol(255, 255, 255, 0.2f);
    for (int i = -1; i <= 14; ++i)
        for (int j = 0; j <= 14; ++j)
            bb_uzar_DrawImg(kOptionsSet, static_cast<float>(i * 64 + c), static_cast<float>(j * 64 - c), kTileFrame);
    bb_uzar_ResetDraw();
}

void OverlaySound(int effect) { bb_uzar_PlaySFX(effect, kRandomPitch, 1, 0); }

bool ControlHeld(int control) { return bb_uzar_PlayKey(control) != 0; }

}  // namespace uzar

int bb_uzar_Options() {
    uzar::OverlayBackdrop();
    const int p = Scroll();
    // o is the Fullscreen row's number: with it, Back is row 0, and without the overscan row the
    // settings take rows 2..7, so lastRow is 7.
    const int o = bb_uzar_isOuya == 1 ? 2 : 1;
    const int lastRow = o + kSettingRowCount;

    // Back fires from an action button or, when already selected, from a fresh pointer press on
    // its band; it returns the selection to the top before closing and saving.
    if (bb_uzar_Option(p, kActionSlot, 0, 0, "Back", 0, 0, kStylePlain) == 1) {
        Pos(posSelected) = 0;
        Close();
        bb_uzar_Save();
    }
    if (bb_uzar_isOuya == 1) {
        bb_uzar_Option(p + kRowPitch, setOverscan, 1, 3, "Overscan", 0, 10, kStylePlain);
        if (Pos(posSelected) == 1) OverscanMarks();
    }
    if (bb_uzar_Option(p + kRowPitch * o, kActionSlot, o, 3, "Fullscreen [F11]", 0, 0, kStylePlain) == 1)
        bb_uzar_FullscreenFlip();
    for (int k = 0; k < kSettingRowCount; ++k) {
        const Row &r = kSettingRows[k];
        const int row = o + 1 + k;
        bb_uzar_Option(p + kRowPitch * row, r.slot, row, r.icon, r.label, r.min, r.max, r.style);
        // Applied at once, not only when the screen closes.
        if (r.slot == setScreenshot) bb_uzar_UZAR_ScreenshotMode = bb_uzar_UZAR_Set[setScreenshot];
        if (r.slot == setFrameRate) bb_uzar_UZAR_DebugMode = bb_uzar_UZAR_Set[setFrameRate];
    }

    // Dragged too far up: creep back until the last row reaches the middle.
    if (p + kRowPitch * (lastRow + 1) < bb_uzar_jscrh / 2) Pos(posTarget) += 8;

    // Only a free press or one already scrolling drags the list, so a press that took a row or
    // slides markers never scrolls it; the velocity grows by twice the pointer's vertical
    // movement.
    if (bb_uzar_mdAll > 0 && (Lock(lockPress) == pressFree || Lock(lockPress) == pressScroll)) {
        // In the first update of a press the pointer's movement still holds
        // the last movement of the previous press; it does not count.
        const int moved = Lock(lockPress) == pressFree ? 0 : bb_uzar_msy;
        Lock(lockPress) = pressScroll;
        Pos(posVelocity) = Pos(posVelocity) + 2 * moved;
        if (Pos(posVelocity) < -3 || Pos(posVelocity) > 3) Lock(lockDragged) = 1;
    }

    // Each lock clears only once all of its controls are up, so holding a key acts once per press.
    if (!ControlHeld(ctlButton1) && !ControlHeld(ctlButton1 + 1)) Lock(lockAction) = 0;
    if (!ControlHeld(ctlLeft) && !ControlHeld(ctlRight)) Lock(lockSideways) = 0;
    if (!ControlHeld(ctlUp) && !ControlHeld(ctlDown)) Lock(lockUpDown) = 0;
    if (bb_uzar_mdAll == 0) {
        Lock(lockPress) = pressFree;
        Lock(lockPointerRow) = 0;
    }

    // Up and down step the selection within rows 0..lastRow, one row per press, and clear the drag
    // flag so the newly selected row pulls itself into view.
    if (Lock(lockUpDown) == 0) {
        bool moved = false;
        if (ControlHeld(ctlUp) && Pos(posSelected) > 0) {
            Pos(posSelected) -= 1;
            moved = true;
        } else if (ControlHeld(ctlDown) && Pos(posSelected) < lastRow) {
            Pos(posSelected) += 1;
            moved = true;
        }
        if (moved) {
            Lock(lockUpDown) = 1;
            uzar::OverlaySound(kMoveSound);
            Lock(lockDragged) = 0;
        }
    }

    const bool closing = ControlHeld(ctlButton1 + 2) || ControlHeld(ctlPause);
    if (closing && Lock(lockClose) == 0) {
        Close();
        Lock(lockDragged) = 0;
        bb_uzar_Save();
    }
    if (!closing) Lock(lockClose) = 0;
    return 0;
}

// Draws one row at y and edits its slot; returns 1 when action 1 or 2 is pressed on the selected
// row, or for row 0 when a fresh pointer press lands on its band while it is selected.
int bb_uzar_Option(int y, int slot, int row, int icon, String label, int min, int max, int style) {
    const int w = bb_uzar_jscrw, h = bb_uzar_jscrh;
    const int half = w / 2;
    const int x0 = half - kPanelW / 2;
    const bool selected = Pos(posSelected) == row;

    // A selected row within 63 units of the top or bottom nudges the target by 16 each update
    // until it is back in view, unless the list was dragged.
    if (selected && Lock(lockDragged) == 0) {
        if (y <= 63) Pos(posTarget) += 16;
        if (y >= h - 63) Pos(posTarget) -= 16;
    }
    // Rows more than 96 units off screen return before any input is read, so an off-screen
    // selected row takes no edits until the nudge above brings it in.
    if (y < -96 || y > h + 96) return 0;

    const float fy = static_cast<float>(y);
    // Panel colours cycle through inks 1..9 by row number.
    const int ink = row % 9 + 1;
    if (selected) {
        bb_uzar_Ink(ink, 1.25f);
        bb_uzar_Alpha(0.75f);
    } else {
        bb_uzar_Ink(ink, 0.6f);
        bb_uzar_Alpha(0.5f);
    }
    bb_uzar_Rect(static_cast<float>(x0), fy - 34, kPanelW, kPanelH, 0, 0);

    bool isSelected = selected;
    // A free press over a row that is not selected selects it and marks the press as taken, so the
    // same press neither toggles its value nor scrolls the list.
    if (bb_uzar_MouseIn(static_cast<float>(x0), fy - 34, kPanelW, kPanelH) && Lock(lockPress) == pressFree) {
        Lock(lockDragged) = 0;
        if (!isSelected) {
            Pos(posSelected) = row;
            isSelected = true;
            Lock(lockPress) = pressTook;
            Lock(lockPointerRow) = 1;
            uzar::OverlaySound(kMoveSound);
        }
    }

    bb_uzar_SetCol(0, 0, 0, 0.5f);
    bb_uzar_Rect(static_cast<float>(x0 + 1), fy - 33, 66, 66, 0, 0);
    bb_uzar_SetCol(255, 255, 255, 1);
    bb_uzar_DrawImg(kOptionsSet, static_cast<float>(x0 + 33), fy, icon);

    bb_uzar_SetSize(0.5f, kSameScale);
    bb_uzar_Text(static_cast<float>(x0 + 4), fy - 44, label, 0, 1);
    bb_uzar_SetSize(1, kSameScale);
    bb_uzar_SetCol(255, 255, 255, 1);

    // The value is read here, changed by the pointer and keys below, clamped, and written back on
    // every call even when unchanged.
    int v = bb_uzar_UZAR_Set[slot];
    if (min == 0 && max == 1) {
        const char *text = nullptr;
        // A value other than 0 or 1 draws no words.
        if (style == kStylePlain) text = v == 0 ? "Off   " : v == 1 ? "    On" : nullptr;
        if (style == kStyleAxis) text = v == 1 ? "Inverted   " : v == 0 ? "   Standard" : nullptr;
        if (text) bb_uzar_Text(static_cast<float>(half + 72), fy - 8, text, 1, 1);
        // The toggle needs the pointer-row lock clear, which selecting a row sets, so the press
        // that selects a row cannot also flip it; releasing the pointer re-arms it.
        if (isSelected && bb_uzar_MouseIn_Centered(static_cast<float>(half + 72), fy, 220, 62) &&
            Lock(lockPointerRow) == 0 && (Lock(lockPress) == pressFree || Lock(lockPress) == pressMarker)) {
            Lock(lockPress) = pressTook;
            Lock(lockPointerRow) = 1;
            v = 1 - v;
            uzar::OverlaySound(kMoveSound);
        }
    } else if (min == 0 && max == 10) {
        // Eleven markers 22 units apart, from half - 88 for 0 to half + 132 for 10; the dots rise
        // 2 units per step and the current value is drawn as "#".
        for (int i = 0; i <= 10; ++i) {
            const float xi = static_cast<float>(half + 22 * i - 88);
            if (v == i)
                bb_uzar_Text(xi, fy + 2, "#", 1, 1);
            else
                bb_uzar_Text(xi, fy + 2 - 2 * i, ".", 1, 1);
            // Marking the press as a marker slide keeps the list from scrolling while the pointer
            // runs along the markers, and the value follows the pointer.
            if (isSelected && bb_uzar_MouseIn_Centered(xi - 6, fy, 22, 46)) {
                Lock(lockPress) = pressMarker;
                if (v != i) {
                    v = i;
                    uzar::OverlaySound(kMoveSound);
                }
            }
        }
    }

    int result = 0;
    if (isSelected) {
        if (ControlHeld(ctlLeft) && Lock(lockSideways) == 0) {
            Lock(lockSideways) = 1;
            v -= 1;
            uzar::OverlaySound(kMoveSound);
        }
        if (ControlHeld(ctlRight) && Lock(lockSideways) == 0) {
            Lock(lockSideways) = 1;
            v += 1;
            uzar::OverlaySound(kMoveSound);
        }
        if (v < min) v = min;
        if (v > max) v = max;
        // Action 1 or 2 sets the value to max when it is at min, else to min: SFX at 5 goes to 0,
        // and at 0 to 10. An action row's 0..0 range keeps it at 0 while it still returns 1.
        if (Lock(lockAction) == 0 && (ControlHeld(ctlButton1) || ControlHeld(ctlButton1 + 1))) {
            v = v == min ? max : min;
            uzar::OverlaySound(kDoneSound);
            bb_uzar_LockKeys();
            result = 1;
        }
    }
    bb_uzar_UZAR_Set[slot] = v;
    if (result == 1) return 1;

    // With Back already selected, a fresh press on its full-width band activates it; when it was
    // not selected, the press was already taken above and only selects it.
    if (bb_uzar_MouseIn(64, fy - 34, static_cast<float>(w - 128), 68) && Lock(lockPress) == pressFree)
        return isSelected && row == 0 ? 1 : 0;
    return 0;
}
