// The title screen: the sliding title art, the main list and the difficulty
// list with the local score panel peeking in from the right. Every list works
// with keys, joysticks and the pointer at once; the menu lock (kdis[0]) makes
// a held control act once.
#include <algorithm>
#include <vector>

#include "framework/numeric.h"
#include "framework/uzar.h"
#include "game/my_game.h"

namespace {

// Image sets of the title screen.
constexpr int kSetMenuArt = 68;
constexpr int kSetLogo = 69;
constexpr int kSetIcons = 90;
constexpr int kIconDecoration = 10;
constexpr int kIconBack = 11;

// Index of the menu lock in bb_uzar_kdis: MenuLockOpen is true only while this entry is 0, and the
// lists set it back to 0 only in an update where the pointer (bb_uzar_mdAll) and every menu
// control they read are released.
constexpr int kMenuLock = 0;
// The intro counter grows by kIntroStep each update until it stops at kIntroEnd: from 0 it reaches
// 140 after 35 updates, and the art and logo offsets below are worked out from it.
constexpr int kIntroEnd = 140;
constexpr int kIntroStep = 4;
// menuSlide grows by this much each update while the difficulty list is shown and shrinks by it on
// the main page, kept within 0..jscrw.
constexpr int kSlideStep = 32;
// Both the row distance and the button height of the difficulty list.
constexpr int kListSpacing = 48;

// Controls the menus read.
constexpr int kFire = ctlButton1;
constexpr int kSecond = ctlButton2;
constexpr int kThird = 12;

bool Pressed(int control) { return bb_uzar_PlayKey(control) != 0; }

bool MenuLockOpen() { return bb_uzar_kdis[kMenuLock] == 0; }

// Moving the highlight: a sound, and every control locked until released.
void Move(int &selection, int to) {
    selection = to;
    bb_uzar_PlaySFX(kSfxMove);
    bb_uzar_LockKeys();
}

// The same lock as Move, with the choose sound.
void Choose() {
    bb_uzar_PlaySFX(kSfxChoose);
    bb_uzar_LockKeys();
}

// RunMainList shows the entries in this order, leaving out Name and Quit when they are not wanted.
enum class Entry { StartGame, Name, Options, Credits, Quit };

struct MainListLayout {
    float scale;
    int topWithQuit, topWithoutQuit;  // distance of the top entry above the bottom
    // Vertical distance between entries; with the tops above, the last entry always lands on y =
    // jscrh.
    int spacing;
    // Passed to p_TBut as the button height.
    int height;
    bool withName;
};

String Label(Entry entry) {
    switch (entry) {
        case Entry::StartGame: return "Start Game";
        case Entry::Name: return "Name - " + bb_uzar_MyName();
        case Entry::Options: return "Options";
        case Entry::Credits: return "Credits";
        case Entry::Quit: return "Quit";
    }
    // Reached only for a value outside the enum.
    return String();
}

void Activate(Entry entry) {
    switch (entry) {
        // Starting a game only switches to the difficulty list; p_MainMenu shows it from the next
        // update.
        case Entry::StartGame: bb_uzar_UZAR_MenuPos[menuPage] = kPageList; break;
        case Entry::Name:
            bb_uzar_UZAR_OptCred = kOverlayNameEntry;
            // Each overlay sets its own start value for menuOverlayStart; Credits leaves the old
            // one.
            bb_uzar_UZAR_MenuPos[menuOverlayStart] = 0;
            break;
        case Entry::Options:
            bb_uzar_UZAR_OptCred = kOverlayOptions;
            bb_uzar_UZAR_MenuPos[menuOverlayStart] = 128;
            break;
        case Entry::Credits: bb_uzar_UZAR_OptCred = kOverlayCredits; break;
        case Entry::Quit: bbError(String());  // the program's normal quit
    }
}

// One update of a main list: draw, then pointer, keys, release, activation.
void RunMainList(c_MyGame &game, const MainListLayout &layout) {
    // Rebuilt every update, so the list follows withName and bb_uzar_HasQuit as they change.
    std::vector<Entry> entries{Entry::StartGame};
    if (layout.withName) entries.push_back(Entry::Name);
    entries.push_back(Entry::Options);
    entries.push_back(Entry::Credits);
    if (bb_uzar_HasQuit == 1) entries.push_back(Entry::Quit);
    const int count = static_cast<int>(entries.size());
    // Kept in bb_uzar_UZAR_MenuPos between updates, so it can be outside a list that has become
    // shorter.
    int &selection = bb_uzar_UZAR_MenuPos[menuMainSel];

    bb_uzar_ResetDraw();
    bb_uzar_SetSize(layout.scale, kSameScale);
    const float x = static_cast<float>(bb_uzar_jscrw) * 0.25f;
    // Layout A with Quit: top = jscrh − 192, and the five entries sit at jscrh − 192, −144, −96,
    // −48 and jscrh.
    const int top = bb_uzar_jscrh - (bb_uzar_HasQuit == 1 ? layout.topWithQuit : layout.topWithoutQuit);
    std::vector<bool> pressed(entries.size());
    for (int i = 0; i < count; ++i)
        pressed[i] = game.p_TBut(x, static_cast<float>(top + layout.spacing * i), Label(entries[i]),
                                 i == selection ? 1 : 0, layout.height) != 0;

    // A press on another entry only highlights it.
    for (int i = 0; i < count; ++i) {
        // The cleared flag keeps the press that moved the highlight from also activating that
        // entry.
        if (pressed[i] && i != selection && MenuLockOpen()) {
            Move(selection, i);
            pressed[i] = false;
        }
    }
    // Unlike the difficulty list, the main list stops at its ends and does not wrap.
    if (Pressed(ctlUp) && selection > 0 && MenuLockOpen()) Move(selection, selection - 1);
    if (Pressed(ctlDown) && selection < count - 1 && MenuLockOpen()) Move(selection, selection + 1);
    // The range check matters because the stored selection can be past the end of a list that
    // became shorter.
    if (Pressed(kFire) && selection >= 0 && selection < count) pressed[selection] = true;

    // Only Up, Down, fire and the second control count here; the difficulty list also waits for
    // its back controls.
    if (bb_uzar_mdAll == 0 && !Pressed(ctlUp) && !Pressed(ctlDown) && !Pressed(kFire) && !Pressed(kSecond))
        bb_uzar_kdis[kMenuLock] = 0;

    for (int i = 0; i < count; ++i) {
        if (pressed[i] && MenuLockOpen()) {
            Choose();
            Activate(entries[i]);
        }
    }
}

}  // namespace

