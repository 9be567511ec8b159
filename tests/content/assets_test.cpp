// The generated content files: every image divides into the frames the game
// cuts it into and has a picture where the game draws one; sounds are short,
// clean 16-bit WAV; tunes are Ogg Vorbis loops that join without a click.
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_vorbis.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string kData = PLIM_BUILD_DIR "/data/";

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> px;  // RGBA
    bool Load(const std::string &file) {
        int n;
        unsigned char *p = stbi_load((kData + file).c_str(), &w, &h, &n, 4);
        if (!p) return false;
        px.assign(p, p + static_cast<std::size_t>(w) * h * 4);
        stbi_image_free(p);
        return true;
    }
    const unsigned char *At(int x, int y) const { return &px[(static_cast<std::size_t>(y) * w + x) * 4]; }
};

// Opaque pixels in a frame of a sheet laid out left to right, top to bottom.
int Coverage(const Image &im, int fw, int fh, int frame) {
    const int cols = im.w / fw;
    const int ox = frame % cols * fw, oy = frame / cols * fh;
    int n = 0;
    for (int y = 0; y < fh; ++y)
        for (int x = 0; x < fw; ++x) n += im.At(ox + x, oy + y)[3] > 127;
    return n;
}

struct Sheet {
    const char *file;
    int fw, fh, frames;
    std::vector<int> drawn;  // frames the game shows; empty = all
};

std::vector<int> Range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; ++i) v.push_back(i);
    return v;
}
std::vector<int> Join(std::vector<int> a, const std::vector<int> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<Sheet> &Sheets() {
    static const std::vector<Sheet> sheets = {
        {"dravo_font.png", 10, 16, 96, Range(1, 94)},
        {"common/bandwidth.png", 64, 64, 128, Join(Join(Range(1, 94), Range(96, 110)), Range(112, 124))},
        {"common/UZARLogo.png", 1024, 1024, 1, {}},
        {"common/UZARLogo.png", 32, 32, 1024, {528}},
        {"common/part-shapefull.png", 32, 32, 16, {}},
        {"common/parts_shape.png", 32, 32, 16, {}},
        {"common/parts_smoke.png", 32, 32, 16, {}},
        {"common/parts_cluster.png", 32, 32, 16, {}},
        {"common/parts_stars.png", 32, 32, 16, {}},
        {"common/Buttons.png", 64, 64, 16, {}},
        {"common/icons.png", 128, 128, 16, {0, 1, 3, 6, 8, 9, 10, 11, 12, 13, 14}},
        {"common/circle.png", 256, 256, 4, {}},
        {"common/options.png", 68, 68, 49, {0, 1, 2, 3, 4, 5, 47, 48}},
        {"common/scoreboard.png", 256, 256, 1, {}},
        {"513/logo.png", 1024, 512, 1, {}},
        {"513/menu.png", 1024, 1024, 4, {0, 1, 2}},
        {"513/gfx.png", 36, 36, 49, {0, 14, 15, 16}},
        {"513/tower1.png", 16, 128, 4, {0, 1, 2}},
        {"513/tower2.png", 16, 128, 4, {0, 1, 2}},
        {"513/tower3.png", 16, 128, 4, {0, 1, 2}},
        {"513/tower4.png", 16, 128, 4, {0, 1, 2}},
        {"513/nme.png", 68, 68, 49, {}},
    };
    return sheets;
}

TEST(Images, EverySheetDividesIntoItsFramesAndShowsWhatIsDrawn) {
    for (const Sheet &s : Sheets()) {
        SCOPED_TRACE(s.file);
        Image im;
        ASSERT_TRUE(im.Load(s.file)) << stbi_failure_reason();
        EXPECT_EQ(im.w % s.fw, 0);
        EXPECT_EQ(im.h % s.fh, 0);
        // Sheets hold exactly their frames (the font of the graphics module is
        // one row that the module divides by the count).
        EXPECT_EQ((im.w / s.fw) * (im.h / s.fh), s.frames);
        auto drawn = s.drawn.empty() ? Range(0, s.frames - 1) : s.drawn;
        for (int f : drawn) EXPECT_GT(Coverage(im, s.fw, s.fh, f), 0) << "frame " << f << " is empty";
    }
}

// Texts and tinted sprites take the game's colours: glyphs and particles
// must be white or grey, never coloured.
TEST(Images, TintedArtIsGrey) {
    for (const char *file : {"common/part-shapefull.png", "common/parts_shape.png", "common/parts_smoke.png",
                             "common/parts_cluster.png", "common/parts_stars.png", "common/circle.png", "dravo_font.png"}) {
        Image im;
        ASSERT_TRUE(im.Load(file)) << file;
        int coloured = 0;
        for (int y = 0; y < im.h; ++y)
            for (int x = 0; x < im.w; ++x) {
                const unsigned char *p = im.At(x, y);
                if (p[3] > 16 && (std::abs(p[0] - p[1]) > 24 || std::abs(p[1] - p[2]) > 24)) ++coloured;
            }
        EXPECT_EQ(coloured, 0) << file;
    }
}

// The game puts a tile's top face 64 units above the frame centre (where
// the hopper stands) and overlaps rows 12 units apart: each tile's top face
// must start at the frame's first row and be covered by the next row's tile.
TEST(Images, TilesHaveTheirTopFaceAtTheTopAndDifferWhenPainted) {
    std::set<std::vector<int>> painted;
    for (int theme = 1; theme <= 4; ++theme) {
        SCOPED_TRACE(theme);
        Image im;
        ASSERT_TRUE(im.Load("513/tower" + std::to_string(theme) + ".png"));
        auto topColour = [&](int frame) {
            std::vector<int> sum(3);
            for (int y = 2; y < 10; ++y)
                for (int c = 0; c < 3; ++c) sum[c] += im.At(frame * 16 + 8, y)[c];
            return sum;
        };
        for (int frame = 0; frame < 3; ++frame) {
            int firstRow = 0;
            for (int x = 0; x < 16; ++x) firstRow += im.At(frame * 16 + x, 0)[3] == 255;
            EXPECT_GE(firstRow, 10) << "frame " << frame;
            // The columns never reach the frame's outer pixel columns, where the
            // neighbouring frames' tiles would not cover them.
            for (int y = 0; y < 128; ++y) EXPECT_EQ(im.At(frame * 16 + 15, y)[3], 0);
        }
        const auto a = topColour(0), b = topColour(1);
        EXPECT_GT(std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]), 8 * 150)
            << "unpainted and painted tiles look alike";
        painted.insert(b);
    }
    EXPECT_EQ(painted.size(), 4u);
}

