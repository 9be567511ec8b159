// The renderer's device-neutral half: vertex building and batching, and the
// loading of surfaces. Nothing here names a graphics library.
#include "engine/graphics/renderer.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/app/bbgame.h"
#include "engine/graphics/surface.h"
// The packed colour is written as one 32-bit value but read by the driver as
// four bytes R, G, B, A.
static_assert(std::endian::native == std::endian::little);

namespace gxtk {

// 2147483648.0f is 2^31. The float nearest INT_MAX rounds up to it, so the >= test catches every
// value the plain cast could not hold. For example, 3e9f gives INT_MAX.
int TruncToInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return INT_MAX;
    // -2^31 is INT_MIN itself, so saturating there gives the same result the cast would.
    if (value <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(value);
}

namespace {

// Callers keep colours within 0..255 and alpha within 0..1; anything outside
// is pinned to the nearest byte rather than wrapped.
std::uint32_t ToByte(float value) { return static_cast<std::uint32_t>(std::clamp(TruncToInt(value), 0, 255)); }

}  // namespace

std::uint32_t PackColor(float r, float g, float b, float alpha) {
    return ToByte(alpha * 255.0f) << 24 | ToByte(b * alpha) << 16 | ToByte(g * alpha) << 8 | ToByte(r * alpha);
}

int OvalSegments(float radiusSum) {
    // The comparison also sends NaN and huge radii to the cap before any
    // conversion to int.
    if (!(radiusSum < 1025.0f)) return kMaxVertices;
    int segments = static_cast<int>(radiusSum);
    if (segments < 12) return 12;
    // Clearing the low two bits rounds down to a multiple of 4, so 50 becomes 48. Values 12 to 15
    // all become 12, so the floor of 12 still holds.
    return segments & ~3;
}

bool RowsInside(int length, int offset, int w, int h, int pitch) {
    // first is the lowest index touched: it moves back by (h-1)*pitch only when pitch is negative.
    // last is the far end of the furthest row. The products are worked in long long so large
    // pitches cannot overflow. For example, offset 0, w 4, h 3 and pitch 10 span indices 0..23, so
    // a length of 24 passes and 23 fails.
    const long long first = static_cast<long long>(offset) + std::min(0LL, static_cast<long long>(h - 1) * pitch);
    const long long last =
        static_cast<long long>(offset) + std::max(0LL, static_cast<long long>(h - 1) * pitch) + w - 1;
    return first >= 0 && last < length;
}

}  // namespace gxtk

using gxtk::kMaxVertices;

namespace {

// A polygon must fit one batch; anything else is dropped, and said so once.
bool PolygonFits(const char *operation, int vertices) {
    // A count of 0 means the array held fewer floats than one vertex needs. Such a polygon is
    // refused like an oversized one.
    if (vertices >= 1 && vertices <= kMaxVertices) return true;
    static bbWarning outOfRange("graphics");
    outOfRange.Report([&] {
        return String(operation) + " with " + String(vertices) + " vertices, limit " + String(kMaxVertices) +
               "; not drawn";
    });
    return false;
}

bool HasSurface(const char *operation, const gxtkSurface *surface) {
    if (surface) return true;
    static bbWarning noSurface("graphics");
    noSurface.Report([&] { return String(operation) + " with no surface; not drawn"; });
    return false;
}

}  // namespace

gxtkRenderer::gxtkRenderer() {
    ReadWindowSize();
    // There are 256 quads. Each quad's four vertices become two triangles, (0,1,2) and (0,2,3), so
    // quad 1 gets 4,5,6,4,6,7. The highest index, 1023, fits in uint16.
    for (int quad = 0; quad < kMaxVertices / 4; ++quad) {
        std::uint16_t *index = _quadIndexTable + quad * 6;
        const auto first = static_cast<std::uint16_t>(quad * 4);
        index[0] = first;
        index[1] = static_cast<std::uint16_t>(first + 1);
        index[2] = static_cast<std::uint16_t>(first + 2);
        index[3] = first;
        index[4] = static_cast<std::uint16_t>(first + 2);
        index[5] = static_cast<std::uint16_t>(first + 3);
    }
}

// The game object's window is the one the renderer draws into.
void gxtkRenderer::ReadWindowSize() {
    _width = 0;
    _height = 0;
    if (BBGame *game = BBGame::Game()) game->GetWindowSize(&_width, &_height);
}

int gxtkRenderer::Width() { return _width; }
int gxtkRenderer::Height() { return _height; }

int gxtkRenderer::EndRender() {
    Flush();
    return 0;
}

int gxtkRenderer::DiscardGraphics() { return 0; }

