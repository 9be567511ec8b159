#include "framework/name_entry.h"

#include <algorithm>

#include "engine/app/app.h"
#include "engine/input/input.h"
#include "framework/assets.h"
#include "framework/controls.h"
#include "framework/draw.h"
#include "framework/options.h"
#include "framework/profile.h"
#include "framework/state.h"
#include "framework/text.h"

namespace {

constexpr int kBoxes = 13;
constexpr int kLastBox = kBoxes - 1;

// Slots of bb_uzar_UZAR_MenuPos and bb_uzar_kdis.
constexpr int posCursor = 47;
constexpr int lockButtons = 0;
constexpr int repeatCountdown = 1;
constexpr int repeatInterval = 2;

// Letter repeat: the first step at once, the second after kFirstDelay
// updates, each following one kDelayShrink sooner, down to kFastest.
constexpr int kFirstDelay = 30;
constexpr int kDelayShrink = 15;
constexpr int kFastest = 2;

// Action buttons 1, 2 and 4.
constexpr int ctlAdvance = ctlButton1;
constexpr int ctlDelete = ctlButton1 + 1;
constexpr int ctlFinish = ctlButton1 + 3;
// Read directly as well: Enter is also action 1, but finishes instead.
constexpr int kKeyEnter = 13;
constexpr int kIconsSet = 90;
constexpr int kFinishFrame = 11;

// Letter values: 0 is a space; the cycle's landmarks.
constexpr int kSpace = 0;
constexpr int kBang = 1;
constexpr int kNine = 25;
constexpr int kGreater = 30;
constexpr int kAt = 32;
constexpr int kA = 33;
constexpr int kTilde = 94;
// Frames at or above this are not letters and show as a space.
constexpr int kNoGlyph = 129;
// Where a letter's frame goes relative to its box's centre. The font's
// glyphs are placed for text: a capital's middle on the frame's middle
// height, its ink 13.5 units left of the frame's middle, so that centred,
// left and right aligned text sits on its mark. A letter's frame drawn
// (8, -8) off the box would want glyphs 7 units lower and 4.5 further
// right in every frame, and every text would move with them: the score
// header would run into the lives below it. So the box moves its letter
// instead, and the ink lands in the box's middle.
constexpr float kLetterDX = 12;
constexpr float kLetterDY = 0;

using uzar::ControlHeld;
using uzar::kDoneSound;
using uzar::kMoveSound;
using uzar::OverlaySound;

}  // namespace

namespace uzar {

int NextLetter(int value) {
    if (value < kSpace || value > kTilde) value = kSpace;
    switch (value) {
        case kSpace: return kA;
        case kGreater: return kSpace;
        case kTilde: return kA;
        default: return value + 1;
    }
}

int PreviousLetter(int value) {
    if (value < kSpace || value > kTilde) value = kSpace;
    switch (value) {
        case kSpace: return kNine;
        case kBang: return kTilde;
        case kAt: return kSpace;
        default: return value - 1;
    }
}

}  // namespace uzar

