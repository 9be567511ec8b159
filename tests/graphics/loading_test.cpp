// Decoding real PNG files that ImageMagick writes at test time: every colour
// type comes out with its own channel count and is premultiplied as it enters
// a surface; broken files give no image, no crash and no output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/graphics.h"
#include "engine/graphics/headless.h"
#include "image_files.h"

namespace {

using gfxtest::Convert;
using gfxtest::FileGame;
using gfxtest::TempFolder;

struct Decoded {
    int width = 0, height = 0, depth = 0;
    std::vector<int> bytes;
    bool ok = false;
};

Decoded Decode(BBGame &game, const std::string &path) {
    Decoded d;
    unsigned char *data = gxtkLoadImageData(game, path.c_str(), &d.width, &d.height, &d.depth);
    if (!data) return d;
    d.ok = true;
    d.bytes.assign(data, data + d.width * d.height * d.depth);
    std::free(data);
    return d;
}

// A row of 1 x 1 pixels of the given colours (#RRGGBB or #RRGGBBAA).
std::string Row(const std::vector<std::string> &colours) {
    std::string args;
    for (const std::string &colour : colours) args += " -size 1x1 xc:'" + colour + "'";
    return args + " +append";
}

TEST(PngLoading, EveryColourTypeWithItsChannelsPremultiplied) {
    TempFolder folder;
    FileGame game;
    const std::vector<std::string> rgba = {"#C8643280", "#FF000000", "#FF0000FF", "#5AB4FF33"};
    const std::vector<std::string> opaque = {"#C86432", "#0A141E", "#FF0000", "#00FFFF"};
    struct Case {
        std::string name, args;
        int colorType;  // as written in the file
        int depth;      // channels handed back
        std::vector<int> decoded;
        std::vector<int> premultiplied;
    } cases[] = {
        {"grey", Row({"#646464", "#C8C8C8", "#000000", "#FFFFFF"}) + " -define png:color-type=0", 0, 1,
         {100, 200, 0, 255}, {100, 200, 0, 255}},
        {"grey-alpha", Row({"#C8C8C880", "#FFFFFF00", "#0A0A0AFF", "#FFFFFF01"}) + " -define png:color-type=4", 4, 2,
         {200, 128, -1, 0, 10, 255, 255, 1}, {100, 128, 0, 0, 10, 255, 1, 1}},
        {"rgb", Row(opaque) + " -define png:color-type=2", 2, 3, {200, 100, 50, 10, 20, 30, 255, 0, 0, 0, 255, 255},
         {200, 100, 50, 10, 20, 30, 255, 0, 0, 0, 255, 255}},
        {"rgba", Row(rgba) + " -define png:color-type=6", 6, 4,
         {200, 100, 50, 128, -1, -1, -1, 0, 255, 0, 0, 255, 90, 180, 255, 51},
         {100, 50, 25, 128, 0, 0, 0, 0, 255, 0, 0, 255, 18, 36, 51, 51}},
        {"rgba-16bit", Row(rgba) + " -define png:color-type=6 -define png:bit-depth=16", 6, 4,
         {200, 100, 50, 128, -1, -1, -1, 0, 255, 0, 0, 255, 90, 180, 255, 51},
         {100, 50, 25, 128, 0, 0, 0, 0, 255, 0, 0, 255, 18, 36, 51, 51}},
        {"palette", Row(opaque) + " -define png:color-type=3", 3, 3, {200, 100, 50, 10, 20, 30, 255, 0, 0, 0, 255, 255},
         {200, 100, 50, 10, 20, 30, 255, 0, 0, 0, 255, 255}},
        // A palette with a transparency chunk decodes to RGBA.
        {"palette-alpha", Row(rgba) + " -type PaletteAlpha", 3, 4,
         {200, 100, 50, 128, -1, -1, -1, 0, 255, 0, 0, 255, 90, 180, 255, 51},
         {100, 50, 25, 128, 0, 0, 0, 0, 255, 0, 0, 255, 18, 36, 51, 51}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / (c.name + ".png");
        Convert(c.args + " " + path);
        ASSERT_EQ(gfxtest::PngColorType(path), c.colorType);

        Decoded d = Decode(game, path);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.width, 4);
        EXPECT_EQ(d.height, 1);
        ASSERT_EQ(d.depth, c.depth);
        ASSERT_EQ(d.bytes.size(), c.decoded.size());
        // -1: the colour of a fully transparent pixel is the encoder's business.
        for (std::size_t i = 0; i < c.decoded.size(); ++i) {
            if (c.decoded[i] >= 0) {
                EXPECT_EQ(d.bytes[i], c.decoded[i]) << "byte " << i;
            }
        }

        bbHeadlessGraphics graphics;
        gxtkSurface surface;
        ASSERT_TRUE(graphics.LoadSurface__UNSAFE__(&surface, path.c_str()));
        EXPECT_EQ(surface.Width(), 4);
        EXPECT_EQ(surface.Depth(), c.depth);
        EXPECT_EQ(std::vector<int>(surface.Data(), surface.Data() + c.premultiplied.size()), c.premultiplied);
    }
}

TEST(PngLoading, BrokenFilesGiveNoImageAndNoOutput) {
    TempFolder folder;
    FileGame game;
    const std::string good = folder / "good.png";
    Convert("-size 16x8 gradient:#FF0000-#0000FF -define png:color-type=6 " + good);
    const std::vector<unsigned char> bytes = gfxtest::ReadBytes(good);
    ASSERT_GT(bytes.size(), 60u);
    ASSERT_TRUE(Decode(game, good).ok);

    std::vector<std::pair<std::string, std::vector<unsigned char>>> broken;
    for (std::size_t cut : {std::size_t{0}, std::size_t{7}, std::size_t{8}, std::size_t{20}, std::size_t{33},
                            std::size_t{45}, bytes.size() / 2, bytes.size() - 13, bytes.size() - 1}) {
        broken.emplace_back("cut at " + std::to_string(cut),
                            std::vector<unsigned char>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
    }
    auto patched = [&](const std::string &name, std::size_t at, std::vector<unsigned char> with) {
        std::vector<unsigned char> copy = bytes;
        for (std::size_t i = 0; i < with.size(); ++i) copy[at + i] = with[i];
        broken.emplace_back(name, copy);
    };
    patched("bad signature", 1, {'Q'});
    patched("zero width", 16, {0, 0, 0, 0});
    patched("huge width", 16, {0x7F, 0xFF, 0xFF, 0xFF});
    patched("bit depth 7", 24, {7});
    patched("colour type 5", 25, {5});
    patched("interlace 9", 28, {9});
    // The zlib header of the first image data chunk.
    std::size_t idat = 0;
    for (std::size_t i = 8; i + 4 < bytes.size(); ++i)
        if (bytes[i] == 'I' && bytes[i + 1] == 'D' && bytes[i + 2] == 'A' && bytes[i + 3] == 'T') {
            idat = i + 4;
            break;
        }
    ASSERT_NE(idat, 0u);
    patched("bad zlib header", idat, {0x00, 0x00});
    // The decoder itself would take these: only the chunk CRCs tell.
    patched("one bit of image data", idat + 10, {static_cast<unsigned char>(bytes[idat + 10] ^ 0x10)});
    patched("damaged CRC of the end chunk", bytes.size() - 1, {static_cast<unsigned char>(bytes.back() ^ 1)});
    broken.emplace_back("text", std::vector<unsigned char>{'h', 'e', 'l', 'l', 'o', '\n'});
    // An empty image data chunk ahead of the real one: the decoder would pass
    // a null pointer to memcpy for it, so it must never get there, CRC or not.
    std::vector<unsigned char> empty = bytes;
    const unsigned char emptyIdat[] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E};
    empty.insert(empty.begin() + static_cast<long>(idat - 8), std::begin(emptyIdat), std::end(emptyIdat));
    int w = 0, h = 0, d = 0;
    EXPECT_EQ(gxtk::DecodePng(empty.data(), empty.size(), &w, &h, &d), nullptr);
    broken.emplace_back("empty image data chunk", empty);

    bbHeadlessGraphics graphics;
    for (const auto &[name, content] : broken) {
        SCOPED_TRACE(name);
        const std::string path = folder / "broken.png";
        gfxtest::WriteBytes(path, content);
        ::testing::internal::CaptureStdout();
        Decoded d = Decode(game, path);
        auto surface = std::make_unique<gxtkSurface>();
        const bool loaded = graphics.LoadSurface__UNSAFE__(surface.get(), path.c_str());
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_FALSE(d.ok);
        EXPECT_FALSE(loaded);
        EXPECT_EQ(surface->Data(), nullptr);
    }
    EXPECT_FALSE(Decode(game, folder / "missing.png").ok);

    // Bytes after the end chunk are not part of the image and do no harm.
    std::vector<unsigned char> trailing = bytes;
    trailing.insert(trailing.end(), {1, 2, 3});
    gfxtest::WriteBytes(folder / "trailing.png", trailing);
    EXPECT_TRUE(Decode(game, folder / "trailing.png").ok);
}

TEST(PngLoading, OversizedImagesAreRefused) {
    // A real, valid PNG whose width is beyond any asset of the game.
    TempFolder folder;
    FileGame game;
    const std::string wide = folder / "wide.png";
    Convert("-size 9000x1 xc:red " + wide);
    EXPECT_FALSE(Decode(game, wide).ok);
    const std::string fine = folder / "fine.png";
    Convert("-size 8000x1 xc:red " + fine);
    EXPECT_TRUE(Decode(game, fine).ok);
}

}  // namespace