gxtkVertex *gxtkRenderer::Begin(int kind, int count, gxtkSurface *surface) {
    // A new batch starts when the kind or the texture changes, or when count would pass the end of
    // _vertices. A count above kMaxVertices would overrun the buffer even after the flush; the
    // drawing methods keep their counts within it.
    if (kind != _batchKind || surface != _batchSurface || _batchCount + count > kMaxVertices) {
        Flush();
        // PrepareSurface runs before the caller works out texture coordinates from the surface's
        // scales. It is skipped when only the kind changed or the buffer filled, because the same
        // surface was prepared when its batch began.
        if (surface && surface != _batchSurface) PrepareSurface(*surface);
        _batchKind = kind;
        _batchSurface = surface;
    }
    gxtkVertex *first = _vertices + _batchCount;
    _batchCount += count;
    return first;
}

void gxtkRenderer::Flush() {
    // An empty batch never reaches Submit, which expects at least one vertex.
    if (_batchCount == 0) return;
    Submit();
    _batchCount = 0;
}

int gxtkRenderer::SetAlpha(float alpha) {
    _alpha = alpha;
    // The packed colour is recomputed on every colour or alpha change, so Put only copies it.
    _packedColor = gxtk::PackColor(_colorR, _colorG, _colorB, _alpha);
    return 0;
}

int gxtkRenderer::SetColor(float r, float g, float b) {
    _colorR = r;
    _colorG = g;
    _colorB = b;
    _packedColor = gxtk::PackColor(_colorR, _colorG, _colorB, _alpha);
    return 0;
}

int gxtkRenderer::SetMatrix(float a, float b, float c, float d, float tx, float ty) {
    _a = a;
    _b = b;
    _c = c;
    _d = d;
    _tx = tx;
    _ty = ty;
    // Only the exact identity matrix skips the multiply in Put. A pure translation still takes the
    // full path.
    _transformed = !(a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0);
    return 0;
}

void gxtkRenderer::Put(gxtkVertex *v, float x, float y) const {
    if (_transformed) {
        // The point is treated as a row vector: x' = x*a + y*c + tx and y' = x*b + y*d + ty. For
        // example, a=0, b=1, c=-1, d=0 maps (1,0) to (0,1).
        v->x = x * _a + y * _c + _tx;
        v->y = x * _b + y * _d + _ty;
    } else {
        v->x = x;
        v->y = y;
    }
    v->color = _packedColor;
}

void gxtkRenderer::PutQuad(gxtkVertex *v, float x, float y, float w, float h) const {
    Put(v + 0, x, y);
    // The corners go top-left, top-right, bottom-right, bottom-left. This order is what the quad
    // index table's triangles (0,1,2) and (0,2,3) and SetQuadTexCoords expect.
    Put(v + 1, x + w, y);
    Put(v + 2, x + w, y + h);
    Put(v + 3, x, y + h);
}

int gxtkRenderer::DrawPoint(float x, float y) {
    gxtkVertex *v = Begin(gxtk::BatchPoints, 1, nullptr);
    Put(v, x, y);
    // Through the centre of the pixel.
    v->x += 0.5f;
    v->y += 0.5f;
    return 0;
}

int gxtkRenderer::DrawLine(float x1, float y1, float x2, float y2) {
    gxtkVertex *v = Begin(gxtk::BatchLines, 2, nullptr);
    Put(v + 0, x1, y1);
    Put(v + 1, x2, y2);
    for (int i = 0; i < 2; ++i) {
        v[i].x += 0.5f;
        v[i].y += 0.5f;
    }
    return 0;
}

int gxtkRenderer::DrawRect(float x, float y, float w, float h) {
    PutQuad(Begin(gxtk::BatchQuads, 4, nullptr), x, y, w, h);
    return 0;
}

int gxtkRenderer::DrawOval(float x, float y, float w, float h) {
    const float rx = w * 0.5f;
    const float ry = h * 0.5f;
    const float cx = x + rx;
    const float cy = y + ry;
    // Enough segments for the radii as they appear on screen.
    float radiusSum;
    // Under a transform, rx is scaled by the length of (a,b) and ry by the length of (c,d). For
    // example, a=d=2 with rx=ry=10 gives a radius sum of 40, and so 40 segments.
    if (_transformed)
        radiusSum = std::sqrt(rx * _a * (rx * _a) + rx * _b * (rx * _b)) +
                    std::sqrt(ry * _c * (ry * _c) + ry * _d * (ry * _d));
    else
        radiusSum = std::fabs(rx) + std::fabs(ry);
    const int segments = gxtk::OvalSegments(radiusSum);
    // The segment count is also the batch kind, so an oval shares a batch only with polygons or
    // ovals of the same count. At 12 or more vertices, each one is drawn as a fan.
    gxtkVertex *v = Begin(segments, segments, nullptr);
    for (int i = 0; i < segments; ++i) {
        // 6.2831855f is 2*pi as a float. Vertices start at (cx+rx, cy). Because sin is subtracted
        // from y, they run anticlockwise on a y-down screen.
        const float theta = static_cast<float>(i) * 6.2831855f / static_cast<float>(segments);
        Put(v + i, cx + std::cos(theta) * rx, cy - std::sin(theta) * ry);
    }
    return 0;
}

