/*
 * Builds and shows the credits screen. bb_uzar_AddCredit appends five-line records to
 * bb_uzar_UZAR_Cred and counts lines, not records, in bb_uzar_UZAR_Creds. bb_uzar_DefaultCredits
 * fills in the game's records and remembers where the player's name line landed. Each call of
 * bb_uzar_Credits advances an angle kept in bb_uzar_UZAR_CredTickA and moves to the next record
 * through bb_uzar_UZAR_CredTickB when the angle wraps. It then records the glow, the middle
 * record, the heading list and the corner text into the draw list, and closing clears
 * bb_uzar_UZAR_OptCred.
 */
#include "framework/credits.h"


#include "engine/app/app.h"
#include "framework/assets.h"
#include "framework/controls.h"
#include "framework/draw.h"
#include "framework/numeric.h"
#include "framework/options.h"
#include "framework/profile.h"
#include "framework/settings.h"
#include "framework/state.h"
#include "framework/text.h"

namespace {

// Lines per record: a heading and four lines; record starts and bb_uzar_UZAR_Creds both step by
// this.
constexpr int kRecord = 5;
// A record leaves when its angle passes this, and comes back 360 lower.
constexpr int kLastAngle = 270;
constexpr int kFastStep = 5;
constexpr int kHeadings = 17;
// Slot of bb_uzar_kdis that gates closing the screen.
constexpr int lockClose = 38;

// The maker and engine icons come from one image set; the four glow layers are frames 0 to 3 of
// another.
constexpr int kIconsSet = 90;
constexpr int kMakerFrame = 10;
constexpr int kEngineFrame = 9;
constexpr int kGlowSet = 91;

// The player's record: its heading and lead-in, and where its name line
// sits in bb_uzar_UZAR_Cred (or -1). The name is filled from the profile
// whenever the screen runs, so a name entered after start-up shows.
const char *const kPlayerHeading = "Player";
const char *const kPlayerLeadIn = "Played by";
int gPlayerLine = -1;

// Refreshes the player's name line, provided the record is still there.
void RefreshPlayerName() {
    const int at = gPlayerLine;
    // The two lines before the name must still be the player's heading and lead-in, so a list
    // rebuilt or overwritten since bb_uzar_DefaultCredits is left alone; at < 2 keeps at - 2
    // inside the array.
    if (at < 2 || at >= bb_uzar_UZAR_Creds) return;
    if (!(bb_uzar_UZAR_Cred[at - 2] == String(kPlayerHeading)) || !(bb_uzar_UZAR_Cred[at - 1] == String(kPlayerLeadIn)))
        return;
    bb_uzar_UZAR_Cred[at] = bb_uzar_MyName();
}

using uzar::ControlHeld;

// Every fade and zoom on this screen goes through this clamp to 0..1.
float Clamp01(double x) { return static_cast<float>(uzar::Clamp(x, 0.0, 1.0)); }

// Draws one glow layer centred on the virtual screen. The size, colour and rotation it sets stay
// in the drawing style, which is why bb_uzar_Credits resets the style before its text.
void Glow(int frame, float scaleX, float scaleY, float r, float g, float b, float alpha, float rotation) {
    const float w = static_cast<float>(bb_uzar_jscrw / 2), h = static_cast<float>(bb_uzar_jscrh / 2);
    bb_uzar_SetSize(scaleX, scaleY);
    bb_uzar_SetCol(r, g, b, alpha);
    bb_uzar_SetRot(rotation);
    bb_uzar_DrawImg(kGlowSet, w, h, frame);
}

}  // namespace

int bb_uzar_AddCredit(String heading, String line1, String line2, String line3, String line4) {
    const int at = bb_uzar_UZAR_Creds;
    // A negative count or a record that would pass the array's end is dropped, leaving the count
    // unchanged.
    if (at < 0 || at + kRecord > bb_uzar_UZAR_Cred.Length()) return 0;
    const String lines[kRecord] = {heading, line1, line2, line3, line4};
    for (int i = 0; i < kRecord; ++i) bb_uzar_UZAR_Cred[at + i] = lines[i];
    bb_uzar_UZAR_Creds = at + kRecord;
    return 0;
}

