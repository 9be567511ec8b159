#include "engine/graphics/graphics.h"

#include <cmath>
#include <numbers>

#include "engine/files/files.h"
#include "engine/graphics/turn.h"

bbGraphicsDevice::~bbGraphicsDevice() = default;

bbGraphicsDevice *bb_graphics_device = nullptr;
bbGraphicsDevice *bb_graphics_renderDevice = nullptr;
c_GraphicsContext *bb_graphics_context = (new c_GraphicsContext)->m_new();

void bb_graphics_Init() {
    bb_graphics_device = nullptr;
    bb_graphics_renderDevice = nullptr;
    delete bb_graphics_context;
    bb_graphics_context = (new c_GraphicsContext)->m_new();
}

// ---- images and frames

c_Frame *c_Frame::m_new(int x, int y) {
    m_x = x;
    m_y = y;
    return this;
}

c_Frame *c_Frame::m_new2() { return this; }

c_Image::~c_Image() {
    for (c_Frame *frame : m_frames) delete frame;
    if (!m_source) delete m_surface;
}

c_Image *c_Image::m_new() { return this; }

c_Image *c_Image::p_Init(gxtkSurface *surface, int frameCount, int flags) {
    if (m_surface) bbError("Image already initialized");
    // A count below one would divide by zero; it means a single frame.
    if (frameCount < 1) frameCount = 1;
    m_surface = surface;
    m_width = surface->Width() / frameCount;
    m_height = surface->Height();
    m_frames = Array<c_Frame *>(frameCount);
    for (int i = 0; i < frameCount; ++i) m_frames[i] = (new c_Frame)->m_new(i * m_width, 0);
    p_ApplyFlags(flags);
    return this;
}

c_Image *c_Image::p_Init2(gxtkSurface *surface, int x, int y, int w, int h, int frameCount, int flags,
                          c_Image *source, int srcX, int srcY, int srcW, int srcH) {
    if (m_surface) bbError("Image already initialized");
    m_surface = surface;
    m_source = source;
    m_width = w;
    m_height = h;
    m_frames = Array<c_Frame *>(frameCount);
    // The cursor is wide so that no sum of sizes can overflow.
    long long ix = x, iy = y;
    for (int i = 0; i < m_frames.Length(); ++i) {
        if (ix + w > srcW) {
            if (w > srcW) bbError("Image frame outside surface");
            ix = 0;
            iy += h;
        }
        if (iy + h > srcH) bbError("Image frame outside surface");
        m_frames[i] = (new c_Frame)->m_new(static_cast<int>(srcX + ix), static_cast<int>(srcY + iy));
        ix += w;
    }
    p_ApplyFlags(flags);
    return this;
}

int c_Image::p_ApplyFlags(int flags) {
    m_flags = flags;
    if (m_flags & PadX) {
        for (c_Frame *frame : m_frames) frame->m_x += 1;
        m_width -= 2;
    }
    if (m_flags & PadY) {
        for (c_Frame *frame : m_frames) frame->m_y += 1;
        m_height -= 2;
    }
    if (m_flags & CentreHandle) {
        m_handleX = static_cast<float>(m_width) * 0.5f;
        m_handleY = static_cast<float>(m_height) * 0.5f;
        m_flags &= ~CentreHandle;
    }
    // One frame that is the whole surface is drawn with the plain quad.
    if (m_surface && m_frames.Length() == 1 && m_frames[0]->m_x == 0 && m_frames[0]->m_y == 0 &&
        m_width == m_surface->Width() && m_height == m_surface->Height())
        m_flags |= WholeSurface;
    return 0;
}

int c_Image::p_SetHandle(float x, float y) {
    m_handleX = x;
    m_handleY = y;
    m_flags &= ~CentreHandle;
    return 0;
}

// ---- the drawing context and its transform

c_GraphicsContext::~c_GraphicsContext() { delete m_defaultFont; }

c_GraphicsContext *c_GraphicsContext::m_new() { return this; }

int c_GraphicsContext::p_Validate() {
    if (m_matrixDirty && bb_graphics_renderDevice) {
        bb_graphics_renderDevice->SetMatrix(m_a, m_b, m_c, m_d, m_tx, m_ty);
        m_matrixDirty = 0;
    }
    return 0;
}

int bb_graphics_SetGraphicsDevice(bbGraphicsDevice *device) {
    bb_graphics_device = device;
    return 0;
}

