#include "framework/text.h"

#include "engine/app/app.h"
#include "framework/draw.h"
#include "framework/numeric.h"
#include "framework/state.h"

namespace {

// Advance of characters outside the kerning table, of an icon, and the
// estimate's width of an icon.
constexpr int kOtherAdvance = 28;
constexpr int kIconAdvance = 56;
constexpr int kIconEstimate = 30;
constexpr int kLineHeight = 44;
constexpr int kFirstGlyph = 32;
constexpr int kLastKerned = 141;

struct Icon {
    int letter;
    int pad;       // joystick and pointer
    int keyboard;
    int blink;     // joystick only, 0 = none
};

constexpr Icon kIcons[] = {
    {'J', 96, 112, 109},  {'K', 97, 113, 109},  {'L', 98, 114, 109},  {'I', 99, 115, 109},
    {'U', 100, 116, 110}, {'O', 101, 117, 110}, {'Q', 102, 118, 0},   {'E', 103, 119, 0},
    {'F', 104, 120, 0},   {'W', 105, 121, 104}, {'S', 106, 122, 104}, {'A', 107, 123, 104},
    {'D', 108, 124, 104},
};

// The font frame showing the icon for a letter under the guessed control
// method; with a joystick some icons blink to a second frame.
int IconFrame(int letter) {
    const bool keyboard = bb_uzar_KeyPadMouse == 0;
    for (const Icon &icon : kIcons) {
        if (icon.letter != letter) continue;
        if (keyboard) return icon.keyboard;
        if (bb_uzar_KeyPadMouse == 1 && icon.blink != 0) {
            int phase = bb_app_Millisecs() % 500;
            if (phase < 0) phase += 500;
            if (phase < 200) return icon.blink;
        }
        return icon.pad;
    }
    return keyboard ? letter + 16 : letter;
}

int Advance(int code) {
    if (code >= kFirstGlyph && code <= kLastKerned) return bb_uzar_UZAR_FontKern[code - kFirstGlyph];
    return kOtherAdvance;
}

// The text with one space in front, without building it.
class Spaced {
public:
    explicit Spaced(const String &text) : units_(text.Data()), length_(text.Length() + 1) {}
    int Length() const { return length_; }
    int operator[](int i) const { return i == 0 ? ' ' : units_[i - 1]; }

private:
    const char16_t *units_;
    int length_;
};

}  // namespace

int bb_uzar_Text(float x, float y, String text, float alignX, float alignY, float wavePhase, float waveAmp) {
    if (bb_uzar_UZAR_Font == 0) return 0;
    const Spaced s(text);
    const int n = s.Length();
    const double sx = bb_uzar_UZAR_DrawStyle[styleScaleX];
    const double sy = bb_uzar_UZAR_DrawStyle[styleScaleY];
    const double rot = uzar::Trunc(bb_uzar_UZAR_DrawStyle[styleRotation]);

    // Width estimate for the alignment: every character but the last.
    int width = 0;
    for (int i = 0; i < n - 1; ++i) {
        const int c = s[i];
        if (c >= kFirstGlyph && c <= kLastKerned) {
            width = uzar::Trunc(width + bb_uzar_UZAR_FontKern[c - kFirstGlyph] * sx);
        } else if (c == kIconEscape) {
            width = uzar::Trunc(width + kIconEstimate * sx);
            ++i;
        }
    }

    using uzar::CosDeg;
    using uzar::SinDeg;
    const double x0 = x + SinDeg(-90 - rot) * width * alignX * 0.5 + SinDeg(-rot) * kLineHeight * sx * (alignY - 1) * 0.5;
    const double y0 = y - CosDeg(-90 - rot) * width * alignX * 0.5 - CosDeg(-rot) * kLineHeight * sy * (alignY - 1) * 0.5;
    const int margin = 128 + bb_uzar_overscan;
    const int font = bb_uzar_UZAR_Font;
    double cx = x0, cy = y0;
    int line = 0;
    int p = 0;
    while (p < n) {
        const int c = s[p];
        int k = Advance(c);
        int frame = c - kFirstGlyph;
        if (c == kIconEscape) {
            // The letter after the escape picks the icon; a trailing escape
            // shows nothing.
            frame = p + 1 < n ? IconFrame(s[p + 1]) : 0;
            k = kIconAdvance;
            ++p;
        } else if (c == '\\' && p + 1 < n && s[p + 1] == 'n') {
            ++line;
            p += 2;
            cx = x0 + SinDeg(180 - rot) * line * k * sy + SinDeg(90 - rot) * (k + 16) * sx;
            cy = y0 - CosDeg(180 - rot) * (k + 16) * sy * line;
            continue;
        }
        ++p;
        if (c == 0) continue;
        if (frame >= 1 && frame <= 127 && cx > -margin && cx < bb_uzar_jscrw + margin && cy > -margin &&
            cy < bb_uzar_jscrh + margin) {
            double glyphY = cy;
            if (waveAmp > 0) glyphY += waveAmp * SinDeg(cx * 0.5 + wavePhase);
            bb_uzar_DrawImg(font, static_cast<float>(cx), static_cast<float>(glyphY), frame);
        }
        cx += SinDeg(90 - rot) * k * sx;
        cy -= CosDeg(90 - rot) * (k - 7) * sx;
    }
    return uzar::Trunc(cx);
}

// -n would overflow for the most negative int; clamp n to the text first.
static int Within(int n, int length) { return n > length ? length : (n < -length ? -length : n); }

String bb_uzar_rstr(String s, int n, String pad) {
    String padded = s;
    for (int i = 0; i < 24; ++i) padded = pad + padded;
    if (n <= 0) return String();
    return padded.Slice(-Within(n, padded.Length()));
}

String bb_uzar_Left(String s, int n) { return s.Slice(0, Within(n, s.Length())); }

String bb_uzar_Right(String s, int n) { return s.Slice(-Within(n, s.Length())); }
