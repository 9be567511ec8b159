// The OpenGL device: the renderer's batches drawn with fixed-function OpenGL
// from client arrays (large ones through a buffer object). The surfaces'
// textures are gl_textures.cpp's.
#include "engine/graphics/gl_graphics.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

gxtkGraphics::gxtkGraphics() { gxtk::UseTextureStore(&gxtk::OpenGLTextures()); }

void gxtkGraphics::PrepareSurface(gxtkSurface &surface) {
    if (surface.ContextSeq() != gxtk::ContextSeq()) surface.Bind();
}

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

void gxtkGraphics::Submit() {
    const int count = _batchCount;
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
}

int gxtkGraphics::Cls(float r, float g, float b) {
    _batchCount = 0;
    gxtk::ClearTo(r, g, b);
    return 0;
}

int gxtkGraphics::SetBlend(int blend) {
    Flush();
    gxtk::BlendFor(blend);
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
    gxtk::ClipTo(x, y, w, h, _width, _height);
    return 0;
}

int gxtkGraphics::ReadPixels(Array<int> pixels, int x, int y, int w, int h, int offset, int pitch) {
    Flush();
#ifdef __EMSCRIPTEN__
    const bool rgba = true;
#else
    const bool rgba = false;
#endif
    return gxtk::ReadWindowPixels(pixels, x, y, w, h, offset, pitch, _height, rgba);
}

void gxtk::ClearTo(float r, float g, float b) {
    glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void gxtk::BlendFor(int blend) {
    if (blend == 1)
        glBlendFunc(GL_ONE, GL_ONE);
    else
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void gxtk::ClipTo(int x, int y, int w, int h, int width, int height) {
    if (x == 0 && y == 0 && w == width && h == height) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, BottomRow(height, y, h), w, h);
}

int gxtk::ReadWindowPixels(Array<int> pixels, int x, int y, int w, int h, int offset, int pitch, int height,
                           bool rgba) {
    if (w <= 0 || h <= 0) return 0;
    if (!gxtk::RowsInside(pixels.Length(), offset, w, h, pitch)) bbArrayIndexError();
    std::vector<std::uint32_t> buffer(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
#ifdef __EMSCRIPTEN__
    rgba = true;  // WebGL refuses BGRA
    const GLenum format = GL_RGBA;
#else
    const GLenum format = rgba ? GL_RGBA : GL_BGRA;
#endif
    glReadPixels(x, BottomRow(height, y, h), w, h, format, GL_UNSIGNED_BYTE, buffer.data());
    // OpenGL returns the bottom row first.
    int *out = pixels.Data();
    for (int row = 0; row < h; ++row) {
        const std::uint32_t *src = buffer.data() + static_cast<std::size_t>(h - 1 - row) * static_cast<std::size_t>(w);
        int *dst = out + offset + static_cast<long long>(row) * pitch;
        for (int col = 0; col < w; ++col) {
            const std::uint32_t p = src[col];
            dst[col] = static_cast<int>(rgba ? (p & 0xFF00FF00u) | (p & 0xFFu) << 16 | (p >> 16 & 0xFFu) : p);
        }
    }
    return 0;
}
