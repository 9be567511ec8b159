/*
 * Keeps the drawing style and records the draw list. The style setters only change
 * bb_uzar_UZAR_DrawStyle, while each recording call takes the next entry through NewEntry, which
 * copies style slots 0 to 8 into it. A setter therefore affects only entries recorded after it,
 * and skew changes are also recorded as entries of their own. bb_uzar_Buffer ends an update by
 * copying the list into bb_uzar_UZAR_Buffer.
 */
#include "framework/draw.h"

#include "framework/numeric.h"
#include "framework/particles.h"
#include "framework/state.h"
#include "framework/text.h"

using uzar::Clamp;

namespace {

// Palette of bb_uzar_Ink: red, green and blue factors by type 1..9; other
// types take the grey of entry 0.
constexpr float kInk[10][3] = {
    {0.3f, 0.3f, 0.3f}, {1, 0.1f, 0.1f}, {1, 0.5f, 0.1f}, {1, 1, 0.1f},    {0.1f, 1, 0.1f},
    {0.1f, 1, 1},       {0.1f, 0.1f, 1}, {0.5f, 0.1f, 1}, {1, 0.1f, 0.5f}, {1, 1, 1},
};

// The next free entry with the style stamped in and its kind written, or
// null once the list is full.
float *NewEntry(int kind) {
    // Entries run from index 0 to kLastRecorded, so 5001 fit; later calls return null, and callers
    // write only through a non-null entry.
    if (bb_uzar_Sprtup > kLastRecorded) {
        static bbWarning full("uzar");
        full.Report([] {
            return "draw list full at " + String(kLastRecorded + 1) + " entries; later entries are dropped";
        });
        return nullptr;
    }
    float *entry = bb_uzar_UZAR_Draw.Data() + bb_uzar_Sprtup * kEntrySize;
    const float *style = bb_uzar_UZAR_DrawStyle.Data();
    for (int slot = 0; slot < kStyleStamped; ++slot) entry[slot] = style[slot];
    entry[entryKind] = static_cast<float>(kind);
    ++bb_uzar_Sprtup;
    return entry;
}

// The hue-wheel colour of InkRot and BGRot into three consecutive slots.
void HueInto(int firstSlot, float angle, float saturation, float brightness) {
    // Each channel is the cosine at the angle plus 0, 120 and 240 degrees, swung by half the
    // saturation around 0.5 and lifted by brightness - 1, then scaled to 0..255; angle 0,
    // saturation 1 and brightness 1 give 255, 63.75 and 63.75.
    const double k = saturation * 0.5;
    const double m = brightness - 1.0;
    for (int channel = 0; channel < 3; ++channel) {
        double value = (uzar::CosDeg(angle + 120.0 * channel) * k + 0.5 + m) * 255.0;
        bb_uzar_UZAR_DrawStyle[firstSlot + channel] = static_cast<float>(Clamp(value, 0.0, 255.0));
    }
}

int RecordBox(int kind, float x, float y, float w, float h, float hx, float hy) {
    if (float *entry = NewEntry(kind)) {
        // Stores the top-left corner: with w 40 and hx 1, the box starts at x - 20.
        entry[entryX] = x - w * hx * 0.5f;
        entry[entryY] = y - h * hy * 0.5f;
        entry[entryW] = w;
        entry[entryH] = h;
    }
    return 0;
}

}  // namespace

int bb_uzar_ResetDraw() {
    float *style = bb_uzar_UZAR_DrawStyle.Data();
    // The skew is zeroed before the entry is taken, so the recorded entry carries the zero skew in
    // its copied slots; with an empty list nothing is recorded.
    if (bb_uzar_Sprtup > 0 && (style[styleSkewX] != 0 || style[styleSkewY] != 0)) {
        // What follows must be drawn unskewed again.
        style[styleSkewX] = 0;
        style[styleSkewY] = 0;
        NewEntry(DrawKindSkew);
    }
    // The background slots are left as they are.
    style[styleAlpha] = 1;
    style[styleRed] = style[styleGreen] = style[styleBlue] = 255;
    style[styleScaleX] = style[styleScaleY] = 1;
    style[styleRotation] = 0;
    style[styleSkewX] = style[styleSkewY] = 0;
    return 0;
}

int bb_uzar_SetCol(float r, float g, float b, float a) {
    float *style = bb_uzar_UZAR_DrawStyle.Data();
    style[styleRed] = Clamp(r, 0.0f, 255.0f);
    style[styleGreen] = Clamp(g, 0.0f, 255.0f);
    style[styleBlue] = Clamp(b, 0.0f, 255.0f);
    if (a != kKeepAlpha) style[styleAlpha] = Clamp(a, 0.0f, 1.0f);
    return 0;
}

int bb_uzar_Alpha(float a) {
    bb_uzar_UZAR_DrawStyle[styleAlpha] = Clamp(a, 0.0f, 1.0f);
    return 0;
}

int bb_uzar_SetSize(float x, float y) {
    bb_uzar_UZAR_DrawStyle[styleScaleX] = x;
    bb_uzar_UZAR_DrawStyle[styleScaleY] = y == kSameScale ? x : y;
    return 0;
}

int bb_uzar_SetRot(float degrees) {
    bb_uzar_UZAR_DrawStyle[styleRotation] = degrees;
    return 0;
}