int bb_uzar_DefaultCredits() {
    // No line is longer than 30 characters: at the record's size that keeps
    // it clear of the heading list on a wide screen.
    bb_uzar_AddCredit("Plimwick", "A tower-painting arcade game", "made in this repository", "with its own engine",
                      "and framework");
    bb_uzar_AddCredit("Language", "Written in", "C++20", "built with CMake and Ninja", "tested with GoogleTest");
    bb_uzar_AddCredit("Graphics", "Every picture painted by", "plim-assets", "from tools/assets", "");
    bb_uzar_AddCredit("Sound Effects", "Every sound synthesised by", "plim-assets", "from tools/assets", "");
    bb_uzar_AddCredit("Music", "Every tune synthesised by", "plim-assets", "from tools/assets", "");
    bb_uzar_AddCredit("Levels", "300 tower layouts written by", "plim-levelgen", "from tools/layoutgen",
                      "2 drawn by hand, 298 generated");
    bb_uzar_AddCredit("Font", "DejaVu Fonts", "(c) 2003 Bitstream, Inc.", "DejaVu changes are", "in the public domain");
    bb_uzar_AddCredit("Window and Input", "GLFW", "(c) 2002-2006 Marcus Geelnard", "(c) 2006-2019 Camilla Loewy",
                      "zlib/libpng licence");
    bb_uzar_AddCredit("Audio", "OpenAL Soft", "(c) 1999-2014 the OpenAL team", "GNU LGPL version 2 or later",
                      "linked as a shared library");
    bb_uzar_AddCredit("Images, Tunes and Glyphs", "stb_image and stb_vorbis", "stb_truetype, stb_image_write",
                      "by Sean Barrett", "public domain or MIT licence");
    bb_uzar_AddCredit("Ogg Vorbis", "libvorbis and libogg", "(c) 2002-2020", "Xiph.org Foundation", "BSD licence");
    bb_uzar_AddCredit("Compression", "zlib", "(c) 1995-2013", "Jean-loup Gailly, Mark Adler", "zlib licence");
    gPlayerLine = bb_uzar_UZAR_Creds + 2;
    bb_uzar_AddCredit(kPlayerHeading, kPlayerLeadIn, bb_uzar_MyName(), "", "");
    if (gPlayerLine + 2 >= bb_uzar_UZAR_Creds) gPlayerLine = -1;
    return 0;
}

