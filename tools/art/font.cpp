/*
 * Loads a TrueType file into memory and answers metric and rasterisation queries through
 * stb_truetype, whose font info is held behind an untyped pointer and cast back in each method.
 * TextField measures a line of text at a scale `super` times finer, squeezes it to fit a width
 * limit, rasterises each character into a coverage mask that covers only a padded band around the
 * text, and hands that mask to MaskField. The byte buffer must live as long as the info, since
 * stb_truetype reads glyph data from it on every call.
 */
#include "tools/art/font.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace art {

std::string FontPath(const char *file) { return std::string("/usr/share/fonts/truetype/dejavu/") + file; }

Font::Font(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    data_.assign(std::istreambuf_iterator<char>(in), {});
    auto *info = new stbtt_fontinfo;
    info_ = info;
    // Ok is false for a missing or empty file as well as for data stb_truetype rejects; the offset
    // picks the first font when the file is a collection.
    ok_ = !data_.empty() && stbtt_InitFont(info, data_.data(), stbtt_GetFontOffsetForIndex(data_.data(), 0)) != 0;
}

Font::~Font() { delete static_cast<stbtt_fontinfo *>(info_); }

// The top of 'H' in font units sets the scale, so a capital is px pixels tall: an 'H' 1500 units
// high at px 40 gives 40 / 1500 ≈ 0.027. The max keeps a glyph without height from dividing by
// zero.
float Font::ScaleForCapHeight(float px) const {
    int x0, y0, x1, y1;
    stbtt_GetCodepointBox(static_cast<stbtt_fontinfo *>(info_), 'H', &x0, &y0, &x1, &y1);
    return px / static_cast<float>(std::max(1, y1));
}

// Only the advance width is used; it is scaled horizontally by both the scale and stretchX.
float Font::Advance(int ch, float scale, float stretchX) const {
    int adv, lsb;
    stbtt_GetCodepointHMetrics(static_cast<stbtt_fontinfo *>(info_), ch, &adv, &lsb);
    return adv * scale * stretchX;
}

// stb_truetype returns the box in pixels with y growing downwards, so y0 is negative above the
// baseline.
void Font::Box(int ch, float scale, float stretchX, int box[4]) const {
    stbtt_GetCodepointBitmapBox(static_cast<stbtt_fontinfo *>(info_), ch, scale * stretchX, scale, &box[0], &box[1],
                                &box[2], &box[3]);
}

void Font::Draw(std::vector<float> &mask, int w, int h, float x, float baseline, int ch, float scale,
                float stretchX) const {
    auto *info = static_cast<stbtt_fontinfo *>(info_);
    // The position is split into a whole pixel and a fraction, and the fraction is rendered as a
    // subpixel shift: x 10.3 gives ix 10 and sx 0.3.
    float ix = std::floor(x), iy = std::floor(baseline);
    float sx = x - ix, sy = baseline - iy;
    int x0, y0, x1, y1;
    stbtt_GetCodepointBitmapBoxSubpixel(info, ch, scale * stretchX, scale, sx, sy, &x0, &y0, &x1, &y1);
    int gw = x1 - x0, gh = y1 - y0;
    // Characters without ink, such as a space, draw nothing.
    if (gw <= 0 || gh <= 0) return;
    std::vector<unsigned char> g(static_cast<std::size_t>(gw) * gh);
    stbtt_MakeCodepointBitmapSubpixel(info, g.data(), gw, gh, gw, scale * stretchX, scale, sx, sy, ch);
    for (int y = 0; y < gh; ++y)
        for (int xx = 0; xx < gw; ++xx) {
            int tx = static_cast<int>(ix) + x0 + xx, ty = static_cast<int>(iy) + y0 + y;
            if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
            float &m = mask[static_cast<std::size_t>(ty) * w + tx];
            // Taking the maximum rather than the sum keeps overlapping glyphs at coverage 1 or
            // below.
            m = std::max(m, g[static_cast<std::size_t>(y) * gw + xx] / 255.f);
        }
}

}  // namespace art

#include "tools/art/canvas.h"

namespace art {

Field TextField(const Font &font, const std::string &text, float capHeight, float stretchX, int w, int h, float cx,
                float baseline, float maxWidth, int super) {
    // Every length from here on is in mask pixels, `super` to a canvas pixel.
    const float scale = font.ScaleForCapHeight(capHeight * super);
    float width = 0;
    for (char ch : text) width += font.Advance(static_cast<unsigned char>(ch), scale, stretchX);
    // Example: a width of 480 mask pixels against maxWidth 100 at super 4 multiplies stretchX by
    // 400 / 480 and treats the width as 400.
    if (maxWidth > 0 && width > maxWidth * super) {
        stretchX *= maxWidth * super / width;
        width = maxWidth * super;
    }
    // Only the band around the text is measured, with room for wide rims
    // and glows; beyond it the field reads as far outside.
    const int pad = 64;
    // The band is in canvas pixels, clipped to the grid, with room above the baseline for tall
    // capitals and below it for descenders.
    const int x0 = std::max(0, static_cast<int>(cx - width / super / 2) - pad);
    const int x1 = std::min(w, static_cast<int>(cx + width / super / 2) + pad);
    const int y0 = std::max(0, static_cast<int>(baseline - capHeight * 1.4f) - pad);
    const int y1 = std::min(h, static_cast<int>(baseline + capHeight * 0.5f) + pad);
    const int bw = (x1 - x0) * super, bh = (y1 - y0) * super;
    std::vector<float> mask(static_cast<std::size_t>(bw) * bh);
    // The first character starts half the text width left of cx, measured inside the band.
    float x = (cx - x0) * super - width / 2;
    for (char ch : text) {
        font.Draw(mask, bw, bh, x, (baseline - y0) * super, static_cast<unsigned char>(ch), scale, stretchX);
        x += font.Advance(static_cast<unsigned char>(ch), scale, stretchX);
    }
    // MaskField measures at the canvas resolution, so only the band's corner needs placing.
    Field f = MaskField(mask, bw, bh, super);
    f.ox = static_cast<float>(x0);
    f.oy = static_cast<float>(y0);
    return f;
}

}  // namespace art
