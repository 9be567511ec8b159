/*
 * Draws art into a float canvas whose pixels are stored with colour premultiplied by alpha, and
 * writes it out as a PNG. Put and Over store premultiplied values, Get and Save divide the alpha
 * back out, and Blit composites a canvas that is already premultiplied. Shapes are described by
 * signed distances that are negative inside: Polygon computes them exactly, and MaskField derives
 * a coarser Field from a coverage mask using two distance transforms. Random and Noise supply
 * repeatable values from a seed.
 */
#include "tools/art/canvas.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <limits>

// PNG compression through zlib at a fast level: the big title sheets would
// take seconds with stb's own deflate.
namespace {
// Matches the compression hook of stb_image_write and ignores its quality argument in favour of
// zlib level 3; on any failure it frees the buffer and returns null.
unsigned char *FastDeflate(unsigned char *data, int len, int *outLen, int) {
    uLongf size = compressBound(static_cast<uLong>(len));
    auto *out = static_cast<unsigned char *>(std::malloc(size));
    if (out && compress2(out, &size, data, static_cast<uLong>(len), 3) == Z_OK) {
        *outLen = static_cast<int>(size);
        return out;
    }
    std::free(out);
    return nullptr;
}
}  // namespace
// This must be defined before the implementation include so that stb's PNG writer calls
// FastDeflate.
#define STBIW_ZLIB_COMPRESS FastDeflate
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace art {

// Takes the smallest distance from the point to any edge segment and flips the sign when a ray
// crossing count is odd. For the square (0,0),(2,0),(2,2),(0,2), the point (1,1) gives -1. Because
// j starts at the last vertex, the closing edge is included.
float Polygon(float x, float y, const std::vector<Pt> &v) {
    float d = std::numeric_limits<float>::max();
    bool inside = false;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        float ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
        float wx = x - v[i].x, wy = y - v[i].y;
        // The floor of 1e-9 keeps a repeated vertex, which makes a zero-length edge, from dividing
        // by zero.
        float h = std::clamp((wx * ex + wy * ey) / std::max(ex * ex + ey * ey, 1e-9f), 0.f, 1.f);
        d = std::min(d, std::hypot(wx - ex * h, wy - ey * h));
        if ((v[i].y > y) != (v[j].y > y) && x < (v[j].x - v[i].x) * (y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
            inside = !inside;
    }
    return inside ? -d : d;
}

// When inner equals outer this gives a regular polygon with `points` vertices; otherwise it gives
// 2*points vertices, outer on even indices and inner on odd. Angle 0 points up, so with points=5
// and turn=0 the first vertex is (cx, cy-outer).
std::vector<Pt> StarPoints(float cx, float cy, float outer, float inner, int points, float turn) {
    std::vector<Pt> v;
    const bool star = inner != outer;
    const int n = star ? points * 2 : points;
    for (int i = 0; i < n; ++i) {
        float a = turn + static_cast<float>(i) * 6.2831853f / n;
        float r = star && (i & 1) ? inner : outer;
        v.push_back({cx + std::sin(a) * r, cy - std::cos(a) * r});
    }
    return v;
}

// Interpolates bilinearly between stored samples; x = ox+0.5 lands exactly on column 0.
float Field::At(float x, float y) const {
    // Sample positions are pixel centres of the field's own grid.
    float fx = x - ox - 0.5f, fy = y - oy - 0.5f;
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    float tx = fx - x0, ty = fy - y0;
    auto get = [&](int xx, int yy) {
        // Positions outside the grid read as 1e4, meaning far outside.
        if (xx < 0 || yy < 0 || xx >= w || yy >= h) return 1e4f;
        return d[static_cast<std::size_t>(yy) * w + xx];
    };
    float a = get(x0, y0), b = get(x0 + 1, y0), c = get(x0, y0 + 1), e = get(x0 + 1, y0 + 1);
    // If any corner lies outside the grid, blending with 1e4 would distort the value, so the
    // nearest real distance wins.
    if (a > 9e3f || b > 9e3f || c > 9e3f || e > 9e3f) return std::min(std::min(a, b), std::min(c, e));
    return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + e * tx) * ty;
}

// Returns all zeros for a fully transparent pixel instead of dividing by zero.
RGBA Canvas::Get(int x, int y) const {
    const RGBA &q = p_[static_cast<std::size_t>(y) * w_ + x];
    if (q.a <= 0) return {};
    return {q.r / q.a, q.g / q.a, q.b / q.a, q.a};
}

void Canvas::Put(int x, int y, RGBA c) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    p_[static_cast<std::size_t>(y) * w_ + x] = {c.r * c.a, c.g * c.a, c.b * c.a, c.a};
}