int bb_uzar_Credits() {
    const int w = bb_uzar_jscrw, h = bb_uzar_jscrh;
    const double t = bb_app_Millisecs();
    RefreshPlayerName();

    // Timing: one degree per update, five while a direction is held.
    const bool fast = ControlHeld(ctlUp) || ControlHeld(ctlLeft) || ControlHeld(ctlRight) || ControlHeld(ctlDown);
    // Example at fast speed: 268 becomes 273, wraps to -87, and the next record starts five lines
    // on. The wrap falls where the sine is about -1, so the text zoom and every glow are clamped
    // to 0 and the record changes unseen.
    int angle = bb_uzar_UZAR_CredTickA + (fast ? kFastStep : 1);
    if (angle > kLastAngle) {
        angle -= 360;
        bb_uzar_UZAR_CredTickB += kRecord;
    }
    bb_uzar_UZAR_CredTickA = angle;
    // The last record (the game's empty one) is never shown in the middle.
    if (bb_uzar_UZAR_CredTickB < 0 || bb_uzar_UZAR_CredTickB >= bb_uzar_UZAR_Creds - kRecord) bb_uzar_UZAR_CredTickB = 0;
    // With one record or none this resets every update, and the middle record below is drawn only
    // when five lines exist from first.
    const int first = bb_uzar_UZAR_CredTickB;

    uzar::OverlayBackdrop();

    // Buttons 1 to 3, pause or any mouse press close the screen, but only while the lockClose slot
    // is zero; that slot is cleared on every update in which none of them is held.
    const bool closing = ControlHeld(ctlButton1) || ControlHeld(ctlButton1 + 1) || ControlHeld(ctlButton1 + 2) ||
                         ControlHeld(ctlPause) || bb_uzar_mdAll != 0;
    if (!closing) {
        bb_uzar_kdis[lockClose] = 0;
    } else if (bb_uzar_kdis[lockClose] == 0) {
        bb_uzar_LockKeys();
        bb_uzar_UZAR_OptCred = kOverlayNone;
        uzar::OverlaySound(uzar::kDoneSound);
    }

    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    bb_uzar_SetSize(0.5f, kSameScale);
    bb_uzar_Text(96, 24, "A Game by", 1, 1);
    bb_uzar_Text(96, 52, "the Plimwick team", 1, 1);
    bb_uzar_Text(96, 80, "for", 1, 1);
    bb_uzar_SetSize(1, kSameScale);
    bb_uzar_DrawImg(kIconsSet, 96, 128, kMakerFrame);

    bb_uzar_SetSize(0.5f, kSameScale);
    bb_uzar_Text(fw - 96, fh - 128, "Created using", 1, 1);
    bb_uzar_SetSize(1, kSameScale);
    bb_uzar_DrawImg(kIconsSet, fw - 96, fh - 80, kEngineFrame);
    bb_uzar_SetSize(0.5f, kSameScale);
    bb_uzar_Text(fw - 96, fh - 32, "its own engine", 1, 1);

    const double s = uzar::SinDeg(angle);
    // Each layer's scale follows the sine with its own offset, so the layers open one after
    // another: layer 3 is full once the sine reaches -0.8, layer 2 only at -0.65, and all are gone
    // at -0.9 or lower.
    const float grow3 = Clamp01(10 * s + 9) * 1.9f;
    Glow(3, grow3, grow3, 255, 255, 255, 0.1f, 0);
    const float grow1 = Clamp01(10 * s + 8.5) * 1.7f;
    Glow(1, grow1, grow1, 255, 255, 0, 0.4f, static_cast<float>(t / 22));
    const float u = Clamp01(10 * s + 8);
    // Frame 0's width also swings with the clock, between -1.5u and 1.5u.
    Glow(0, static_cast<float>(1.5 * u * uzar::SinDeg(t / 27.5)), 1.5f * u, 255, 128, 0, 0.4f,
         static_cast<float>(t / 11.5));
    const float grow2 = Clamp01(10 * s + 7.5) * 1.3f;
    Glow(2, grow2, grow2, 0, 128, 255, 0.4f, static_cast<float>(-t / 15));

    bb_uzar_ResetDraw();
    // The record's zoom is full for sines from -0.5 up and 0 at -0.6 or below; the five lines are
    // centred on the third, 32 units apart at full zoom.
    const float z = Clamp01(10 * s + 6);
    bb_uzar_SetSize(0.75f * z, kSameScale);
    if (first + kRecord <= bb_uzar_UZAR_Creds) {
        for (int line = 0; line < kRecord; ++line)
            bb_uzar_Text(static_cast<float>(w / 2), static_cast<float>(h / 2) + (line - 2) * 32 * z,
                         bb_uzar_UZAR_Cred[first + line], 1, 1);
    }

    bb_uzar_ResetDraw();
    bb_uzar_SetSize(0.25f, kSameScale);
    if (bb_uzar_UZAR_Creds > 0) {
        for (int k = 0; k < kHeadings; ++k) {
            bb_uzar_Alpha(Clamp01((16 - k) * 0.05));
            const int at = (first + kRecord * k) % bb_uzar_UZAR_Creds;
            bb_uzar_Text(8, fh - 192 + 12 * k, bb_uzar_UZAR_Cred[at], 0, 1);
        }
    }

    bb_uzar_ResetDraw();
    bb_uzar_SetSize(0.5f, kSameScale);
    // Top-right: games played from the settings, then the real window size.
    bb_uzar_Text(fw - 4, 4, "Plays : " + String(bb_uzar_UZAR_Set[setGamesPlayed]), 2, 0);
    bb_uzar_Text(fw - 4, 26, String(bb_uzar_RealW) + ":" + String(bb_uzar_RealH), 2, 0);
    bb_uzar_ResetDraw();
    return 0;
}
