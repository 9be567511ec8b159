// The 2D renderer every device shares: each primitive is written, already
// transformed and coloured, into one preallocated vertex buffer, and the
// buffer goes to the device (Submit) only when the kind of primitive or the
// texture changes, when it is full, or when blend, scissor or a pixel read
// need the pending primitives on screen first. What a device does with a
// batch, and everything that touches the screen, is the device's own.
#pragma once

#include <cstdint>

#include "engine/graphics/device.h"

// One vertex as the devices read it: 20 bytes, the stride of all three
// arrays. The colour is four bytes R, G, B, A in memory order.
struct gxtkVertex {
    float x, y;
    float u, v;
    std::uint32_t color;
};
static_assert(sizeof(gxtkVertex) == 20);

// Pure helpers, separate so they can be checked without a context.
namespace gxtk {

constexpr int kMaxVertices = 1024;

// What a pending batch holds, and so how it is drawn. A polygon or oval of k
// vertices is a batch of kind k: from 5 vertices up, each is its own fan,
// and only polygons of the same size share a batch.
enum BatchKind : int {
    BatchPoints = 1,
    BatchLines = 2,
    BatchTriangles = 3,
    BatchQuads = 4,  // through the quad index table
    BatchFans = 5,   // the smallest kind drawn as fans
};
constexpr int kQuadIndexCount = kMaxVertices / 4 * 6;

// Float to int truncating toward zero; values beyond the int range (and NaN)
// saturate instead of being undefined.
int TruncToInt(float value);

// Colour 0..255 per channel and alpha 0..1, premultiplied, as the 32-bit
// value A<<24 | B<<16 | G<<8 | R (bytes R, G, B, A in memory on this
// little-endian target).
std::uint32_t PackColor(float r, float g, float b, float alpha);

// Number of segments of an oval whose on-screen radii have the given length
// sum: at least 12, at most 1024, otherwise rounded down to a multiple of 4.
int OvalSegments(float radiusSum);

// True when rows of w elements, pitch apart, starting at offset, all lie
// inside an array of the given length.
bool RowsInside(int length, int offset, int w, int h, int pitch);

}  // namespace gxtk

class gxtkRenderer : public bbGraphicsDevice {
public:
    gxtkRenderer();

    int Width() override;
    int Height() override;
    int EndRender() override;
    int DiscardGraphics() override;

    gxtkSurface *LoadSurface(String path) override;
    gxtkSurface *CreateSurface(int width, int height) override;
    bool LoadSurface__UNSAFE__(gxtkSurface *surface, String path) override;

    int SetAlpha(float alpha) override;
    int SetColor(float r, float g, float b) override;
    int SetMatrix(float a, float b, float c, float d, float tx, float ty) override;

    int DrawPoint(float x, float y) override;
    int DrawRect(float x, float y, float w, float h) override;
    int DrawLine(float x1, float y1, float x2, float y2) override;
    int DrawOval(float x, float y, float w, float h) override;
    int DrawPoly(Array<float> verts) override;
    int DrawPoly2(Array<float> verts, gxtkSurface *surface, int srcX, int srcY) override;
    int DrawSurface(gxtkSurface *surface, float x, float y) override;
    int DrawSurface2(gxtkSurface *surface, float x, float y, int srcX, int srcY, int srcW, int srcH) override;

    int WritePixels2(gxtkSurface *surface, Array<int> pixels, int x, int y, int w, int h, int offset,
                     int pitch) override;

    // Makes room for count vertices of the given kind and texture, flushing
    // first when they cannot join the pending batch; returns where to write.
    gxtkVertex *Begin(int kind, int count, gxtkSurface *surface);
    // Hands the pending batch, if any, to the device and empties it.
    void Flush();

    // The pending batch, for inspection.
    int BatchKind() const { return _batchKind; }
    int BatchCount() const { return _batchCount; }
    gxtkSurface *BatchSurface() const { return _batchSurface; }
    std::uint32_t PackedColor() const { return _packedColor; }
    const std::uint16_t *QuadIndexTable() const { return _quadIndexTable; }
    const gxtkVertex *Vertices() const { return _vertices; }

protected:
    // Draws the pending batch: _batchCount vertices of _batchKind, textured
    // from _batchSurface when there is one. Called with at least one vertex;
    // the batch is emptied afterwards.
    virtual void Submit() = 0;
    // Called when a batch of a different surface starts, before its texture
    // coordinates are worked out: a device whose textures can be padded
    // makes the surface's texture now, so that its scales are those of the
    // texture it will draw from.
    virtual void PrepareSurface(gxtkSurface &) {}
    // Reads the window size from the game object (0 x 0 without one).
    void ReadWindowSize();

    int _width = 0, _height = 0;
    std::uint32_t _packedColor = 0;
    float _colorR = 0, _colorG = 0, _colorB = 0;
    float _alpha = 0;
    float _a = 0, _b = 0, _c = 0, _d = 0, _tx = 0, _ty = 0;
    bool _transformed = false;
    gxtkVertex _vertices[gxtk::kMaxVertices] = {};
    std::uint16_t _quadIndexTable[gxtk::kQuadIndexCount] = {};
    int _batchKind = 0;
    int _batchCount = 0;
    gxtkSurface *_batchSurface = nullptr;

private:
    // Writes one vertex at (x, y) through the current transform.
    void Put(gxtkVertex *v, float x, float y) const;
    void PutQuad(gxtkVertex *v, float x, float y, float w, float h) const;
};
