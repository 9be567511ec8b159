/*
 * Turns PNG files into surfaces and keeps surface pixels in step with the device's textures.
 * gxtkLoadImageData reads a file through the game, checks every chunk's CRC and decodes it.
 * LoadSurface__UNSAFE__ hands the decoded pixels to SetData, which takes ownership and
 * premultiplies them. LoadSurface then binds the surface. Device work goes through the texture
 * store set by UseTextureStore: Bind, Update after SetSubData, and Release from Discard, each
 * skipped while no store is set.
 */
#include "engine/graphics/surface.h"

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/files/files.h"
#include "engine/graphics/renderer.h"

// The game's images are PNG files; nothing else needs decoding. Sides are
// capped well above any asset so a forged header cannot ask for gigabytes.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_LINEAR
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 8192
#include <stb_image.h>

namespace gxtk {

// Only depths 2 and 4 carry alpha; depths 1 and 3 are left as they are. Integer division
// truncates, so colour 255 with alpha 128 becomes 128, and alpha 0 zeroes the colour.
void Premultiply(unsigned char *data, int width, int height, int depth) {
    if (!data || width <= 0 || height <= 0) return;
    // The pixel count is worked in size_t so that large images cannot overflow an int multiply.
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (depth == 2) {
        for (std::size_t i = 0; i < pixels; ++i) {
            unsigned char *p = data + i * 2;
            p[0] = static_cast<unsigned char>(p[0] * p[1] / 255);
        }
    } else if (depth == 4) {
        for (std::size_t i = 0; i < pixels; ++i) {
            unsigned char *p = data + i * 4;
            const int alpha = p[3];
            p[0] = static_cast<unsigned char>(p[0] * alpha / 255);
            p[1] = static_cast<unsigned char>(p[1] * alpha / 255);
            p[2] = static_cast<unsigned char>(p[2] * alpha / 255);
        }
    }
}

int ContextSeq() {
    BBGame *game = BBGame::Game();
    return game ? game->GraphicsSeq() : 0;
}

int FormatForDepth(int depth) {
    switch (depth) {
    case 1: return kFormatLuminance;
    case 2: return kFormatLuminanceAlpha;
    case 3: return kFormatRgb;
    case 4: return kFormatRgba;
    // An unknown depth maps to 0, which LoadSurface__UNSAFE__ treats as a refusal.
    default: return 0;
    }
}

// Returns the smallest power of two at or above size. It stops at 1<<30 so the doubling never
// overflows. Size 100 gives 128, 0 or 1 give 1, and anything above 1<<30 gives 1<<30.
int NextPowerOfTwo(int size) {
    int power = 1;
    while (power < size && power < (1 << 30)) power <<= 1;
    return power;
}

namespace {

std::uint32_t Crc32(const unsigned char *bytes, std::size_t size) {
    // This is the CRC-32 table for the reflected polynomial PNG uses. It is built once, on first
    // use.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// PNG stores chunk lengths and CRCs big-endian.
std::uint32_t BigEndian32(const unsigned char *p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]};
}

// Walks the chunks from the signature to IEND. Every chunk must be complete;
// with checkCrc its CRC must match too. An empty image data chunk is refused:
// no encoder writes one, and the decoder mishandles it.
bool WalkPngChunks(const unsigned char *bytes, std::size_t size, bool checkCrc) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!bytes || size < 8 || std::memcmp(bytes, signature, 8) != 0) return false;
    std::size_t at = 8;
    // Each chunk: length, type, data, CRC of type and data.
    while (size - at >= 12) {
        const std::uint32_t length = BigEndian32(bytes + at);
        // The second test keeps the data and CRC inside the buffer. It is written as a subtraction
        // so it cannot overflow.
        if (length > 0x7FFFFFFFu || length > size - at - 12) return false;
        const unsigned char *type = bytes + at + 4;
        // The CRC covers the type and the data, 4 + length bytes, and is stored right after the
        // data.
        if (checkCrc && Crc32(type, 4 + std::size_t{length}) != BigEndian32(type + 4 + length)) return false;
        if (length == 0 && std::memcmp(type, "IDAT", 4) == 0) return false;
        // Any bytes after IEND are ignored.
        if (std::memcmp(type, "IEND", 4) == 0) return true;
        at += 12 + std::size_t{length};
    }
    return false;
}

}  // namespace

bool PngChunksIntact(const unsigned char *bytes, std::size_t size) { return WalkPngChunks(bytes, size, true); }

unsigned char *DecodePng(const unsigned char *bytes, std::size_t size, int *width, int *height, int *depth) {
    // The decoder takes an int length, so larger buffers are refused before the cast. The walk
    // without CRCs still refuses truncated chunks and empty IDAT chunks.
    if (size > static_cast<std::size_t>(INT_MAX) || !WalkPngChunks(bytes, size, false)) return nullptr;
    int w = 0, h = 0, d = 0;
    // Asking for 0 channels keeps the file's own channel count, which comes back in d. The outputs
    // are written only when decoding succeeds.
    unsigned char *data = stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &d, 0);
    if (!data) return nullptr;
    *width = w;
    *height = h;
    *depth = d;
    return data;
}

}  // namespace gxtk

namespace {

gxtkTextureStore *g_textures = nullptr;

}  // namespace

gxtkTextureStore::~gxtkTextureStore() = default;

void gxtk::UseTextureStore(gxtkTextureStore *store) { g_textures = store; }

