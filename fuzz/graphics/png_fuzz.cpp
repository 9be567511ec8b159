// Feeds arbitrary bytes to the image loader: the chunk check, the PNG
// decoder on its own (so inputs without valid CRCs still reach it), the whole
// file path through a game object, and premultiplication of whatever decodes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/graphics/surface.h"

namespace {

// A game object whose every file holds the current input.
class MemoryGame : public BBGame {
public:
    std::vector<unsigned char> bytes;
    std::FILE *OpenFile(String, String) override {
        if (bytes.empty()) return nullptr;
        return fmemopen(bytes.data(), bytes.size(), "rb");
    }
};

void Premultiplied(unsigned char *pixels, int width, int height, int depth) {
    gxtkSurface surface;
    surface.SetData(pixels, width, height, depth);  // takes the block
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static MemoryGame game;
    (void)gxtk::PngChunksIntact(data, size);

    int width = 0, height = 0, depth = 0;
    if (unsigned char *pixels = gxtk::DecodePng(data, size, &width, &height, &depth))
        Premultiplied(pixels, width, height, depth);

    game.bytes.assign(data, data + size);
    if (unsigned char *pixels = gxtkLoadImageData(game, "input.png", &width, &height, &depth))
        Premultiplied(pixels, width, height, depth);
    return 0;
}
