// A small software painter for the asset generator: an RGBA canvas, shapes
// given as signed distance functions (negative inside, in pixels) and drawn
// with one pixel of anti-aliasing, sampled distance fields for text and
// masks, and PNG output.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace art {

struct RGBA {
    float r = 0, g = 0, b = 0, a = 0;  // straight alpha, 0..1
};

inline RGBA Hex(std::uint32_t rgb, float a = 1) {
    return {((rgb >> 16) & 255) / 255.f, ((rgb >> 8) & 255) / 255.f, (rgb & 255) / 255.f, a};
}
inline RGBA Mix(RGBA x, RGBA y, float t) {
    t = std::clamp(t, 0.f, 1.f);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
inline RGBA Shade(RGBA c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
inline RGBA WithAlpha(RGBA c, float a) { return {c.r, c.g, c.b, a}; }
inline float Smooth(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
    return t * t * (3 - 2 * t);
}

// Signed distances of basic shapes at a point.
inline float Circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }
inline float Box(float x, float y, float cx, float cy, float hw, float hh, float round = 0) {
    float qx = std::fabs(x - cx) - hw + round, qy = std::fabs(y - cy) - hh + round;
    return std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - round;
}
inline float Segment(float x, float y, float ax, float ay, float bx, float by, float r) {
    float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    float h = std::clamp((px * dx + py * dy) / std::max(dx * dx + dy * dy, 1e-6f), 0.f, 1.f);
    return std::hypot(px - dx * h, py - dy * h) - r;
}
inline float Ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    // First-order distance (value over gradient length): exact on the axes and
    // close enough elsewhere for one pixel of anti-aliasing.
    float nx = (x - cx) / rx, ny = (y - cy) / ry;
    float k = std::hypot(nx, ny), g = std::hypot(nx / rx, ny / ry);
    return g > 1e-6f ? (k - 1) * k / g : -std::min(rx, ry);
}

struct Pt {
    float x, y;
};
float Polygon(float x, float y, const std::vector<Pt> &pts);
// A regular star (points >= 3) or polygon (inner == outer), first point up.
std::vector<Pt> StarPoints(float cx, float cy, float outer, float inner, int points, float turn = 0);

// A distance field sampled on a grid (one value per pixel centre).
struct Field {
    int w = 0, h = 0;
    float ox = 0, oy = 0;  // where the grid's corner lies on the canvas
    std::vector<float> d;
    float At(float x, float y) const;  // bilinear, far outside beyond the edges
};

class Canvas {
public:
    Canvas() = default;
    Canvas(int w, int h) : w_(w), h_(h), p_(static_cast<std::size_t>(w) * h) {}

    int W() const { return w_; }
    int H() const { return h_; }
    RGBA Get(int x, int y) const;  // straight alpha
    void Put(int x, int y, RGBA c);
    // Paints colour c over the pixel with the given coverage.
    void Over(int x, int y, RGBA c, float cover = 1);

    // Fills where sdf(x, y) < 0 inside the box [x0, x1) × [y0, y1), each
    // pixel painted with paint(x, y) at its centre.
    template <class Sdf, class Paint>
    void Shape(float x0, float y0, float x1, float y1, Sdf sdf, Paint paint) {
        int ix0 = std::max(0, int(std::floor(x0)) - 1), iy0 = std::max(0, int(std::floor(y0)) - 1);
        int ix1 = std::min(w_, int(std::ceil(x1)) + 1), iy1 = std::min(h_, int(std::ceil(y1)) + 1);
        for (int y = iy0; y < iy1; ++y)
            for (int x = ix0; x < ix1; ++x) {
                float px = x + 0.5f, py = y + 0.5f;
                float cov = std::clamp(0.5f - sdf(px, py), 0.f, 1.f);
                if (cov > 0) Over(x, y, paint(px, py), cov);
            }
    }
    template <class Sdf>
    void Fill(Sdf sdf, RGBA c) {
        Shape(0, 0, w_, h_, sdf, [&](float, float) { return c; });
    }
    // The same, looking only inside the box around a small shape.
    template <class Sdf>
    void FillIn(float x0, float y0, float x1, float y1, Sdf sdf, RGBA c) {
        Shape(x0, y0, x1, y1, sdf, [&](float, float) { return c; });
    }
    // The shape with a dark rim of the given width around it.
    template <class Sdf, class Paint>
    void Outlined(Sdf sdf, Paint paint, RGBA rim, float width) {
        Shape(0, 0, w_, h_, [&](float x, float y) { return sdf(x, y) - width; }, [&](float, float) { return rim; });
        Shape(0, 0, w_, h_, sdf, paint);
    }

    void Blit(const Canvas &src, int dx, int dy);  // src painted over this
    // A part of src (sx, sy, sw, sh) enlarged k times, pixel for pixel.
    void BlitScaled(const Canvas &src, int sx, int sy, int sw, int sh, int dx, int dy, int k);
    void Tint(RGBA c);                             // multiplies every pixel
    bool Save(const std::string &path) const;

private:
    int w_ = 0, h_ = 0;
    std::vector<RGBA> p_;  // premultiplied
};

// The signed distance field of a coverage mask (values 0..1, w × h),
// measured in units of one mask pixel divided by `down`, at the centres of
// a grid `down` times coarser: draw shapes at high resolution, get a smooth
// field at the target size.
Field MaskField(const std::vector<float> &mask, int w, int h, int down);

// A deterministic random source for textures and layouts of art.
class Random {
public:
    explicit Random(std::uint64_t seed) : s_(seed) {}
    std::uint64_t Next();
    float Real() { return static_cast<float>(Next() >> 40) / static_cast<float>(1 << 24); }
    float Range(float lo, float hi) { return lo + (hi - lo) * Real(); }
    int Int(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1)); }

private:
    std::uint64_t s_;
};

// Smooth value noise in 0..1 with the given cell size, wrapping every `period` cells.
float Noise(float x, float y, float cell, std::uint32_t seed, int period = 256);

}  // namespace art
