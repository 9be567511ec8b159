// Every generated file goes through the game's own loaders: PNG sheets through
// the image loader (with its chunk checks), effects through the WAV reader and
// tunes through the Ogg decoder, all found by the logical data path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/app/bbgame.h"
#include "engine/audio/audio.h"
#include "engine/files/files.h"
#include "engine/graphics/surface.h"

namespace {

// A game object whose application folder is the build tree, as it is for the
// real program.
class BuildTreeGame : public BBGame {
public:
    String PathToFilePath(String path) override { return bbMapLogicalPath(PLIM_BUILD_DIR, internal_, path); }

private:
    String internal_;
};

TEST(GameLoaders, LoadEveryImageSheet) {
    BuildTreeGame game;
    const struct {
        const char *file;
        int frameW, frameH;
    } sheets[] = {
        {"dravo_font.png", 10, 16},          {"common/bandwidth.png", 64, 64},     {"common/UZARLogo.png", 32, 32},
        {"common/part-shapefull.png", 32, 32}, {"common/parts_shape.png", 32, 32}, {"common/parts_smoke.png", 32, 32},
        {"common/parts_cluster.png", 32, 32}, {"common/parts_stars.png", 32, 32}, {"common/Buttons.png", 64, 64},
        {"common/icons.png", 128, 128},      {"common/circle.png", 256, 256},      {"common/options.png", 68, 68},
        {"common/scoreboard.png", 256, 256}, {"513/logo.png", 1024, 512},          {"513/menu.png", 1024, 1024},
        {"513/gfx.png", 36, 36},             {"513/tower1.png", 16, 128},          {"513/tower2.png", 16, 128},
        {"513/tower3.png", 16, 128},         {"513/tower4.png", 16, 128},          {"513/nme.png", 68, 68},
    };
    for (const auto &s : sheets) {
        SCOPED_TRACE(s.file);
        int w = 0, h = 0, depth = 0;
        unsigned char *pixels = gxtkLoadImageData(game, bb_data_FixDataPath(s.file), &w, &h, &depth);
        ASSERT_NE(pixels, nullptr);
        std::free(pixels);
        EXPECT_GT(w, 0);
        EXPECT_EQ(w % s.frameW, 0);
        EXPECT_EQ(h % s.frameH, 0);
        EXPECT_EQ(depth, 4);  // every sheet carries transparency
    }
}

TEST(GameLoaders, LoadEveryEffectAndTune) {
    BuildTreeGame game;
    const char *effects[] = {"513/sfx/001.wav", "513/sfx/002.wav", "513/sfx/003.wav", "513/sfx/004.wav",
                             "513/sfx/005.wav", "513/sfx/006.wav", "513/sfx/007.wav", "513/sfx/008.wav",
                             "513/sfx/009.wav", "common/096.wav",  "common/098.wav",  "common/099.wav"};
    for (const char *file : effects) {
        SCOPED_TRACE(file);
        int length = 0, channels = 0, format = 0, hertz = 0;
        unsigned char *data = gxtkLoadAudioData(game, bb_data_FixDataPath(file), &length, &channels, &format, &hertz);
        ASSERT_NE(data, nullptr);
        std::free(data);
        EXPECT_GT(length, hertz / 50);  // at least 20 ms
        EXPECT_EQ(format, 2);
        EXPECT_GE(channels, 1);
        EXPECT_GE(hertz, 22050);
    }
    for (int i = 1; i <= 4; ++i) {
        std::string file = "513/sfx/Learning" + std::to_string(i) + ".ogg";
        SCOPED_TRACE(file);
        int length = 0, channels = 0, format = 0, hertz = 0;
        unsigned char *data =
            gxtkLoadAudioData(game, bb_data_FixDataPath(file.c_str()), &length, &channels, &format, &hertz);
        ASSERT_NE(data, nullptr);
        std::free(data);
        EXPECT_GE(length, 40 * hertz);
        EXPECT_EQ(format, 2);
        EXPECT_EQ(channels, 2);
    }
}

}  // namespace