gxtkSurface::gxtkSurface() = default;

gxtkSurface::~gxtkSurface() { Discard(); }

int gxtkSurface::Discard() {
    if (g_textures && _contextSeq >= 0) g_textures->Release(*this);
    // _data is nulled after freeing, so the destructor's later Discard does not free the buffer a
    // second time.
    std::free(_data);
    _data = nullptr;
    return 0;
}

int gxtkSurface::Width() { return _width; }
int gxtkSurface::Height() { return _height; }
int gxtkSurface::Loaded() { return 1; }
void gxtkSurface::OnUnsafeLoadComplete() { Bind(); }

void gxtkSurface::SetData(unsigned char *data, int width, int height, int depth) {
    // The buffer is not freed when the caller passes back the one already held. Otherwise the
    // surface would keep freed memory.
    if (data != _data) std::free(_data);
    _data = data;
    _width = width;
    _height = height;
    _depth = depth;
    _format = gxtk::FormatForDepth(depth);
    if (_contextSeq < 0) SetWholeScales();
    // Premultiplying at store time makes the pixels match the premultiplied vertex colours from
    // PackColor.
    gxtk::Premultiply(_data, _width, _height, _depth);
}

void gxtkSurface::SetSubData(int x, int y, int w, int h, const std::uint32_t *pixels, int pitch) {
    if (_format != gxtk::kFormatRgba || !pixels) return;
    // A rectangle not wholly inside the surface is dropped without notice. The long long sums keep
    // x + w from overflowing.
    if (w <= 0 || h <= 0 || x < 0 || y < 0 || static_cast<long long>(x) + w > _width ||
        static_cast<long long>(y) + h > _height)
        return;
    // A surface from CreateSurface has no pixels yet, so the first write allocates a zeroed RGBA
    // buffer for the whole surface.
    if (!_data) {
        _data = static_cast<unsigned char *>(
            std::calloc(static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height), 4));
        if (!_data) return;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(_width) * 4;
    for (int r = 0; r < h; ++r) {
        // Source rows are pitch elements apart, and pitch may be negative. Each ARGB value is
        // stored as premultiplied bytes R, G, B, A, so 0x80FF0000 stores 128, 0, 0, 128.
        const std::uint32_t *src = pixels + static_cast<long long>(r) * pitch;
        unsigned char *dst = _data + static_cast<std::size_t>(y + r) * rowBytes + static_cast<std::size_t>(x) * 4;
        for (int c = 0; c < w; ++c, dst += 4) {
            const std::uint32_t argb = src[c];
            const std::uint32_t alpha = argb >> 24;
            dst[0] = static_cast<unsigned char>(((argb >> 16) & 255) * alpha / 255);
            dst[1] = static_cast<unsigned char>(((argb >> 8) & 255) * alpha / 255);
            dst[2] = static_cast<unsigned char>((argb & 255) * alpha / 255);
            dst[3] = static_cast<unsigned char>(alpha);
        }
    }
    // Only the changed rectangle is passed on to the store.
    if (g_textures) g_textures->Update(*this, x, y, w, h);
}

void gxtkSurface::Bind() {
    if (g_textures) g_textures->Bind(*this);
}

gxtkSurface *gxtkRenderer::LoadSurface(String path) {
    auto *surface = new gxtkSurface;
    // A failed load deletes the surface, so the caller gets either null or a bound surface.
    if (!LoadSurface__UNSAFE__(surface, path)) {
        delete surface;
        return nullptr;
    }
    surface->Bind();
    return surface;
}

gxtkSurface *gxtkRenderer::CreateSurface(int width, int height) {
    // Non-positive sizes give null. The new surface holds no pixel buffer until SetSubData writes
    // one.
    if (width <= 0 || height <= 0) return nullptr;
    auto *surface = new gxtkSurface;
    surface->_width = width;
    surface->_height = height;
    surface->SetWholeScales();
    surface->_depth = 4;
    surface->_format = gxtk::kFormatRgba;
    surface->Bind();
    return surface;
}

// Decoding only: no device call, so this half of a load may run anywhere.
bool gxtkRenderer::LoadSurface__UNSAFE__(gxtkSurface *surface, String path) {
    BBGame *game = BBGame::Game();
    if (!surface || !game) return false;
    int width = 0, height = 0, depth = 0;
    unsigned char *data = game->LoadImageData(path, &width, &height, &depth);
    if (!data) return false;
    // A refused image is freed here, because SetData would otherwise have taken ownership of it.
    if (width <= 0 || height <= 0 || gxtk::FormatForDepth(depth) == 0) {
        std::free(data);
        return false;
    }
    surface->SetData(data, width, height, depth);
    return true;
}

unsigned char *gxtkLoadImageData(BBGame &game, String path, int *width, int *height, int *depth) {
    std::FILE *file = game.OpenFile(path, "rb");
    if (!file) return nullptr;
    int length = 0;
    unsigned char *bytes = bbReadWholeStream(file, &length);
    // The file is closed as soon as it is read. The raw bytes are freed whether decoding succeeds
    // or not, so only the decoded pixels reach the caller.
    std::fclose(file);
    if (!bytes) return nullptr;
    const auto size = static_cast<std::size_t>(length);
    // A file that fails the CRC check is never decoded and yields null.
    unsigned char *data =
        gxtk::PngChunksIntact(bytes, size) ? gxtk::DecodePng(bytes, size, width, height, depth) : nullptr;
    std::free(bytes);
    return data;
}
