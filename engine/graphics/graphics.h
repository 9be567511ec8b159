// The graphics module: the application's drawing interface. One drawing
// context holds the transform (with a matrix stack), colour, alpha, blend and
// scissor; images are framed sprite sheets over a surface. Every drawing call
// is forwarded to the graphics device, which is only reachable between
// bb_graphics_BeginRender and bb_graphics_EndRender.
#pragma once

#include "engine/graphics/renderer.h"
#include "engine/graphics/surface.h"

class c_Frame : public Object {
public:
    c_Frame *m_new(int x, int y);
    c_Frame *m_new2();

    int m_x = 0, m_y = 0;
};

class c_Image : public Object {
public:
    static constexpr int CentreHandle = 1;
    static constexpr int PadX = 2;
    static constexpr int PadY = 4;
    static constexpr int WholeSurface = 65536;

    c_Image() = default;
    // An image frees its frames, and its surface unless it was cut from
    // another image (which keeps owning it).
    ~c_Image() override;
    c_Image(const c_Image &) = delete;
    c_Image &operator=(const c_Image &) = delete;

    c_Image *m_new();
    // frameCount frames side by side in one row filling the surface's width.
    c_Image *p_Init(gxtkSurface *surface, int frameCount, int flags);
    // Frames of w x h from (x, y) of a source rectangle, left to right, then
    // top to bottom.
    c_Image *p_Init2(gxtkSurface *surface, int x, int y, int w, int h, int frameCount, int flags, c_Image *source,
                     int srcX, int srcY, int srcW, int srcH);
    int p_ApplyFlags(int flags);
    int p_SetHandle(float x, float y);

    gxtkSurface *m_surface = nullptr;
    int m_width = 0, m_height = 0;
    Array<c_Frame *> m_frames;
    int m_flags = 0;
    float m_handleX = 0, m_handleY = 0;
    c_Image *m_source = nullptr;
};

class c_GraphicsContext : public Object {
public:
    c_GraphicsContext() = default;
    // The context owns the default font it loaded.
    ~c_GraphicsContext() override;
    c_GraphicsContext(const c_GraphicsContext &) = delete;
    c_GraphicsContext &operator=(const c_GraphicsContext &) = delete;

    c_GraphicsContext *m_new();
    // Hands a transform the renderer has not seen yet to it.
    int p_Validate();

    c_Image *m_defaultFont = nullptr;
    c_Image *m_font = nullptr;
    int m_firstChar = 0;
    int m_matrixTop = 0;
    float m_a = 1, m_b = 0, m_c = 0, m_d = 1, m_tx = 0, m_ty = 0;
    int m_transformed = 0;
    int m_matrixDirty = 0;
    float m_colorR = 0, m_colorG = 0, m_colorB = 0;
    float m_alpha = 0;
    int m_blend = 0;
    float m_scissorX = 0, m_scissorY = 0, m_scissorW = 0, m_scissorH = 0;
    Array<float> m_matrixStack{Array<float>(192)};
};

extern bbGraphicsDevice *bb_graphics_device;
extern bbGraphicsDevice *bb_graphics_renderDevice;
extern c_GraphicsContext *bb_graphics_context;

// Gives the module its initial state: no device, a fresh context.
void bb_graphics_Init();

int bb_graphics_SetGraphicsDevice(bbGraphicsDevice *device);
int bb_graphics_BeginRender();
int bb_graphics_EndRender();

int bb_graphics_SetMatrix(float a, float b, float c, float d, float tx, float ty);
int bb_graphics_SetMatrix2(Array<float> m);
Array<float> bb_graphics_GetMatrix();
int bb_graphics_GetMatrix2(Array<float> m);
int bb_graphics_Transform(float a, float b, float c, float d, float tx, float ty);
int bb_graphics_Transform2(Array<float> m);
int bb_graphics_Translate(float x, float y);
int bb_graphics_Scale(float x, float y);
int bb_graphics_Rotate(float angle);
int bb_graphics_PushMatrix();
int bb_graphics_PopMatrix();

int bb_graphics_SetColor(float r, float g, float b);
int bb_graphics_SetAlpha(float alpha);
int bb_graphics_SetBlend(int blend);
int bb_graphics_SetScissor(float x, float y, float w, float h);

int bb_graphics_DrawRect(float x, float y, float w, float h);
int bb_graphics_DrawLine(float x1, float y1, float x2, float y2);
int bb_graphics_DrawOval(float x, float y, float w, float h);
int bb_graphics_DrawPoly(Array<float> verts);
int bb_graphics_DrawPoly2(Array<float> verts, c_Image *image, int frame);
int bb_graphics_DrawImage(c_Image *image, float x, float y, int frame);
int bb_graphics_DrawImage2(c_Image *image, float x, float y, float rotation, float scaleX, float scaleY, int frame);

c_Image *bb_graphics_LoadImage(String path, int frameCount, int flags);
c_Image *bb_graphics_LoadImage2(String path, int frameWidth, int frameHeight, int frameCount, int flags);
int bb_graphics_SetFont(c_Image *font, int firstChar);
