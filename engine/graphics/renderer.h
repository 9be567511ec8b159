// The 2D renderer: fixed-function OpenGL with client arrays. Every primitive
// is written, already transformed and coloured, into one preallocated vertex
// buffer; the buffer goes to the driver only when the kind of primitive or the
// texture changes, when it is full, or when blend, scissor or a pixel read
// need the pending primitives on screen first.
#pragma once

#include <cstdint>

#include "engine/runtime/runtime.h"

class gxtkSurface;

// One vertex as the driver reads it: 20 bytes, the stride of all three client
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

}  // namespace gxtk

class gxtkGraphics : public Object {
public:
    gxtkGraphics();

    virtual int Width();
    virtual int Height();
    virtual int BeginRender();
    virtual int EndRender();
    virtual int DiscardGraphics();

    virtual gxtkSurface *LoadSurface(String path);
    virtual gxtkSurface *CreateSurface(int width, int height);
    virtual bool LoadSurface__UNSAFE__(gxtkSurface *surface, String path);

    virtual int Cls(float r, float g, float b);
    virtual int SetAlpha(float alpha);
    virtual int SetColor(float r, float g, float b);
    virtual int SetBlend(int blend);
    virtual int SetScissor(int x, int y, int w, int h);
    virtual int SetMatrix(float a, float b, float c, float d, float tx, float ty);

    virtual int DrawPoint(float x, float y);
    virtual int DrawRect(float x, float y, float w, float h);
    virtual int DrawLine(float x1, float y1, float x2, float y2);
    virtual int DrawOval(float x, float y, float w, float h);
    virtual int DrawPoly(Array<float> verts);
    virtual int DrawPoly2(Array<float> verts, gxtkSurface *surface, int srcX, int srcY);
    virtual int DrawSurface(gxtkSurface *surface, float x, float y);
    virtual int DrawSurface2(gxtkSurface *surface, float x, float y, int srcX, int srcY, int srcW, int srcH);

    virtual int ReadPixels(Array<int> pixels, int x, int y, int w, int h, int offset, int pitch);
    virtual int WritePixels2(gxtkSurface *surface, Array<int> pixels, int x, int y, int w, int h, int offset,
                             int pitch);

    // Makes room for count vertices of the given kind and texture, flushing
    // first when they cannot join the pending batch; returns where to write.
    gxtkVertex *Begin(int kind, int count, gxtkSurface *surface);
    // Draws the pending batch, if any, and empties it.
    void Flush();

    // The pending batch, for inspection.
    int BatchKind() const { return _batchKind; }
    int BatchCount() const { return _batchCount; }
    gxtkSurface *BatchSurface() const { return _batchSurface; }
    std::uint32_t PackedColor() const { return _packedColor; }
    const std::uint16_t *QuadIndexTable() const { return _quadIndexTable; }
    const gxtkVertex *Vertices() const { return _vertices; }

protected:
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
    // Batches of at least this many vertices are streamed through the
    // vertex buffer.
    static constexpr int kStreamedBatch = 256;

    unsigned _vertexBuffer = 0, _indexBuffer = 0;
    int _buffersSeq = -1;
    bool _buffersReady = false;
    bool _arraysInBuffer = false;

    void ReadWindowSize();
    // Makes this context's vertex and index buffers if it has none yet and
    // binds the index buffer; false when the context cannot have them (the
    // client arrays and the index table in memory serve).
    bool MakeBuffers();
    // Points the client arrays at the vertex buffer or at _vertices.
    void PointArraysAt(bool buffer);
    // Writes one vertex at (x, y) through the current transform.
    void Put(gxtkVertex *v, float x, float y) const;
    void PutQuad(gxtkVertex *v, float x, float y, float w, float h) const;
};
