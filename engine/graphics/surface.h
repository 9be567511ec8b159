// Surfaces: decoded pixels kept in main memory plus the OpenGL texture made
// from them. Pixels are premultiplied by alpha once, when they enter the
// surface, to suit the renderer's GL_ONE / GL_ONE_MINUS_SRC_ALPHA blending.
// The pixel copy outlives the texture: when the window (and its context) is
// replaced, the next Bind builds the texture again from it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/app/bbgame.h"

namespace gxtk {

// Premultiplies pixels of depth 2 (grey, alpha) and 4 (R, G, B, A) in place:
// each colour byte becomes value * alpha / 255, truncated. Depths 1 and 3
// carry no alpha and stay as they are.
void Premultiply(unsigned char *data, int width, int height, int depth);

// The generation of the current OpenGL context as the game object counts
// them; 0 before the first window (or without a game object).
int ContextSeq();

// The OpenGL pixel format for 1..4 bytes per pixel, 0 for anything else.
int FormatForDepth(int depth);

// The smallest power of two that is not below size (1 for size <= 1).
int NextPowerOfTwo(int size);

// True for a PNG whose signature is right and whose chunks, up to and
// including IEND, are all complete with matching CRCs. The decoder checks no
// CRC, so without this a cut or damaged file could still give an image.
bool PngChunksIntact(const unsigned char *bytes, std::size_t size);

// Decodes PNG bytes keeping the file's own channel count (1 grey, 2 grey and
// alpha, 3 RGB, 4 RGBA). A malloc'd block, or null. Files whose chunks are
// cut short never reach the decoder; CRCs are not checked here.
unsigned char *DecodePng(const unsigned char *bytes, std::size_t size, int *width, int *height, int *depth);

}  // namespace gxtk

class gxtkSurface : public Object {
public:
    gxtkSurface();
    ~gxtkSurface() override;
    gxtkSurface(const gxtkSurface &) = delete;
    gxtkSurface &operator=(const gxtkSurface &) = delete;

    virtual int Discard();
    virtual int Width();
    virtual int Height();
    virtual int Loaded();
    virtual void OnUnsafeLoadComplete();

    // Takes ownership of a malloc'd block of width * height * depth bytes and
    // premultiplies it. The texture is left alone.
    void SetData(unsigned char *data, int width, int height, int depth);
    // Replaces a rectangle of an RGBA surface from 0xAARRGGBB pixels, pitch
    // pixels apart row to row. A rectangle that does not lie inside the
    // surface, or a surface of another format, is left unchanged.
    void SetSubData(int x, int y, int w, int h, const std::uint32_t *pixels, int pitch);
    // Makes the texture current, building it first if it belongs to an older
    // context (or was never made).
    void Bind();

    const unsigned char *Data() const { return _data; }
    int Depth() const { return _depth; }
    int Format() const { return _format; }
    int ContextSeq() const { return _contextSeq; }
    unsigned TextureName() const { return _texture; }
    float UScale() const { return _uScale; }
    float VScale() const { return _vScale; }

private:
    friend class gxtkGraphics;

    unsigned char *_data = nullptr;
    int _width = 0, _height = 0;
    int _depth = 0;
    int _format = 0;
    int _contextSeq = -1;
    unsigned _texture = 0;
    float _uScale = 0, _vScale = 0;

    void ReleaseTexture();
};

// Decodes an image file opened through the game object (PNG, keeping the
// file's own channel count). Returns a malloc'd block the caller frees with
// free(), or null if the file is missing, damaged or not a valid image.
unsigned char *gxtkLoadImageData(BBGame &game, String path, int *width, int *height, int *depth);
