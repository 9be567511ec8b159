#include "engine/graphics/renderer.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/graphics/surface.h"

// The packed colour is written as one 32-bit value but read by the driver as
// four bytes R, G, B, A.
static_assert(std::endian::native == std::endian::little);

namespace gxtk {

int TruncToInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return INT_MAX;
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
    return segments & ~3;
}

}  // namespace gxtk

using gxtk::kMaxVertices;

namespace {

// A polygon must fit one batch; anything else is dropped, and said so once.
bool PolygonFits(const char *operation, int vertices) {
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

gxtkGraphics::gxtkGraphics() {
    ReadWindowSize();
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
void gxtkGraphics::ReadWindowSize() {
    _width = 0;
    _height = 0;
    if (BBGame *game = BBGame::Game()) game->GetWindowSize(&_width, &_height);
}

int gxtkGraphics::Width() { return _width; }
int gxtkGraphics::Height() { return _height; }

int gxtkGraphics::BeginRender() {
    ReadWindowSize();
    glViewport(0, 0, _width, _height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, _width, _height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    _buffersReady = MakeBuffers();
    PointArraysAt(false);

    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_TEXTURE_2D);

    _batchCount = 0;
    return 1;
}

int gxtkGraphics::EndRender() {
    Flush();
    return 0;
}

int gxtkGraphics::DiscardGraphics() { return 0; }

gxtkVertex *gxtkGraphics::Begin(int kind, int count, gxtkSurface *surface) {
    if (kind != _batchKind || surface != _batchSurface || _batchCount + count > kMaxVertices) {
        Flush();
        _batchKind = kind;
        _batchSurface = surface;
    }
    gxtkVertex *first = _vertices + _batchCount;
    _batchCount += count;
    return first;
}

// Large batches go to the driver through a buffer object when the context has
// one: the same bytes in the same layout, handed over in one copy. Streamed
// from client memory, the driver stages every large batch in storage of its
// own, fresh each time. Small batches are cheaper from client memory, where
// the driver packs many of them into storage it keeps reusing.
bool gxtkGraphics::MakeBuffers() {
#ifdef __EMSCRIPTEN__
    // WebGL's fixed-function emulation draws client arrays only with client
    // indices: with the index buffer bound, small batches from client memory
    // would vanish. It copies both into buffers of its own anyway.
    return false;
#endif
    const int seq = gxtk::ContextSeq();
    if (seq == 0) return false;
    if (_buffersSeq != seq) {
        // Buffers of an older context died with it.
        _buffersSeq = seq;
        GLuint names[2] = {0, 0};
        glGenBuffers(2, names);
        _vertexBuffer = names[0];
        _indexBuffer = names[1];
        if (_indexBuffer) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(_quadIndexTable), _quadIndexTable, GL_STATIC_DRAW);
        }
    }
    if (!_vertexBuffer || !_indexBuffer) return false;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    return true;
}

void gxtkGraphics::PointArraysAt(bool buffer) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer ? _vertexBuffer : 0);
    // In a buffer object the pointers are offsets.
    const std::uintptr_t base = buffer ? 0 : reinterpret_cast<std::uintptr_t>(_vertices);
    glVertexPointer(2, GL_FLOAT, sizeof(gxtkVertex), reinterpret_cast<const void *>(base + offsetof(gxtkVertex, x)));
    glTexCoordPointer(2, GL_FLOAT, sizeof(gxtkVertex), reinterpret_cast<const void *>(base + offsetof(gxtkVertex, u)));
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(gxtkVertex),
                   reinterpret_cast<const void *>(base + offsetof(gxtkVertex, color)));
    _arraysInBuffer = buffer;
}

void gxtkGraphics::Flush() {
    const int count = _batchCount;
    if (count == 0) return;
    const bool streamed = _buffersReady && count >= kStreamedBatch;
    if (streamed != _arraysInBuffer) PointArraysAt(streamed);
    if (streamed) {
        // Whole-buffer replacement lets the driver hand out fresh storage
        // instead of waiting for the last draw. The size goes up in powers of
        // two, so the storage it recycles comes in a handful of sizes; what
        // lies past the batch is never drawn.
        int upload = kStreamedBatch;
        while (upload < count) upload *= 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(upload * sizeof(gxtkVertex)), _vertices,
                     GL_STREAM_DRAW);
    }
    if (_batchSurface) {
        glEnable(GL_TEXTURE_2D);
        _batchSurface->Bind();
    }
    switch (_batchKind) {
    case gxtk::BatchPoints: glDrawArrays(GL_POINTS, 0, count); break;
    case gxtk::BatchLines: glDrawArrays(GL_LINES, 0, count); break;
    case gxtk::BatchTriangles: glDrawArrays(GL_TRIANGLES, 0, count); break;
    case gxtk::BatchQuads:
        glDrawElements(GL_TRIANGLES, count / 4 * 6, GL_UNSIGNED_SHORT,
                       _buffersReady ? nullptr : _quadIndexTable);
        break;
    default:
        // Each polygon (or oval) is its own fan of _batchKind vertices.
        for (int first = 0; first < count; first += _batchKind) glDrawArrays(GL_TRIANGLE_FAN, first, _batchKind);
        break;
    }
    if (_batchSurface) glDisable(GL_TEXTURE_2D);
    _batchCount = 0;
}