// Draws the label, with "> " in front for state 1; any other state draws nothing and leaves end at
// 0. The hit box starts at x, ends at the text's end, and rises (height − 8) / 2 above y: height
// 48 gives a box 40 high from y − 20.
int c_MyGame::p_TBut(float x, float y, String text, int state, int height) {
    int end = 0;
    if (state == 0) end = bb_uzar_Text(x, y, text, 0, 1);
    else if (state == 1) end = bb_uzar_Text(x, y, "> " + text, 0, 1);
    // Without a font the end is 0 and the box has a negative width: the
    // button cannot be hit.
    const int rise = (height - 8) / 2;
    return bb_uzar_MouseIn(x, y - static_cast<float>(rise), static_cast<float>(end) - x,
                           static_cast<float>(height - 8));
}

int c_MyGame::p_MainMenu() {
    bb_uzar_SetCLSCol(0, 140, 0, 1);

    // Read before the step below, so this update's animation uses the previous value.
    const int t = bb_uzar_UZAR_MenuPos[menuIntro];
    int &intro = bb_uzar_UZAR_MenuPos[menuIntro];
    if (t <= kIntroEnd - 1) intro = t + kIntroStep;
    if (intro > kIntroEnd) intro = kIntroEnd;

    // Three layers of title art slide in from above, the left and below.
    const float w = static_cast<float>(bb_uzar_jscrw / 2), h = static_cast<float>(bb_uzar_jscrh / 2);
    bb_uzar_ResetDraw();
    bb_uzar_SetSize(0.85f, kSameScale);
    // Each layer begins 8 units out for every step it has left: at t = 0 the top layer is 1120
    // above centre, the left one 960 to the left and the bottom one 800 below, and they settle at
    // t = 140, 120 and 100.
    bb_uzar_DrawImg(kSetMenuArt, w, h - 8.0f * static_cast<float>(std::max(140 - t, 0)), 0);
    bb_uzar_DrawImg(kSetMenuArt, w - 8.0f * static_cast<float>(std::max(120 - t, 0)), h, 2);
    bb_uzar_DrawImg(kSetMenuArt, w, h + 8.0f * static_cast<float>(std::max(100 - t, 0)), 1);

    bb_uzar_ResetDraw();
    // Drawn before the split triangles, so they are laid over the difficulty list.
    if (bb_uzar_UZAR_MenuPos[menuPage] == kPageList) {
        // chosen is the 1-based entry, or −1 while nothing has been chosen.
        const int chosen = p_Menu_Basic(Array<String>{"Easy", "Normal", "Hard"});
        if (chosen >= 1) {
            bb_uzar_Goto(kModeStartGame, chosen);
            bb_uzar_GuessControlMethod();
        }
    }

    // The two halves of a diagonal split, sliding apart while the
    // difficulty list is shown.
    const int s = uzar::Trunc(-2.0 * bb_uzar_UZAR_MenuPos[menuSlide]);
    const float sf = static_cast<float>(s);
    const float sw = static_cast<float>(bb_uzar_jscrw), sh = static_cast<float>(bb_uzar_jscrh);
    bb_uzar_ResetDraw();
    bb_uzar_SetCol(100, 100, 0, kKeepAlpha);
    bb_uzar_Alpha(0.75f);
    // Both triangles reach 128 or more past every screen edge, so no gap shows while they are
    // still together.
    bb_uzar_Triangle(sf - 124, -128, sw + sf + 132, sh + 128, sf - 124, sh + 128);
    bb_uzar_SetCol(100, 50, 0, kKeepAlpha);
    bb_uzar_Triangle(-128 - sf, -128, sw + 132 - sf, -128, sw + 132 - sf, sh + 128);

    bb_uzar_ResetDraw();
    if (bb_uzar_UZAR_MenuPos[menuPage] == kPageMain) {
        // Any value of AllowName other than 0 or 1 draws no main list.
        if (bb_uzar_UZAR_AllowName == 0) p_Menu_A();
        if (bb_uzar_UZAR_AllowName == 1) p_Menu_A_Plus();
        bb_uzar_UZAR_MenuPos[menuSlide] -= kSlideStep;
    }
    bb_uzar_UZAR_MenuPos[menuSlide] = uzar::Clamp(bb_uzar_UZAR_MenuPos[menuSlide], 0, bb_uzar_jscrw);

    // The logo drops in from above.
    bb_uzar_ResetDraw();
    // The logo comes down 8 units per step; at t = 0 it is at y = −672, and from t = 100 on it
    // rests at 128 (Orientation 0) or 160.
    const int b = std::max(100 - t, 0);
    if (bb_uzar_UZAR_Orientation == 0) {
        bb_uzar_SetSize(0.4f, kSameScale);
        bb_uzar_DrawImg(kSetLogo, w, static_cast<float>((16 - b) * 8), 0);
    } else {
        bb_uzar_SetSize(0.35f, kSameScale);
        bb_uzar_DrawImg(kSetLogo, w, static_cast<float>((20 - b) * 8), 0);
    }

    bb_uzar_SetSize(1, kSameScale);
    bb_uzar_DrawImg(kSetIcons, sw - 64, 48, kIconDecoration);

    // At slide 0 the panel's x is 3·jscrw + 64; at the largest slide it is jscrw + 64.
    bb_uzar_Draw_Scoreboard(3 * sw + sf + 64, sh - 190);
    return 0;
}