int bb_uzar_SetSkew(float x, float y) {
    bb_uzar_UZAR_DrawStyle[styleSkewX] = x;
    bb_uzar_UZAR_DrawStyle[styleSkewY] = y;
    // Unlike the other setters, this records an entry at once, carrying the new skew to that point
    // in the list.
    NewEntry(DrawKindSkew);
    return 0;
}

int bb_uzar_Ink(int type, float brightness) {
    // Type 2 at brightness 1 gives 255, 127.5 and 25.5; a brightness above 1 saturates channels at
    // 255.
    const float *factors = kInk[type >= 1 && type <= 9 ? type : 0];
    for (int channel = 0; channel < 3; ++channel)
        bb_uzar_UZAR_DrawStyle[styleRed + channel] = Clamp(brightness * factors[channel] * 255.0f, 0.0f, 255.0f);
    return 0;
}

int bb_uzar_InkRot(float angle, float saturation, float brightness) {
    HueInto(styleRed, angle, saturation, brightness);
    return 0;
}

int bb_uzar_BGRot(float angle, float saturation, float brightness) {
    HueInto(clsTargetRed, angle, saturation, brightness);
    // Sets the colour the background fades toward and makes the background fully opaque.
    bb_uzar_UZAR_DrawStyle[clsAlpha] = 1;
    return 0;
}

int bb_uzar_SetCLSCol(int r, int g, int b, float a) {
    float *style = bb_uzar_UZAR_DrawStyle.Data();
    style[clsTargetRed] = static_cast<float>(Clamp(r, 0, 255));
    style[clsTargetGreen] = static_cast<float>(Clamp(g, 0, 255));
    style[clsTargetBlue] = static_cast<float>(Clamp(b, 0, 255));
    style[clsAlpha] = Clamp(a, 0.0f, 1.0f);
    return 0;
}

int bb_uzar_Rect(float x, float y, float w, float h, float hx, float hy) {
    return RecordBox(DrawKindRect, x, y, w, h, hx, hy);
}

int bb_uzar_Oval(float x, float y, float w, float h, float hx, float hy) {
    return RecordBox(DrawKindOval, x, y, w, h, hx, hy);
}

int bb_uzar_Line(float x1, float y1, float x2, float y2) {
    if (float *entry = NewEntry(DrawKindLine)) {
        entry[entryX] = x1;
        entry[entryY] = y1;
        entry[entryX2] = x2;
        entry[entryY2] = y2;
    }
    return 0;
}

int bb_uzar_Triangle(float x1, float y1, float x2, float y2, float x3, float y3) {
    if (float *entry = NewEntry(DrawKindTriangle)) {
        entry[entryX] = x1;
        entry[entryY] = y1;
        entry[entryX2] = x2;
        entry[entryY2] = y2;
        entry[entryX3] = x3;
        entry[entryY3] = y3;
    }
    return 0;
}

int bb_uzar_DrawImg(int set, float x, float y, int frame) {
    if (set < 1 || set > 99) {
        static bbWarning outside("uzar");
        outside.Report([&] { return "DrawImg of image set " + String(set) + ", sets are 1 to 99; not recorded"; });
        return 0;
    }
    // A set whose frame count was never given counts as one frame (the
    // replay does the same) instead of dividing by zero.
    int frames = bb_uzar_UZAR_ImgD[set];
    if (frames <= 0) frames = 1;
    if (float *entry = NewEntry(DrawKindImage)) {
        entry[entrySet] = static_cast<float>(set);
        entry[entryX] = x;
        entry[entryY] = y;
        // The frame wraps within the set: frame 5 of a three-frame set records frame 2.
        entry[entryFrame] = static_cast<float>(frame % frames);
    }
    return 0;
}

int bb_uzar_Buffer() {
    bb_uzar_DoParticles();
    if (bb_uzar_UZAR_DebugMode == 1) {
        bb_uzar_ResetDraw();
        bb_uzar_SetSize(0.5f, 0.5f);
        // The frame-rate line is recorded only in debug mode 1, and only while bb_uzar_UZAR_Font
        // is non-zero.
        if (bb_uzar_UZAR_Font != 0) {
            const float *data = bb_uzar_UZAR_Data.Data();
            String line = "Update " + String(uzar::Trunc(data[dataUpdateRate])) + " - Render " +
                          String(uzar::Trunc(data[dataRenderRate])) + " (" + String(uzar::Trunc(data[dataSprites])) +
                          " sprites)";
            bb_uzar_Text(16, static_cast<float>(bb_uzar_jscrh - 32), line, 0, 0);
        }
    }
    // Only a list longer than kMinHandOver is copied and restarted; a shorter one keeps
    // bb_uzar_Sprtup, so the next update's entries are added after it.
    if (bb_uzar_Sprtup > kMinHandOver) {
        const float *from = bb_uzar_UZAR_Draw.Data();
        float *to = bb_uzar_UZAR_Buffer.Data();
        const int count = bb_uzar_Sprtup * kEntrySize;
        for (int i = 0; i < count; ++i) to[i] = from[i];
        bb_uzar_Bufferup = bb_uzar_Sprtup;
        bb_uzar_Sprtup = 0;
    }
    return 0;
}