int bb_uzar_EnterName() {
    const int w = bb_uzar_jscrw, h = bb_uzar_jscrh;
    const int t = bb_app_Millisecs();
    int &cursor = bb_uzar_UZAR_MenuPos[posCursor];
    int &lock = bb_uzar_kdis[lockButtons];
    int *name = bb_uzar_UZAR_Username.Data();

    // The cursor's slot also holds the options list's scroll target; a value
    // that is no box starts at the first one rather than reading past the name.
    if (cursor < 0 || cursor > kLastBox) cursor = 0;

    uzar::OverlayBackdrop();

    bool idle = true;
    for (int control : {ctlAdvance, ctlDelete, ctlButton1 + 2, ctlFinish, ctlPause, ctlUp, ctlLeft, ctlRight, ctlDown})
        if (ControlHeld(control)) idle = false;
    if (idle) lock = 0;

    bb_uzar_SetSize(1.25f, kSameScale);
    bb_uzar_Text(static_cast<float>(w / 2), static_cast<float>(h / 2 - 128), "Enter Your Name", 1, 1);

    auto boxX = [&](int i) { return static_cast<float>(w / 2 - 192 + 32 * i); };
    auto boxY = [&](int i) { return static_cast<float>(h / 2 - (i == cursor ? 8 : 0)); };

    // A held pointer on a box moves the cursor there; the first box touched
    // wins, and the boxes are drawn with the new cursor.
    if (bb_uzar_mdAll > 0) {
        for (int i = 0; i < kBoxes; ++i) {
            if (bb_uzar_MouseIn(boxX(i) - 16, boxY(i) - 16, 30, 30)) {
                cursor = i;
                break;
            }
        }
    }

    bool nextTouched = false, previousTouched = false;
    for (int i = 0; i < kBoxes; ++i) {
        const float x = boxX(i), y = boxY(i);
        bb_uzar_SetSize(1, kSameScale);
        if (i == cursor)
            bb_uzar_SetCol(100, 200, 100, 0.75f);
        else
            bb_uzar_SetCol(180, 100, 0, 0.5f);
        bb_uzar_Rect(x - 16, y - 16, 30, 30, 0, 0);

        bb_uzar_SetCol(255, 255, 255, 1);
        if (bb_uzar_UZAR_Font >= 1 && bb_uzar_UZAR_Font <= 99) {
            const int c = name[i] >= kNoGlyph || name[i] < 0 ? kSpace : name[i];
            bb_uzar_DrawImg(bb_uzar_UZAR_Font, x + kLetterDX, y + kLetterDY, c);
        }
        if (i != cursor) continue;
        bb_uzar_SetRot(90);
        bb_uzar_Text(x, y - 60, ">", 1, 1);
        bb_uzar_Text(x, y + 60, "<", 1, 1);
        if (bb_uzar_mdAll > 0 && lock == 0) {
            if (bb_uzar_MouseIn_Centered(x - 8, y - 60, 64, 40)) nextTouched = true;
            if (bb_uzar_MouseIn_Centered(x - 8, y + 60, 64, 40)) previousTouched = true;
        }
        bb_uzar_SetRot(0);
    }

    int &countdown = bb_uzar_kdis[repeatCountdown];
    int &interval = bb_uzar_kdis[repeatInterval];
    countdown = std::max(countdown - 1, 0);
    const bool previous = ControlHeld(ctlDown) || previousTouched;
    const bool next = ControlHeld(ctlUp) || nextTouched;
    if (!previous && !next) {
        countdown = 0;
        interval = kFirstDelay;
    } else if (countdown == 0) {
        name[cursor] = previous ? uzar::PreviousLetter(name[cursor]) : uzar::NextLetter(name[cursor]);
        OverlaySound(kMoveSound);
        countdown = interval;
        interval = std::max(interval - kDelayShrink, kFastest);
    }

    if (ControlHeld(ctlLeft) && lock == 0) {
        cursor -= 1;
        OverlaySound(kMoveSound);
        lock = 1;
    } else if (ControlHeld(ctlRight) && lock == 0) {
        cursor += 1;
        OverlaySound(kMoveSound);
        lock = 1;
    }
    if (ControlHeld(ctlDelete) && !ControlHeld(ctlRight) && lock == 0) {
        name[cursor] = kSpace;
        cursor = std::max(cursor - 1, 0);
        OverlaySound(kMoveSound);
        lock = 1;
    }
    if (ControlHeld(ctlAdvance) && lock == 0 && !bb_input_KeyDown(kKeyEnter)) {
        const int letter = name[cursor];
        cursor = std::min(cursor + 1, kLastBox);
        OverlaySound(kMoveSound);
        lock = 1;
        if (name[cursor] == kSpace) name[cursor] = letter;
    }
    if (cursor < 0) cursor = kLastBox;
    if (cursor > kLastBox) cursor = 0;

    bb_uzar_SetCol(255, 255, 255, 1);
    bb_uzar_SetSize(0.75f, kSameScale);
    bb_uzar_DrawImg(kIconsSet, 48, 38, kFinishFrame);
    const float side = bb_uzar_UZAR_ImgW[kIconsSet] * 0.75f;
    const bool finishTouched = bb_uzar_mdAll > 0 && bb_uzar_MouseIn_Centered(48, 38, side, side);
    int phase = t % 2000;
    if (phase < 0) phase += 2000;
    bb_uzar_KeyPadMouse = phase < 1000 ? kMethodJoystick : kMethodKeyboard;
    bb_uzar_SetSize(0.5f, kSameScale);
    bb_uzar_Text(48, 84, "Finish", 1, 1);
    bb_uzar_Text(48, 66, "\xC2\xACI", 1, 1);
    bb_uzar_ResetDraw();

    if (lock == 0 && (ControlHeld(ctlFinish) || ControlHeld(ctlPause) || bb_input_KeyDown(kKeyEnter) || finishTouched)) {
        OverlaySound(kDoneSound);
        bb_uzar_UZAR_ForceSend = 1;
        bb_uzar_UZAR_OptCred = kOverlayNone;
        bb_uzar_LockKeys();
        bb_uzar_Save();
    }
    return 0;
}