int c_MyGame::p_Menu_A() {
    RunMainList(*this, MainListLayout{1.0f, 192, 144, 48, 48, false});
    return 0;
}

int c_MyGame::p_Menu_A_Plus() {
    RunMainList(*this, MainListLayout{0.75f, 200, 160, 40, 40, true});
    return 0;
}

// Returns the 1-based entry chosen in this update, or −1. It also stores the entry count in
// bb_uzar_UZAR_Levels and menuListCount, and it moves the split apart.
int c_MyGame::p_Menu_Basic(Array<String> entries) {
    const int n = entries.Length();
    bb_uzar_UZAR_Levels = n;
    bb_uzar_UZAR_MenuPos[menuSlide] += kSlideStep;
    bb_uzar_ResetDraw();
    bb_uzar_UZAR_MenuPos[menuListCount] = n;
    int &selection = bb_uzar_UZAR_MenuPos[menuListSel];

    int result = -1;
    const float x = static_cast<float>(bb_uzar_jscrw) * 0.25f;
    for (int i = 0; i < n; ++i) {
        // The rows stack up from the bottom: with three entries they sit at jscrh − 144, −96 and
        // −48.
        const float y = static_cast<float>(bb_uzar_jscrh - kListSpacing * n + kListSpacing * i);
        const bool highlighted = i == selection;
        const bool hit = p_TBut(x, y, entries[i], highlighted ? 1 : 0, kListSpacing) != 0;
        // Fire or a press on the highlighted entry chooses it; a press on any other entry only
        // moves the highlight.
        if (highlighted && (Pressed(kFire) || hit) && MenuLockOpen()) {
            result = i + 1;
            Choose();
        } else if (!highlighted && hit && MenuLockOpen()) {
            Move(selection, i);
        }
    }

    // Up is checked first: while Up is held, Down is ignored even if the lock is closed.
    if (Pressed(ctlUp)) {
        if (MenuLockOpen()) Move(selection, selection - 1);
    } else if (Pressed(ctlDown) && MenuLockOpen()) {
        Move(selection, selection + 1);
    }
    // The highlight wraps: Up from the first entry gives −1, which becomes n − 1.
    if (selection < 0) selection = n - 1;
    if (selection >= n) selection = 0;

    // The back button in the top-left corner.
    bb_uzar_ResetDraw();
    bb_uzar_Alpha(0.75f);
    bb_uzar_DrawImg(kSetIcons, 64, 64, kIconBack);
    // The hit box is square, both sides taken from the image width times the current draw scale,
    // centred where the icon is drawn.
    const float side = bb_uzar_UZAR_ImgW[kSetIcons];
    const bool backHit = bb_uzar_MouseIn_Centered(64, 64, side * bb_uzar_UZAR_DrawStyle[styleScaleX],
                                                  side * bb_uzar_UZAR_DrawStyle[styleScaleY]) != 0;
    if ((backHit || Pressed(kSecond) || Pressed(kThird) || Pressed(ctlPause)) && MenuLockOpen()) {
        // From the next update p_MainMenu stops showing this list, and the split closes again.
        bb_uzar_UZAR_MenuPos[menuPage] = kPageMain;
        Choose();
    }

    if (bb_uzar_mdAll == 0 && !Pressed(ctlUp) && !Pressed(ctlDown) && !Pressed(kFire) && !Pressed(kSecond) &&
        !Pressed(kThird) && !Pressed(ctlPause))
        bb_uzar_kdis[kMenuLock] = 0;
    return result;
}