int bb_graphics_SetMatrix(float a, float b, float c, float d, float tx, float ty) {
    c_GraphicsContext *g = bb_graphics_context;
    g->m_a = a;
    g->m_b = b;
    g->m_c = c;
    g->m_d = d;
    g->m_tx = tx;
    g->m_ty = ty;
    g->m_transformed = (a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0) ? 0 : 1;
    g->m_matrixDirty = 1;
    return 0;
}

int bb_graphics_SetMatrix2(Array<float> m) { return bb_graphics_SetMatrix(m[0], m[1], m[2], m[3], m[4], m[5]); }

int bb_graphics_GetMatrix2(Array<float> m) {
    const c_GraphicsContext *g = bb_graphics_context;
    m[0] = g->m_a;
    m[1] = g->m_b;
    m[2] = g->m_c;
    m[3] = g->m_d;
    m[4] = g->m_tx;
    m[5] = g->m_ty;
    return 0;
}

Array<float> bb_graphics_GetMatrix() {
    Array<float> m(6);
    bb_graphics_GetMatrix2(m);
    return m;
}

// The given matrix goes on the inside: it acts on drawn points before the
// current one.
int bb_graphics_Transform(float a, float b, float c, float d, float tx, float ty) {
    const c_GraphicsContext *g = bb_graphics_context;
    return bb_graphics_SetMatrix(a * g->m_a + b * g->m_c, a * g->m_b + b * g->m_d, c * g->m_a + d * g->m_c,
                                 c * g->m_b + d * g->m_d, tx * g->m_a + ty * g->m_c + g->m_tx,
                                 tx * g->m_b + ty * g->m_d + g->m_ty);
}

int bb_graphics_Transform2(Array<float> m) { return bb_graphics_Transform(m[0], m[1], m[2], m[3], m[4], m[5]); }

int bb_graphics_Translate(float x, float y) { return bb_graphics_Transform(1, 0, 0, 1, x, y); }
int bb_graphics_Scale(float x, float y) { return bb_graphics_Transform(x, 0, 0, y, 0, 0); }

namespace {

// Cosine and sine of a rotation: the factor to radians in single precision,
// the functions in double. Runs of sprites usually share their rotation (most
// are not rotated at all), so the last angle's pair is kept.
struct Turn {
    float angle = 0, cos = 1, sin = 0;
};

inline const Turn &TurnFor(float angle) {
    static Turn last;
    if (angle != last.angle || std::signbit(angle) != std::signbit(last.angle)) {
        const float radians = angle * static_cast<float>(std::numbers::pi / 180.0);
        last.angle = angle;
        const gxtk::SinCos sc = gxtk::SinCosOf(radians);
        last.cos = sc.cos;
        last.sin = sc.sin;
    }
    return last;
}

}  // namespace

int bb_graphics_Rotate(float angle) {
    const Turn &turn = TurnFor(angle);
    return bb_graphics_Transform(turn.cos, -turn.sin, turn.sin, turn.cos, 0, 0);
}

int bb_graphics_PushMatrix() {
    c_GraphicsContext *g = bb_graphics_context;
    if (g->m_matrixTop == g->m_matrixStack.Length()) {
        Array<float> grown(g->m_matrixStack.Length() * 2);
        for (int i = 0; i < g->m_matrixTop; ++i) grown[i] = g->m_matrixStack[i];
        g->m_matrixStack = grown;
    }
    Array<float> &stack = g->m_matrixStack;
    const int top = g->m_matrixTop;
    stack[top + 0] = g->m_a;
    stack[top + 1] = g->m_b;
    stack[top + 2] = g->m_c;
    stack[top + 3] = g->m_d;
    stack[top + 4] = g->m_tx;
    stack[top + 5] = g->m_ty;
    g->m_matrixTop = top + 6;
    return 0;
}

// An unbalanced pop reads below the stack and ends in the runtime's index
// error rather than in a made-up matrix.
int bb_graphics_PopMatrix() {
    c_GraphicsContext *g = bb_graphics_context;
    const int top = g->m_matrixTop - 6;
    const Array<float> &stack = g->m_matrixStack;
    bb_graphics_SetMatrix(stack[top + 0], stack[top + 1], stack[top + 2], stack[top + 3], stack[top + 4],
                          stack[top + 5]);
    g->m_matrixTop = top;
    return 0;
}

// ---- colour, blend and scissor: stored, and passed on at once

int bb_graphics_SetColor(float r, float g, float b) {
    bb_graphics_context->m_colorR = r;
    bb_graphics_context->m_colorG = g;
    bb_graphics_context->m_colorB = b;
    if (bb_graphics_renderDevice) bb_graphics_renderDevice->SetColor(r, g, b);
    return 0;
}