// The text layout advances 22 units for most characters and less for narrow
// ones: glyph ink must keep to its advance or letters run into each other.
TEST(Images, FontGlyphsKeepWithinTheirAdvance) {
    const int advance[95] = {24, 9,  17, 22, 22, 22, 22, 9,  15, 15, 23, 22, 9,  22, 9,  22, 22, 22, 22, 22,
                             22, 22, 22, 22, 22, 22, 9,  9,  22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22,
                             22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 15,
                             22, 15, 22, 22, 9,  22, 22, 22, 22, 22, 22, 22, 22, 11, 18, 22, 9,  22, 22, 22,
                             22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 18, 9,  18, 22};
    Image im;
    ASSERT_TRUE(im.Load("common/bandwidth.png"));
    for (int ch = 33; ch < 127; ++ch) {
        const int frame = ch - 32, ox = frame % 16 * 64, oy = frame / 16 * 64;
        int x0 = 64, x1 = -1;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const unsigned char *p = im.At(ox + x, oy + y);
                if (p[3] > 200 && p[0] > 160) x0 = std::min(x0, x), x1 = std::max(x1, x);  // the white face
            }
        ASSERT_GE(x1, x0) << "no glyph for " << char(ch);
        EXPECT_LE(x1 - x0 + 1, advance[frame]) << char(ch);
    }
}

// ---- Sounds ----

struct Pcm {
    int channels = 0, rate = 0, bits = 0;
    std::vector<int> samples;
    double Seconds() const { return static_cast<double>(samples.size()) / channels / rate; }
};

std::uint32_t U32(const unsigned char *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24; }

