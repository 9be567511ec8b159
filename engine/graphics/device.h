// The graphics device: everything the graphics module, the framework and the
// game draw through, with no word of the library underneath. The windowed
// game object makes the OpenGL device (gl_graphics.h, library plim_gl, the
// only part of the graphics that links OpenGL); a run without a window draws
// through the headless device (headless.h), which keeps the same sizes and
// images and puts nothing on any screen.
#pragma once

#include "engine/runtime/runtime.h"

class gxtkSurface;

class bbGraphicsDevice : public Object {
public:
    ~bbGraphicsDevice() override;

    // The size of the window drawn into, as read at the last BeginRender (or
    // when the device was made).
    virtual int Width() = 0;
    virtual int Height() = 0;
    virtual int BeginRender() = 0;
    virtual int EndRender() = 0;
    virtual int DiscardGraphics() = 0;

    // Images: decoded into the surface's own copy of the pixels; a device
    // with textures also makes one from them.
    virtual gxtkSurface *LoadSurface(String path) = 0;
    virtual gxtkSurface *CreateSurface(int width, int height) = 0;
    // Decoding only, touching no device state, so it may run anywhere.
    virtual bool LoadSurface__UNSAFE__(gxtkSurface *surface, String path) = 0;

    virtual int Cls(float r, float g, float b) = 0;
    virtual int SetAlpha(float alpha) = 0;
    virtual int SetColor(float r, float g, float b) = 0;
    virtual int SetBlend(int blend) = 0;
    virtual int SetScissor(int x, int y, int w, int h) = 0;
    virtual int SetMatrix(float a, float b, float c, float d, float tx, float ty) = 0;

    virtual int DrawPoint(float x, float y) = 0;
    virtual int DrawRect(float x, float y, float w, float h) = 0;
    virtual int DrawLine(float x1, float y1, float x2, float y2) = 0;
    virtual int DrawOval(float x, float y, float w, float h) = 0;
    virtual int DrawPoly(Array<float> verts) = 0;
    virtual int DrawPoly2(Array<float> verts, gxtkSurface *surface, int srcX, int srcY) = 0;
    virtual int DrawSurface(gxtkSurface *surface, float x, float y) = 0;
    virtual int DrawSurface2(gxtkSurface *surface, float x, float y, int srcX, int srcY, int srcW, int srcH) = 0;

    // Pixels as 0xAARRGGBB, top row first, pitch elements apart.
    virtual int ReadPixels(Array<int> pixels, int x, int y, int w, int h, int offset, int pitch) = 0;
    virtual int WritePixels2(gxtkSurface *surface, Array<int> pixels, int x, int y, int w, int h, int offset,
                             int pitch) = 0;
};
