// Surfaces: decoded pixels kept in main memory plus the texture a device
// made from them (none in a headless run). Pixels are premultiplied by alpha
// once, when they enter the surface, to suit the devices' one / one minus
// source alpha blending. The pixel copy outlives the texture: when the
// window (and its context) is replaced, the next Bind builds the texture
// again from it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/app/bbgame.h"

namespace gxtk {

// Premultiplies pixels of depth 2 (grey, alpha) and 4 (R, G, B, A) in place:
// each colour byte becomes value * alpha / 255, truncated. Depths 1 and 3
// carry no alpha and stay as they are.
void Premultiply(unsigned char *data, int width, int height, int depth);

// The generation of the current graphics context as the game object counts
// them; 0 before the first window (or without a game object).
int ContextSeq();

// The pixel layouts of 1..4 bytes per pixel, numbered as OpenGL and WebGL
// number them, so that a device passes them on as they are.
enum PixelFormat : int {
    kFormatLuminance = 0x1909,
    kFormatLuminanceAlpha = 0x190A,
    kFormatRgb = 0x1907,
    kFormatRgba = 0x1908,
};

// The pixel layout for 1..4 bytes per pixel, 0 for anything else.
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

class gxtkSurface;

// What keeps surfaces' textures: a device's, once a device that has textures
// exists; without one (a headless run) surfaces keep their pixels only.
class gxtkTextureStore {
public:
    virtual ~gxtkTextureStore();
    // Makes the surface's texture current, building it first if it belongs
    // to an older context (or was never made).
    virtual void Bind(gxtkSurface &surface) = 0;
    // Sends a rectangle of the surface's copy, already updated, to its
    // texture, if it has one in the current context.
    virtual void Update(gxtkSurface &surface, int x, int y, int w, int h) = 0;
    // Deletes the surface's texture if it belongs to the current context (a
    // texture of an older one died with it).
    virtual void Release(gxtkSurface &surface) = 0;
};

namespace gxtk {

// The store every surface uses from now on; null for none.
void UseTextureStore(gxtkTextureStore *store);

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
    // context (or was never made); without a texture store, nothing.
    void Bind();

    const unsigned char *Data() const { return _data; }
    int Depth() const { return _depth; }
    int Format() const { return _format; }
    int ContextSeq() const { return _contextSeq; }
    unsigned TextureName() const { return _texture; }
    float UScale() const { return _uScale; }
    float VScale() const { return _vScale; }

    // The texture, as its store keeps it: the context it belongs to (-1 for
    // none), its name there, and the factors from pixels to texture
    // coordinates.
    void SetTexture(int contextSeq, unsigned name, float uScale, float vScale) {
        _contextSeq = contextSeq;
        _texture = name;
        _uScale = uScale;
        _vScale = vScale;
    }

private:
    friend class gxtkRenderer;

    // Texture coordinates for a texture exactly the size of the pixels, as
    // a device makes it unless its driver needs padding.
    void SetWholeScales() {
        _uScale = 1.0f / static_cast<float>(_width > 0 ? _width : 1);
        _vScale = 1.0f / static_cast<float>(_height > 0 ? _height : 1);
    }

    unsigned char *_data = nullptr;
    int _width = 0, _height = 0;
    int _depth = 0;
    int _format = 0;
    int _contextSeq = -1;
    unsigned _texture = 0;
    float _uScale = 0, _vScale = 0;
};

// Decodes an image file opened through the game object (PNG, keeping the
// file's own channel count). Returns a malloc'd block the caller frees with
// free(), or null if the file is missing, damaged or not a valid image.
unsigned char *gxtkLoadImageData(BBGame &game, String path, int *width, int *height, int *depth);
