// The shader device (library plim_gl): the renderer's batches drawn by one
// small pair of GLSL programs (plain and textured) from a vertex buffer, with
// no fixed-function state, so the same calls serve OpenGL ES 2 / WebGL 1 and
// desktop OpenGL 2.1 and later. It draws what the fixed-function device
// (gl_graphics.h) draws, pixel for pixel, and shares its surface textures.
#pragma once

#include "engine/graphics/renderer.h"

class gxtkShaderGraphics : public gxtkRenderer {
public:
    // Also makes OpenGL the keeper of every surface's texture.
    gxtkShaderGraphics();

    int BeginRender() override;
    // Leaves the context as fixed-function drawing expects it: no program,
    // no attribute arrays, no buffer bound.
    int EndRender() override;
    int Cls(float r, float g, float b) override;
    int SetBlend(int blend) override;
    int SetScissor(int x, int y, int w, int h) override;
    int ReadPixels(Array<int> pixels, int x, int y, int w, int h, int offset, int pitch) override;

    // Whether the programs compiled and linked in the current context.
    bool Ready() const { return _ready; }

protected:
    void Submit() override;
    void PrepareSurface(gxtkSurface &surface) override;

private:
    // What one context holds for this device; made again in a new context.
    struct Programs {
        unsigned plain = 0, textured = 0;
        int plainProjection = -1, texturedProjection = -1, texturedSampler = -1;
        unsigned vertexBuffer = 0, indexBuffer = 0;
    };

    Programs _gl;
    int _contextSeq = -1;
    bool _ready = false;
    // The program in use during this render, 0 for none yet.
    unsigned _current = 0;
    float _projection[16] = {};

    // Makes the programs and buffers of the current context, once.
    bool MakeContextObjects();
    void Use(unsigned program, int projection);
};
