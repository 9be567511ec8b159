// The OpenGL device (library plim_gl, the one part of the graphics that links
// OpenGL): fixed-function OpenGL with client arrays, drawing surfaces from
// the OpenGL texture store (gl_textures.cpp) it shares with the shader device
// (gles2_graphics.h). Made by the windowed game object; programs without a
// window never link it.
#pragma once

#include "engine/graphics/renderer.h"
#include "engine/graphics/surface.h"

class gxtkGraphics : public gxtkRenderer {
public:
    // Also makes OpenGL the keeper of every surface's texture.
    gxtkGraphics();

    int BeginRender() override;
    int Cls(float r, float g, float b) override;
    int SetBlend(int blend) override;
    int SetScissor(int x, int y, int w, int h) override;
    int ReadPixels(Array<int> pixels, int x, int y, int w, int h, int offset, int pitch) override;

protected:
    void Submit() override;
    // Builds the texture of a surface made before this context (or before
    // any OpenGL device); one of this context is left alone.
    void PrepareSurface(gxtkSurface &surface) override;

private:
    // Batches of at least this many vertices are streamed through the
    // vertex buffer.
    static constexpr int kStreamedBatch = 256;

    unsigned _vertexBuffer = 0, _indexBuffer = 0;
    int _buffersSeq = -1;
    bool _buffersReady = false;
    bool _arraysInBuffer = false;

    // Makes this context's vertex and index buffers if it has none yet and
    // binds the index buffer; false when the context cannot have them (the
    // client arrays and the index table in memory serve).
    bool MakeBuffers();
    // Points the client arrays at the vertex buffer or at _vertices.
    void PointArraysAt(bool buffer);
};

namespace gxtk {

// OpenGL's keeper of surface textures, shared by every OpenGL device; the
// devices make it the surfaces' store when they are made.
gxtkTextureStore &OpenGLTextures();

// What every OpenGL device does alike on a window of the given height, whose
// rows OpenGL counts from the bottom: clip to a rectangle (the whole window
// clips nothing), and read a rectangle back as BGRA words, top row first.
// rgba reads RGBA bytes (all that WebGL and OpenGL ES promise) and swaps
// them into that order.
void ClearTo(float r, float g, float b);
// Blend 1 adds; every other blend mixes by the premultiplied alpha.
void BlendFor(int blend);
void ClipTo(int x, int y, int w, int h, int width, int height);
int ReadWindowPixels(Array<int> pixels, int x, int y, int w, int h, int offset, int pitch, int height, bool rgba);

}  // namespace gxtk