int gxtkGraphics::Cls(float r, float g, float b) {
    _batchCount = 0;
    glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    return 0;
}

int gxtkGraphics::SetAlpha(float alpha) {
    _alpha = alpha;
    _packedColor = gxtk::PackColor(_colorR, _colorG, _colorB, _alpha);
    return 0;
}

int gxtkGraphics::SetColor(float r, float g, float b) {
    _colorR = r;
    _colorG = g;
    _colorB = b;
    _packedColor = gxtk::PackColor(_colorR, _colorG, _colorB, _alpha);
    return 0;
}

int gxtkGraphics::SetBlend(int blend) {
    Flush();
    if (blend == 1)
        glBlendFunc(GL_ONE, GL_ONE);
    else
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    return 0;
}

namespace {

// OpenGL counts rows from the bottom: the first row of a rectangle whose top
// is y rows below the top of a window of the given height.
GLint BottomRow(int height, int y, int h) {
    return static_cast<GLint>(std::clamp<long long>(static_cast<long long>(height) - y - h, INT_MIN, INT_MAX));
}

}  // namespace

int gxtkGraphics::SetScissor(int x, int y, int w, int h) {
    Flush();
    if (x == 0 && y == 0 && w == _width && h == _height) {
        glDisable(GL_SCISSOR_TEST);
        return 0;
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, BottomRow(_height, y, h), w, h);
    return 0;
}

int gxtkGraphics::SetMatrix(float a, float b, float c, float d, float tx, float ty) {
    _a = a;
    _b = b;
    _c = c;
    _d = d;
    _tx = tx;
    _ty = ty;
    _transformed = !(a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0);
    return 0;
}

void gxtkGraphics::Put(gxtkVertex *v, float x, float y) const {
    if (_transformed) {
        v->x = x * _a + y * _c + _tx;
        v->y = x * _b + y * _d + _ty;
    } else {
        v->x = x;
        v->y = y;
    }
    v->color = _packedColor;
}

void gxtkGraphics::PutQuad(gxtkVertex *v, float x, float y, float w, float h) const {
    Put(v + 0, x, y);
    Put(v + 1, x + w, y);
    Put(v + 2, x + w, y + h);
    Put(v + 3, x, y + h);
}

int gxtkGraphics::DrawPoint(float x, float y) {
    gxtkVertex *v = Begin(gxtk::BatchPoints, 1, nullptr);
    Put(v, x, y);
    // Through the centre of the pixel.
    v->x += 0.5f;
    v->y += 0.5f;
    return 0;
}

int gxtkGraphics::DrawLine(float x1, float y1, float x2, float y2) {
    gxtkVertex *v = Begin(gxtk::BatchLines, 2, nullptr);
    Put(v + 0, x1, y1);
    Put(v + 1, x2, y2);
    for (int i = 0; i < 2; ++i) {
        v[i].x += 0.5f;
        v[i].y += 0.5f;
    }
    return 0;
}

int gxtkGraphics::DrawRect(float x, float y, float w, float h) {
    PutQuad(Begin(gxtk::BatchQuads, 4, nullptr), x, y, w, h);
    return 0;
}

int gxtkGraphics::DrawOval(float x, float y, float w, float h) {
    const float rx = w * 0.5f;
    const float ry = h * 0.5f;
    const float cx = x + rx;
    const float cy = y + ry;
    // Enough segments for the radii as they appear on screen.
    float radiusSum;
    if (_transformed)
        radiusSum = std::sqrt(rx * _a * (rx * _a) + rx * _b * (rx * _b)) +
                    std::sqrt(ry * _c * (ry * _c) + ry * _d * (ry * _d));
    else
        radiusSum = std::fabs(rx) + std::fabs(ry);
    const int segments = gxtk::OvalSegments(radiusSum);
    gxtkVertex *v = Begin(segments, segments, nullptr);
    for (int i = 0; i < segments; ++i) {
        const float theta = static_cast<float>(i) * 6.2831855f / static_cast<float>(segments);
        Put(v + i, cx + std::cos(theta) * rx, cy - std::sin(theta) * ry);
    }
    return 0;
}