// c is a straight colour; its alpha is scaled by cover, for example the fraction of the pixel a
// shape covers, and the result is added over the premultiplied pixel.
void Canvas::Over(int x, int y, RGBA c, float cover) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    float a = std::clamp(c.a * cover, 0.f, 1.f);
    RGBA &q = p_[static_cast<std::size_t>(y) * w_ + x];
    q.r = c.r * a + q.r * (1 - a);
    q.g = c.g * a + q.g * (1 - a);
    q.b = c.b * a + q.b * (1 - a);
    q.a = a + q.a * (1 - a);
}

// The source is already premultiplied, so its colour is added without being multiplied again.
// Target pixels that fall outside this canvas are skipped.
void Canvas::Blit(const Canvas &src, int dx, int dy) {
    for (int y = 0; y < src.h_; ++y)
        for (int x = 0; x < src.w_; ++x) {
            int tx = x + dx, ty = y + dy;
            if (tx < 0 || ty < 0 || tx >= w_ || ty >= h_) continue;
            const RGBA &s = src.p_[static_cast<std::size_t>(y) * src.w_ + x];
            RGBA &q = p_[static_cast<std::size_t>(ty) * w_ + tx];
            q.r = s.r + q.r * (1 - s.a);
            q.g = s.g + q.g * (1 - s.a);
            q.b = s.b + q.b * (1 - s.a);
            q.a = s.a + q.a * (1 - s.a);
        }
}

// Enlarges the sw×sh region at (sx,sy) by the whole factor k, repeating each source pixel; with
// k=3, target rows 0 to 2 all read source row sy. The source region is read unchecked, so it must
// lie inside src.
void Canvas::BlitScaled(const Canvas &src, int sx, int sy, int sw, int sh, int dx, int dy, int k) {
    for (int y = 0; y < sh * k; ++y)
        for (int x = 0; x < sw * k; ++x) {
            int tx = x + dx, ty = y + dy;
            if (tx < 0 || ty < 0 || tx >= w_ || ty >= h_) continue;
            const RGBA &s = src.p_[static_cast<std::size_t>(sy + y / k) * src.w_ + sx + x / k];
            RGBA &q = p_[static_cast<std::size_t>(ty) * w_ + tx];
            q.r = s.r + q.r * (1 - s.a);
            q.g = s.g + q.g * (1 - s.a);
            q.b = s.b + q.b * (1 - s.a);
            q.a = s.a + q.a * (1 - s.a);
        }
}

// Scaling premultiplied channels equals scaling the straight colour, and alpha is left unchanged.
void Canvas::Tint(RGBA c) {
    for (auto &q : p_) q = {q.r * c.r, q.g * c.g, q.b * c.b, q.a};
}

bool Canvas::Save(const std::string &path) const {
    std::vector<unsigned char> bytes(static_cast<std::size_t>(w_) * h_ * 4);
    for (std::size_t i = 0; i < p_.size(); ++i) {
        const RGBA &q = p_[i];
        float a = std::clamp(q.a, 0.f, 1.f);
        float inv = a > 0 ? 1 / a : 0;
        bytes[i * 4 + 0] = static_cast<unsigned char>(std::lround(std::clamp(q.r * inv, 0.f, 1.f) * 255));
        bytes[i * 4 + 1] = static_cast<unsigned char>(std::lround(std::clamp(q.g * inv, 0.f, 1.f) * 255));
        bytes[i * 4 + 2] = static_cast<unsigned char>(std::lround(std::clamp(q.b * inv, 0.f, 1.f) * 255));
        bytes[i * 4 + 3] = static_cast<unsigned char>(std::lround(a * 255));
        // Fully transparent pixels get zero colour, so hidden values do not change the saved
        // bytes.
        if (bytes[i * 4 + 3] == 0) bytes[i * 4 + 0] = bytes[i * 4 + 1] = bytes[i * 4 + 2] = 0;
    }
    return stbi_write_png(path.c_str(), w_, h_, 4, bytes.data(), w_ * 4) != 0;
}

