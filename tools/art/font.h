// TrueType text for the generator: glyphs rasterised with stb_truetype into
// coverage masks, from which the painter makes outlines and glows.
#pragma once

#include <string>
#include <vector>

namespace art {

class Font {
public:
    explicit Font(const std::string &path);
    ~Font();
    Font(const Font &) = delete;
    Font &operator=(const Font &) = delete;
    bool Ok() const { return ok_; }

    // Scale factor for a font size given as the height of a capital letter.
    float ScaleForCapHeight(float px) const;
    // Advance of one character in pixels at the given scale and stretch.
    float Advance(int ch, float scale, float stretchX) const;
    // Adds one character to a mask (w × h, values 0..1) with its origin on
    // the baseline at (x, baseline).
    void Draw(std::vector<float> &mask, int w, int h, float x, float baseline, int ch, float scale,
              float stretchX) const;
    // Ink bounds of a character relative to its origin: x0, y0, x1, y1.
    void Box(int ch, float scale, float stretchX, int box[4]) const;

private:
    std::vector<unsigned char> data_;
    void *info_ = nullptr;
    bool ok_ = false;
};

// The Debian font files the art is rasterised from.
std::string FontPath(const char *file);

}  // namespace art

namespace art {

struct Field;

// The distance field of a line of text drawn with `font`, centred on cx with
// its baseline at `baseline`, on a w × h grid. Rendered `super` times finer
// and measured there, so outlines and glows stay smooth. Characters are
// stretched across by `stretchX` and squeezed further when the line is wider
// than maxWidth (0 for no limit).
Field TextField(const Font &font, const std::string &text, float capHeight, float stretchX, int w, int h, float cx,
                float baseline, float maxWidth = 0, int super = 4);

}  // namespace art