int gxtkGraphics::DrawPoly(Array<float> verts) {
    const int n = verts.Length() / 2;
    if (!PolygonFits("DrawPoly", n)) return 0;
    const float *xy = verts.Data();
    gxtkVertex *v = Begin(n, n, nullptr);
    for (int i = 0; i < n; ++i) Put(v + i, xy[i * 2], xy[i * 2 + 1]);
    return 0;
}

int gxtkGraphics::DrawPoly2(Array<float> verts, gxtkSurface *surface, int srcX, int srcY) {
    const int n = verts.Length() / 4;
    if (!PolygonFits("DrawPoly2", n) || !HasSurface("DrawPoly2", surface)) return 0;
    const float *xyuv = verts.Data();
    gxtkVertex *v = Begin(n, n, surface);
    for (int i = 0; i < n; ++i) {
        const float *p = xyuv + i * 4;
        Put(v + i, p[0], p[1]);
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

int gxtkGraphics::DrawSurface(gxtkSurface *surface, float x, float y) {
    if (!HasSurface("DrawSurface", surface)) return 0;
    const auto w = static_cast<float>(surface->_width);
    const auto h = static_cast<float>(surface->_height);
    gxtkVertex *v = Begin(gxtk::BatchQuads, 4, surface);
    PutQuad(v, x, y, w, h);
    SetQuadTexCoords(v, 0, 0, w * surface->_uScale, h * surface->_vScale);
    return 0;
}

int gxtkGraphics::DrawSurface2(gxtkSurface *surface, float x, float y, int srcX, int srcY, int srcW, int srcH) {
    if (!HasSurface("DrawSurface2", surface)) return 0;
    gxtkVertex *v = Begin(gxtk::BatchQuads, 4, surface);
    PutQuad(v, x, y, static_cast<float>(srcW), static_cast<float>(srcH));
    const float us = surface->_uScale;
    const float vs = surface->_vScale;
    SetQuadTexCoords(v, static_cast<float>(srcX) * us, static_cast<float>(srcY) * vs,
                     static_cast<float>(srcX + srcW) * us, static_cast<float>(srcY + srcH) * vs);
    return 0;
}

namespace {

// True when rows of w elements, pitch apart, starting at offset, all lie
// inside an array of the given length.
bool RowsInside(int length, int offset, int w, int h, int pitch) {
    const long long first = static_cast<long long>(offset) + std::min(0LL, static_cast<long long>(h - 1) * pitch);
    const long long last =
        static_cast<long long>(offset) + std::max(0LL, static_cast<long long>(h - 1) * pitch) + w - 1;
    return first >= 0 && last < length;
}

}  // namespace

int gxtkGraphics::ReadPixels(Array<int> pixels, int x, int y, int w, int h, int offset, int pitch) {
    Flush();
    if (w <= 0 || h <= 0) return 0;
    if (!RowsInside(pixels.Length(), offset, w, h, pitch)) bbArrayIndexError();
    std::vector<std::uint32_t> buffer(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
#ifdef __EMSCRIPTEN__
    // WebGL reads only RGBA bytes: swap red and blue into the BGRA order.
    glReadPixels(x, BottomRow(_height, y, h), w, h, GL_RGBA, GL_UNSIGNED_BYTE, buffer.data());
    for (std::uint32_t &p : buffer) p = (p & 0xFF00FF00u) | (p & 0xFFu) << 16 | (p >> 16 & 0xFFu);
#else
    glReadPixels(x, BottomRow(_height, y, h), w, h, GL_BGRA, GL_UNSIGNED_BYTE, buffer.data());
#endif
    // OpenGL returns the bottom row first.
    int *out = pixels.Data();
    for (int row = 0; row < h; ++row) {
        const std::uint32_t *src = buffer.data() + static_cast<std::size_t>(h - 1 - row) * static_cast<std::size_t>(w);
        int *dst = out + offset + static_cast<long long>(row) * pitch;
        for (int col = 0; col < w; ++col) dst[col] = static_cast<int>(src[col]);
    }
    return 0;
}

int gxtkGraphics::WritePixels2(gxtkSurface *surface, Array<int> pixels, int x, int y, int w, int h, int offset,
                               int pitch) {
    if (!HasSurface("WritePixels2", surface) || w <= 0 || h <= 0) return 0;
    if (surface->_depth != 4) {
        static bbWarning notRgba("graphics");
        notRgba.Report([&] {
            return "WritePixels2 to a surface of " + String(surface->_depth) + " bytes per pixel, only RGBA is written";
        });
        return 0;
    }
    if (!RowsInside(pixels.Length(), offset, w, h, pitch)) bbArrayIndexError();
    surface->SetSubData(x, y, w, h, reinterpret_cast<const std::uint32_t *>(pixels.Data()) + offset, pitch);
    return 0;
}