int bb_graphics_SetAlpha(float alpha) {
    bb_graphics_context->m_alpha = alpha;
    if (bb_graphics_renderDevice) bb_graphics_renderDevice->SetAlpha(alpha);
    return 0;
}

int bb_graphics_SetBlend(int blend) {
    bb_graphics_context->m_blend = blend;
    if (bb_graphics_renderDevice) bb_graphics_renderDevice->SetBlend(blend);
    return 0;
}

int bb_graphics_SetScissor(float x, float y, float w, float h) {
    c_GraphicsContext *g = bb_graphics_context;
    g->m_scissorX = x;
    g->m_scissorY = y;
    g->m_scissorW = w;
    g->m_scissorH = h;
    if (bb_graphics_renderDevice)
        bb_graphics_renderDevice->SetScissor(gxtk::TruncToInt(x), gxtk::TruncToInt(y), gxtk::TruncToInt(w),
                                             gxtk::TruncToInt(h));
    return 0;
}

// ---- frames of rendering

int bb_graphics_BeginRender() {
    bb_graphics_renderDevice = bb_graphics_device;
    c_GraphicsContext *g = bb_graphics_context;
    g->m_matrixTop = 0;
    bb_graphics_SetMatrix(1, 0, 0, 1, 0, 0);
    bb_graphics_SetColor(255, 255, 255);
    bb_graphics_SetAlpha(1);
    bb_graphics_SetBlend(0);
    // The window size as the application sees it; a renderer without a game
    // object falls back to its own.
    int width = 0, height = 0;
    if (BBGame *game = BBGame::Game()) {
        width = game->GetDeviceWidth();
        height = game->GetDeviceHeight();
    } else if (bb_graphics_device) {
        width = bb_graphics_device->Width();
        height = bb_graphics_device->Height();
    }
    bb_graphics_SetScissor(0, 0, static_cast<float>(width), static_cast<float>(height));
    return 0;
}

int bb_graphics_EndRender() {
    bb_graphics_renderDevice = nullptr;
    return 0;
}

// ---- drawing: outside a frame there is no device and nothing is drawn

namespace {

bbGraphicsDevice *ValidatedDevice() {
    if (bb_graphics_renderDevice) bb_graphics_context->p_Validate();
    return bb_graphics_renderDevice;
}

// Draws one frame with its top-left corner at (x, y).
void DrawFrame(bbGraphicsDevice *device, c_Image *image, float x, float y, int frame) {
    if (image->m_flags & c_Image::WholeSurface) {
        device->DrawSurface(image->m_surface, x, y);
    } else {
        const c_Frame *f = image->m_frames[frame];
        device->DrawSurface2(image->m_surface, x, y, f->m_x, f->m_y, image->m_width, image->m_height);
    }
}

}  // namespace

int bb_graphics_DrawRect(float x, float y, float w, float h) {
    if (bbGraphicsDevice *device = ValidatedDevice()) device->DrawRect(x, y, w, h);
    return 0;
}

int bb_graphics_DrawLine(float x1, float y1, float x2, float y2) {
    if (bbGraphicsDevice *device = ValidatedDevice()) device->DrawLine(x1, y1, x2, y2);
    return 0;
}

int bb_graphics_DrawOval(float x, float y, float w, float h) {
    if (bbGraphicsDevice *device = ValidatedDevice()) device->DrawOval(x, y, w, h);
    return 0;
}

int bb_graphics_DrawPoly(Array<float> verts) {
    if (bbGraphicsDevice *device = ValidatedDevice()) device->DrawPoly(verts);
    return 0;
}

namespace {

// Drawing nothing is a caller's slip the program survives: said once.
bool HasImage(const char *operation, const c_Image *image) {
    if (image) return true;
    static bbWarning noImage("graphics");
    noImage.Report([&] { return String(operation) + " with no image; not drawn"; });
    return false;
}

}  // namespace

int bb_graphics_DrawPoly2(Array<float> verts, c_Image *image, int frame) {
    if (!HasImage("DrawPoly2", image)) return 0;
    if (bbGraphicsDevice *device = ValidatedDevice()) {
        const c_Frame *f = image->m_frames[frame];
        device->DrawPoly2(verts, image->m_surface, f->m_x, f->m_y);
    }
    return 0;
}

int bb_graphics_DrawImage(c_Image *image, float x, float y, int frame) {
    if (!HasImage("DrawImage", image)) return 0;
    if (bbGraphicsDevice *device = ValidatedDevice())
        DrawFrame(device, image, x - image->m_handleX, y - image->m_handleY, frame);
    return 0;
}