int gxtkRenderer::DrawPoly(Array<float> verts) {
    // Integer division drops an odd trailing float, so 7 floats give 3 vertices.
    const int n = verts.Length() / 2;
    if (!PolygonFits("DrawPoly", n)) return 0;
    const float *xy = verts.Data();
    // The vertex count is the kind, so polygons of 1 to 4 vertices join points, lines, triangles
    // or quads. A 4-vertex polygon is drawn through the quad index table.
    gxtkVertex *v = Begin(n, n, nullptr);
    for (int i = 0; i < n; ++i) Put(v + i, xy[i * 2], xy[i * 2 + 1]);
    return 0;
}

int gxtkRenderer::DrawPoly2(Array<float> verts, gxtkSurface *surface, int srcX, int srcY) {
    // Each vertex is four floats: x, y, and u, v in source pixels measured from (srcX, srcY).
    const int n = verts.Length() / 4;
    if (!PolygonFits("DrawPoly2", n) || !HasSurface("DrawPoly2", surface)) return 0;
    const float *xyuv = verts.Data();
    gxtkVertex *v = Begin(n, n, surface);
    for (int i = 0; i < n; ++i) {
        const float *p = xyuv + i * 4;
        Put(v + i, p[0], p[1]);
        // The scales are read only after Begin, because Begin may have run PrepareSurface and
        // changed them.
        v[i].u = (static_cast<float>(srcX) + p[2]) * surface->_uScale;
        v[i].v = (static_cast<float>(srcY) + p[3]) * surface->_vScale;
    }
    return 0;
}

namespace {

void SetQuadTexCoords(gxtkVertex *v, float u0, float v0, float u1, float v1) {
    v[0].u = u0;
    v[0].v = v0;
    v[1].u = u1;
    v[1].v = v0;
    v[2].u = u1;
    v[2].v = v1;
    v[3].u = u0;
    v[3].v = v1;
}

}  // namespace

int gxtkRenderer::DrawSurface(gxtkSurface *surface, float x, float y) {
    if (!HasSurface("DrawSurface", surface)) return 0;
    // The surface is drawn unscaled at its own pixel size. Its texture coordinates are pixel sizes
    // times the surface's scales, as the device prepared them.
    const auto w = static_cast<float>(surface->_width);
    const auto h = static_cast<float>(surface->_height);
    gxtkVertex *v = Begin(gxtk::BatchQuads, 4, surface);
    PutQuad(v, x, y, w, h);
    SetQuadTexCoords(v, 0, 0, w * surface->_uScale, h * surface->_vScale);
    return 0;
}

int gxtkRenderer::DrawSurface2(gxtkSurface *surface, float x, float y, int srcX, int srcY, int srcW, int srcH) {
    if (!HasSurface("DrawSurface2", surface)) return 0;
    gxtkVertex *v = Begin(gxtk::BatchQuads, 4, surface);
    // The quad is srcW by srcH pixels, so the source rectangle appears unscaled. For example, srcX
    // 32 with srcW 16 gives u from 32*us to 48*us.
    PutQuad(v, x, y, static_cast<float>(srcW), static_cast<float>(srcH));
    const float us = surface->_uScale;
    const float vs = surface->_vScale;
    SetQuadTexCoords(v, static_cast<float>(srcX) * us, static_cast<float>(srcY) * vs,
                     static_cast<float>(srcX + srcW) * us, static_cast<float>(srcY + srcH) * vs);
    return 0;
}

int gxtkRenderer::WritePixels2(gxtkSurface *surface, Array<int> pixels, int x, int y, int w, int h, int offset,
                               int pitch) {
    // An empty rectangle returns before the depth and bounds checks, so it never raises an error.
    if (!HasSurface("WritePixels2", surface) || w <= 0 || h <= 0) return 0;
    if (surface->_depth != 4) {
        static bbWarning notRgba("graphics");
        notRgba.Report([&] {
            return "WritePixels2 to a surface of " + String(surface->_depth) + " bytes per pixel, only RGBA is written";
        });
        return 0;
    }
    // Rows that would fall outside the array raise the array error rather than being read.
    if (!gxtk::RowsInside(pixels.Length(), offset, w, h, pitch)) bbArrayIndexError();
    // SetSubData does its own check that the rectangle lies inside the surface, and converts the
    // ARGB values.
    surface->SetSubData(x, y, w, h, reinterpret_cast<const std::uint32_t *>(pixels.Data()) + offset, pitch);
    return 0;
}
