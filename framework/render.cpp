// The replay of the handed-over draw list; the only place the framework draws
// through the graphics module.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/app/app.h"
#include "engine/graphics/graphics.h"
#include "framework/draw.h"
#include "framework/numeric.h"
#include "framework/settings.h"
#include "framework/state.h"

namespace {

// Window size in pixels to the virtual screen: the longer side becomes the
// target size. Worked out in integers so that 1920 x 1080 gives exactly
// 800 x 450, where float division would land a hair below.
void LayOut(int w, int h) {
    const int longer = std::max(w, h);
    const int target = bb_uzar_UZAR_TargetSize;
    bb_uzar_UZAR_Scale = std::max(static_cast<float>(w) / static_cast<float>(target),
                                  static_cast<float>(h) / static_cast<float>(target));
    bb_uzar_jscrw = static_cast<int>(static_cast<std::int64_t>(w) * target / longer);
    bb_uzar_jscrh = static_cast<int>(static_cast<std::int64_t>(h) * target / longer);
}

void CountRender() {
    float *data = bb_uzar_UZAR_Data.Data();
    data[dataRendersTotal] += 1;
    data[dataRenderCount] += 1;
    if (std::fabs(static_cast<double>(bb_app_Millisecs()) - data[dataRenderClock]) >= 1000) {
        data[dataRenderRate] = data[dataRenderCount];
        data[dataRenderCount] = 0;
        data[dataRenderClock] = static_cast<float>(bb_app_Millisecs());
    }
}

void DrawBackground(int w, int h) {
    const float *style = bb_uzar_UZAR_DrawStyle.Data();
    if (bb_uzar_UZAR_Paused == 1) {
        bb_graphics_SetColor(0, 0, 0);
        bb_graphics_SetAlpha(1);
    } else {
        bb_graphics_SetColor(style[clsRed], style[clsGreen], style[clsBlue]);
        bb_graphics_SetAlpha(style[clsAlpha]);
    }
    bb_graphics_DrawRect(-128, -128, static_cast<float>(w + 256), static_cast<float>(h + 256));
}

void SetView(int w, int h) {
    const float s = static_cast<float>(bb_uzar_UZAR_Set[setOverscan]);
    const float f = (1.0f - 2.0f * s / 101.0f) * bb_uzar_UZAR_Scale;
    bb_graphics_SetMatrix(f, 0, 0, f, 0, 0);
    const float shiftY = w > 0 ? 10.0f * s * static_cast<float>(h) / static_cast<float>(w) : 0.0f;
    bb_graphics_Transform(1, 0, 0, 1, 10.0f * s, shiftY);
    bb_graphics_SetBlend(0);
}

void DrawImageEntry(const float *e) {
    const int set = uzar::Floor(e[entrySet]);
    if (set < 0 || set >= bb_uzar_UZAR_Img.Length()) return;
    // A set that failed to load, or whose frames changed since recording,
    // is skipped rather than drawn from nothing.
    c_Image *image = bb_uzar_UZAR_Img[set];
    const int frame = uzar::Floor(e[entryFrame]);
    if (!image || frame < 0 || frame >= image->m_frames.Length()) return;
    bb_graphics_DrawImage2(image, e[entryX], e[entryY], e[styleRotation], e[styleScaleX], e[styleScaleY], frame);
}

void DrawTriangle(const float *e) {
    static Array<float> points(6);
    float *p = points.Data();
    p[0] = e[entryX];
    p[1] = e[entryY];
    p[2] = e[entryX2];
    p[3] = e[entryY2];
    p[4] = e[entryX3];
    p[5] = e[entryY3];
    bb_graphics_DrawPoly(points);
}

// Bit-for-bit equality (a NaN equals itself, 0 and -0 differ); memcpy
// rather than std::bit_cast so every standard library in use builds it.
bool Same(float a, float b) {
    std::uint32_t x = 0, y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

// Every entry carries its style, but runs of entries share it: a value the
// context already holds is not handed over again, which leaves the context
// and the renderer exactly as the repeated call would.
void ApplyStyle(const float *e) {
    const c_GraphicsContext *g = bb_graphics_context;
    if (!Same(g->m_alpha, e[styleAlpha])) bb_graphics_SetAlpha(e[styleAlpha]);
    if (!Same(g->m_colorR, e[styleRed]) || !Same(g->m_colorG, e[styleGreen]) || !Same(g->m_colorB, e[styleBlue]))
        bb_graphics_SetColor(e[styleRed], e[styleGreen], e[styleBlue]);
}

void Replay() {
    const float *list = bb_uzar_UZAR_Buffer.Data();
    for (int i = 0; i < bb_uzar_Bufferup; ++i) {
        const float *e = list + i * kEntrySize;
        ApplyStyle(e);
        switch (uzar::Trunc(e[entryKind])) {
            case DrawKindImage: DrawImageEntry(e); break;
            case DrawKindRect: bb_graphics_DrawRect(e[entryX], e[entryY], e[entryW], e[entryH]); break;
            case DrawKindOval: bb_graphics_DrawOval(e[entryX], e[entryY], e[entryW], e[entryH]); break;
            case DrawKindTriangle: DrawTriangle(e); break;
            case DrawKindLine: bb_graphics_DrawLine(e[entryX], e[entryY], e[entryX2], e[entryY2]); break;
            case DrawKindSkew:
                // The skew replaces the whole view, overscan included.
                bb_graphics_SetMatrix(bb_uzar_UZAR_Scale, e[styleSkewY], e[styleSkewX], bb_uzar_UZAR_Scale, 0, 0);
                break;
            default: break;
        }
    }
}

}  // namespace

int bb_uzar_RenderWorld() {
    bb_uzar_UZAR_Orientation = bb_uzar_jscrh > bb_uzar_jscrw ? 1 : 0;
    for (int set = 0; set <= 99; ++set)
        if (bb_uzar_UZAR_ImgD[set] <= 0) bb_uzar_UZAR_ImgD[set] = 1;
    bb_uzar_Bufferup = std::min(bb_uzar_Bufferup, kMaxReplayed);
    CountRender();

    const int w = bb_app_DeviceWidth();
    const int h = bb_app_DeviceHeight();
    bb_uzar_RealW = bb_uzar_WRealW = w;
    bb_uzar_RealH = bb_uzar_WRealH = h;
    // A window without area (none yet, or minimised to nothing) keeps the
    // last layout and shows nothing.
    if (w > 0 && h > 0) {
        LayOut(w, h);
        DrawBackground(w, h);
        SetView(w, h);
        Replay();
    }

    bb_uzar_ResetDraw();
    bb_uzar_UZAR_Data[dataSprites] = static_cast<float>(bb_uzar_Bufferup);
    bb_uzar_UZAR_ScrollX = (bb_uzar_scrx - bb_uzar_aimx) * 0.125f;
    bb_uzar_scrx -= bb_uzar_UZAR_ScrollX;
    bb_uzar_UZAR_ScrollY = (bb_uzar_scry - bb_uzar_aimy) * 0.125f;
    bb_uzar_scry -= bb_uzar_UZAR_ScrollY;
    return 0;
}