namespace {

// A transform a, b, c, d, tx, ty as the context holds it.
struct Matrix {
    float a, b, c, d, tx, ty;
};

// Multiplies (a, b, c, d, tx, ty) onto m on the inside, with exactly the
// operations of bb_graphics_Transform, so that a product worked out here has
// the same bits as the same steps taken through the module's functions.
inline Matrix Compose(const Matrix &m, float a, float b, float c, float d, float tx, float ty) {
    return {a * m.a + b * m.c, a * m.b + b * m.d, c * m.a + d * m.c, c * m.b + d * m.d, tx * m.a + ty * m.c + m.tx,
            tx * m.b + ty * m.d + m.ty};
}

}  // namespace

// The handle is the pivot: scaled and rotated about, and put on (x, y).
// This is PushMatrix, Translate(x, y), Rotate, Scale, Translate(-handle),
// DrawImage at the origin and PopMatrix, with the four products worked out
// in registers instead of through the context one call at a time; every
// intermediate value is computed by the same float operations in the same
// order, so the vertices are bit for bit those of the step-by-step form.
int bb_graphics_DrawImage2(c_Image *image, float x, float y, float rotation, float scaleX, float scaleY, int frame) {
    if (!HasImage("DrawImage2", image) || !bb_graphics_renderDevice) return 0;
    c_GraphicsContext *g = bb_graphics_context;
    const Matrix outer{g->m_a, g->m_b, g->m_c, g->m_d, g->m_tx, g->m_ty};
    // The save the push makes; only a full stack takes the long way to grow.
    if (g->m_matrixTop + 6 <= g->m_matrixStack.Length()) {
        float *slot = g->m_matrixStack.Data() + g->m_matrixTop;
        slot[0] = outer.a;
        slot[1] = outer.b;
        slot[2] = outer.c;
        slot[3] = outer.d;
        slot[4] = outer.tx;
        slot[5] = outer.ty;
        g->m_matrixTop += 6;
    } else {
        bb_graphics_PushMatrix();
    }
    const Turn &turn = TurnFor(rotation);
    Matrix m = Compose(outer, 1, 0, 0, 1, x, y);
    m = Compose(m, turn.cos, -turn.sin, turn.sin, turn.cos, 0, 0);
    m = Compose(m, scaleX, 0, 0, scaleY, 0, 0);
    m = Compose(m, 1, 0, 0, 1, -image->m_handleX, -image->m_handleY);
    bbGraphicsDevice *device = bb_graphics_renderDevice;
    device->SetMatrix(m.a, m.b, m.c, m.d, m.tx, m.ty);
    DrawFrame(device, image, 0, 0, frame);
    // The pop: the outer transform again, not yet handed to the renderer.
    g->m_matrixTop -= 6;
    g->m_a = outer.a;
    g->m_b = outer.b;
    g->m_c = outer.c;
    g->m_d = outer.d;
    g->m_tx = outer.tx;
    g->m_ty = outer.ty;
    g->m_transformed =
        (outer.a == 1 && outer.b == 0 && outer.c == 0 && outer.d == 1 && outer.tx == 0 && outer.ty == 0) ? 0 : 1;
    g->m_matrixDirty = 1;
    return 0;
}

// ---- loading

namespace {

gxtkSurface *LoadDataSurface(const String &path) {
    if (!bb_graphics_device) return nullptr;
    return bb_graphics_device->LoadSurface(bb_data_FixDataPath(path));
}

}  // namespace

c_Image *bb_graphics_LoadImage(String path, int frameCount, int flags) {
    gxtkSurface *surface = LoadDataSurface(path);
    if (!surface) return nullptr;
    return (new c_Image)->m_new()->p_Init(surface, frameCount, flags);
}

c_Image *bb_graphics_LoadImage2(String path, int frameWidth, int frameHeight, int frameCount, int flags) {
    gxtkSurface *surface = LoadDataSurface(path);
    if (!surface) return nullptr;
    return (new c_Image)->m_new()->p_Init2(surface, 0, 0, frameWidth, frameHeight, frameCount, flags, nullptr, 0, 0,
                                           surface->Width(), surface->Height());
}

int bb_graphics_SetFont(c_Image *font, int firstChar) {
    c_GraphicsContext *g = bb_graphics_context;
    if (font) {
        g->m_font = font;
        g->m_firstChar = firstChar;
        return 0;
    }
    // 96 glyphs in one row, for the characters 32 to 127.
    if (!g->m_defaultFont) g->m_defaultFont = bb_graphics_LoadImage("dravo_font.png", 96, c_Image::PadX);
    g->m_font = g->m_defaultFont;
    g->m_firstChar = 32;
    return 0;
}
