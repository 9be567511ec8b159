// plim-icon GFX.png OUT_DIR NAME: the desktop icon, made from the game's own
// hopper (frame 0 of the play sprites, 36 × 36). The hopper is cut to its
// visible pixels, enlarged pixel for pixel to fill most of a 256 × 256 square
// and centred; the smaller sizes are area-averaged from that one, so every
// size shows the same picture. Writes OUT_DIR/SIZExSIZE/NAME.png for each.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "tools/art/canvas.h"

namespace {

constexpr int kFrame = 36;  // the play sprites' frame size
constexpr int kLarge = 256;

// The 256 × 256 icon: the frame's visible pixels enlarged by the largest whole
// factor that leaves a margin of an eighth of the square on every side.
art::Canvas LargeIcon(const art::Canvas &frame) {
    int x0 = kFrame, y0 = kFrame, x1 = -1, y1 = -1;
    for (int y = 0; y < kFrame; ++y)
        for (int x = 0; x < kFrame; ++x)
            if (frame.Get(x, y).a > 0.02f) {
                x0 = std::min(x0, x), y0 = std::min(y0, y);
                x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
    art::Canvas icon(kLarge, kLarge);
    if (x1 < 0) return icon;
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    const int k = std::max(1, (kLarge * 3 / 4) / std::max(w, h));
    icon.BlitScaled(frame, x0, y0, w, h, (kLarge - w * k) / 2, (kLarge - h * k) / 2, k);
    return icon;
}

// Each pixel the average of the square of the big picture it covers (whole
// and partly covered pixels weighted by their share), weighted by coverage.
art::Canvas Shrink(const art::Canvas &big, int size) {
    art::Canvas small(size, size);
    const double step = static_cast<double>(big.W()) / size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            const double sx0 = x * step, sx1 = sx0 + step, sy0 = y * step, sy1 = sy0 + step;
            for (int j = static_cast<int>(sy0); j < sy1 && j < big.H(); ++j)
                for (int i = static_cast<int>(sx0); i < sx1 && i < big.W(); ++i) {
                    const double share = (std::min<double>(i + 1, sx1) - std::max<double>(i, sx0)) *
                                         (std::min<double>(j + 1, sy1) - std::max<double>(j, sy0));
                    const art::RGBA c = big.Get(i, j);
                    r += c.r * c.a * share, g += c.g * c.a * share, b += c.b * c.a * share, a += c.a * share;
                }
            if (a > 0)
                small.Put(x, y, {static_cast<float>(r / a), static_cast<float>(g / a), static_cast<float>(b / a),
                                 static_cast<float>(a / (step * step))});
        }
    return small;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: plim-icon GFX.png OUT_DIR NAME\n");
        return 2;
    }
    int w = 0, h = 0, channels = 0;
    unsigned char *pixels = stbi_load(argv[1], &w, &h, &channels, 4);
    if (!pixels || w < kFrame || h < kFrame) {
        std::fprintf(stderr, "plim-icon: cannot read the play sprites from %s\n", argv[1]);
        stbi_image_free(pixels);
        return 1;
    }
    art::Canvas frame(kFrame, kFrame);
    for (int y = 0; y < kFrame; ++y)
        for (int x = 0; x < kFrame; ++x) {
            const unsigned char *p = pixels + (static_cast<std::size_t>(y) * w + x) * 4;
            frame.Put(x, y, {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f});
        }
    stbi_image_free(pixels);

    const art::Canvas large = LargeIcon(frame);
    const std::string out = argv[2];
    ::mkdir(out.c_str(), 0755);
    for (int size : {256, 128, 64, 48, 32}) {
        const std::string folder = out + "/" + std::to_string(size) + "x" + std::to_string(size);
        ::mkdir(folder.c_str(), 0755);
        const art::Canvas icon = Shrink(large, size);
        if (!icon.Save(folder + "/" + argv[3] + ".png")) {
            std::fprintf(stderr, "plim-icon: cannot write %s\n", folder.c_str());
            return 1;
        }
    }
    return 0;
}