// A plain RIFF walk: the fmt chunk, then the data chunk, nothing assumed about order.
bool ReadWav(const std::string &path, Pcm &out) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" || std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
        return false;
    bool fmt = false;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string id(b.begin() + at, b.begin() + at + 4);
        const std::uint32_t size = U32(&b[at + 4]);
        const std::size_t body = at + 8;
        if (body + size > b.size()) return false;
        if (id == "fmt " && size >= 16) {
            if ((b[body] | b[body + 1] << 8) != 1) return false;  // PCM only
            out.channels = b[body + 2] | b[body + 3] << 8;
            out.rate = static_cast<int>(U32(&b[body + 4]));
            out.bits = b[body + 14] | b[body + 15] << 8;
            fmt = true;
        } else if (id == "data" && fmt && out.bits == 16) {
            for (std::size_t i = 0; i + 1 < size; i += 2)
                out.samples.push_back(static_cast<std::int16_t>(b[body + i] | b[body + i + 1] << 8));
            return out.channels > 0 && out.rate > 0;
        }
        at = body + size + (size & 1);
    }
    return false;
}

TEST(Sounds, EffectsAreShortCleanAndAudible) {
    const struct {
        const char *file;
        double maxSeconds;
    } effects[] = {
        {"513/sfx/001.wav", 0.2},  // every painted tile: it must be brief
        {"513/sfx/002.wav", 3},    {"513/sfx/003.wav", 3}, {"513/sfx/004.wav", 1}, {"513/sfx/005.wav", 1.5},
        {"513/sfx/006.wav", 1},    {"513/sfx/007.wav", 1}, {"513/sfx/008.wav", 1}, {"513/sfx/009.wav", 1},
        {"common/096.wav", 3},     {"common/098.wav", 0.15}, {"common/099.wav", 0.4},
    };
    for (const auto &e : effects) {
        SCOPED_TRACE(e.file);
        Pcm pcm;
        ASSERT_TRUE(ReadWav(kData + e.file, pcm));
        EXPECT_EQ(pcm.bits, 16);
        EXPECT_GT(pcm.Seconds(), 0.02);
        EXPECT_LE(pcm.Seconds(), e.maxSeconds);
        int peak = 0;
        for (int s : pcm.samples) peak = std::max(peak, std::abs(s));
        EXPECT_GT(peak, 8000) << "too quiet";
        EXPECT_LT(peak, 32000) << "clipping";
        // Starts and ends at rest: no click when it starts or is cut off.
        EXPECT_LT(std::abs(pcm.samples.front()), 500);
        EXPECT_LT(std::abs(pcm.samples.back()), 500);
    }
}

TEST(Sounds, TunesLoopForFortySecondsWithoutAClickOrClipping) {
    for (int i = 1; i <= 4; ++i) {
        const std::string file = kData + "513/sfx/Learning" + std::to_string(i) + ".ogg";
        SCOPED_TRACE(file);
        int channels = 0, rate = 0;
        short *data = nullptr;
        const int frames = stb_vorbis_decode_filename(file.c_str(), &channels, &rate, &data);
        ASSERT_GT(frames, 0);
        std::vector<short> s(data, data + static_cast<std::size_t>(frames) * channels);
        std::free(data);
        EXPECT_GE(static_cast<double>(frames) / rate, 40);
        for (int c = 0; c < channels; ++c) {
            int peak = 0;
            double sum = 0;
            std::vector<int> steps;
            for (int f = 0; f < frames; ++f) {
                const int v = s[static_cast<std::size_t>(f) * channels + c];
                peak = std::max(peak, std::abs(v));
                sum += v;
                if (f) steps.push_back(std::abs(v - s[static_cast<std::size_t>(f - 1) * channels + c]));
            }
            EXPECT_LT(peak, 32000) << "clipping";
            EXPECT_GT(peak, 10000) << "too quiet";
            EXPECT_LT(std::fabs(sum / frames), 300) << "offset from zero";
            // The step from the last sample back to the first is no bigger than
            // the music's own larger steps: the loop has no seam.
            std::sort(steps.begin(), steps.end());
            const int usual = steps[steps.size() * 995 / 1000];
            const int seam = std::abs(s[c] - s[static_cast<std::size_t>(frames - 1) * channels + c]);
            EXPECT_LE(seam, usual) << "channel " << c;
        }
    }
}

}  // namespace