namespace {

// Squared distance transform of one line (Felzenszwalb and Huttenlocher).
void Edt1(const float *f, float *out, int n, std::vector<int> &v, std::vector<float> &z) {
    // Builds the lower envelope of the parabolas f[p]+(q-p)^2 and then reads the squared distance
    // at each q. v holds the parabola centres and z the boundaries between them, so z needs n+1
    // entries.
    int k = 0;
    v[0] = 0;
    z[0] = -1e20f;
    z[1] = 1e20f;
    for (int q = 1; q < n; ++q) {
        float s;
        for (;;) {
            int p = v[k];
            // This is where the parabola at q meets the one at v[k]; parabolas that it hides are
            // dropped.
            s = ((f[q] + float(q) * q) - (f[p] + float(p) * p)) / (2.f * q - 2.f * p);
            if (s > z[k] || k == 0) break;
            --k;
        }
        // The search stops at k==0 even when s is not beyond z[0]; clamping keeps the boundaries
        // non-decreasing.
        if (s <= z[k]) s = z[k];
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = 1e20f;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < q) ++k;
        float d = float(q) - v[k];
        out[q] = d * d + f[v[k]];
    }
}

// Distance from every pixel to the nearest pixel where `on` holds.
std::vector<float> Edt(const std::vector<char> &on, int w, int h) {
    // A large but finite value keeps the arithmetic in Edt1 finite. With no pixel on, every result
    // comes out near 1e6.
    const float inf = 1e12f;
    std::vector<float> g(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < g.size(); ++i) g[i] = on[i] ? 0 : inf;
    int n = std::max(w, h);
    std::vector<float> f(n), out(n), z(n + 1);
    std::vector<int> v(n);
    // The transform is separable: columns are done first, then rows, and only the second pass
    // takes square roots.
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) f[y] = g[static_cast<std::size_t>(y) * w + x];
        Edt1(f.data(), out.data(), h, v, z);
        for (int y = 0; y < h; ++y) g[static_cast<std::size_t>(y) * w + x] = out[y];
    }
    for (int y = 0; y < h; ++y) {
        Edt1(&g[static_cast<std::size_t>(y) * w], out.data(), w, v, z);
        for (int x = 0; x < w; ++x) g[static_cast<std::size_t>(y) * w + x] = std::sqrt(out[x]);
    }
    return g;
}

}  // namespace

Field MaskField(const std::vector<float> &mask, int w, int h, int down) {
    std::vector<char> in(mask.size()), out(mask.size());
    for (std::size_t i = 0; i < mask.size(); ++i) {
        in[i] = mask[i] >= 0.5f;
        out[i] = !in[i];
    }
    auto dIn = Edt(in, w, h), dOut = Edt(out, w, h);
    Field f;
    f.w = w / down;
    f.h = h / down;
    f.d.resize(static_cast<std::size_t>(f.w) * f.h);
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x) {
            // The sample nearest the centre of the coarse pixel.
            int sx = x * down + down / 2, sy = y * down + down / 2;
            std::size_t i = static_cast<std::size_t>(sy) * w + sx;
            // Subtracting half a pixel puts the edge between pixel centres, and the sign is
            // negative inside, matching Polygon. Dividing by down gives the distance in coarse
            // pixels: with down=4, an outside pixel 3 pixels from the shape gives 0.625.
            float d = in[i] ? -(dOut[i] - 0.5f) : dIn[i] - 0.5f;
            f.d[static_cast<std::size_t>(y) * f.w + x] = d / down;
        }
    return f;
}

// Each call advances the state by a fixed odd constant and then mixes it, so the same seed always
// yields the same sequence.
std::uint64_t Random::Next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

namespace {
float Hash(int x, int y, std::uint32_t seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // Keeps 24 bits and divides by 2^24, so the result lies in [0,1).
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFFFF) / 16777216.f;
}
}  // namespace

// Value noise with smoothstep interpolation. Lattice points wrap every period cells, so the
// pattern tiles every period*cell units; period must be positive. The double modulo maps -1 to 3
// when period is 4.
float Noise(float x, float y, float cell, std::uint32_t seed, int period) {
    float fx = x / cell, fy = y / cell;
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    float tx = fx - x0, ty = fy - y0;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    auto at = [&](int xx, int yy) { return Hash(((xx % period) + period) % period, ((yy % period) + period) % period, seed); };
    float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty;
}

}  // namespace art
