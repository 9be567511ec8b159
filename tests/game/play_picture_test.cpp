// A play frame of each tower theme rendered by the real renderer into a real
// window on the test display, read back and checked: a picture with
// something in it, the theme's background around the tower, and the tiles'
// top faces where the projection puts them; and the shader device's picture
// of the same moment, pixel for pixel the fixed-function device's. The
// pictures are saved as play_theme1.png .. play_theme4.png (and
// play_theme1_shader.png ..) in the build folder's test_output.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/graphics/gl_graphics.h"
#include "engine/graphics/gles2_graphics.h"
#include "engine/graphics/graphics.h"
#include "tests/game/play_fixture.h"

namespace playtest {
namespace {

struct Rgb {
    int r, g, b;
};

bool Near(const Rgb &a, const Rgb &b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

class Picture {
public:
    Picture(int w, int h) : w_(w), h_(h), pixels_(static_cast<size_t>(w * h * 4)) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
    }
    Rgb At(float x, float y) const {
        const int ix = static_cast<int>(x), iy = static_cast<int>(y);
        const unsigned char *p = pixels_.data() + ((h_ - 1 - iy) * w_ + ix) * 4;
        return {p[0], p[1], p[2]};
    }
    int DifferingPixels(const Picture &other) const {
        int differing = 0;
        for (size_t i = 0; i < pixels_.size(); i += 4)
            differing += std::memcmp(pixels_.data() + i, other.pixels_.data() + i, 3) != 0;
        return differing;
    }
    int Colours() const {
        std::set<int> seen;
        for (size_t i = 0; i < pixels_.size(); i += 4)
            seen.insert(pixels_[i] << 16 | pixels_[i + 1] << 8 | pixels_[i + 2]);
        return static_cast<int>(seen.size());
    }
    bool Save(const std::string &path) const {
        // Top row first, as image files keep them.
        std::vector<unsigned char> flipped(pixels_.size());
        const size_t row = static_cast<size_t>(w_) * 4;
        for (int y = 0; y < h_; ++y)
            std::copy_n(pixels_.data() + (h_ - 1 - y) * row, row, flipped.data() + y * row);
        return stbi_write_png(path.c_str(), w_, h_, 4, flipped.data(), static_cast<int>(row)) != 0;
    }

private:
    int w_, h_;
    std::vector<unsigned char> pixels_;
};

class PlayPicture : public Play {
protected:
    static void SetUpTestSuite() {
        if (!glfwInit()) {
            std::fprintf(stderr, "glfwInit failed: this test needs a display\n");
            std::abort();
        }
        window_ = glfwCreateWindow(plimsim::Host::kWidth, plimsim::Host::kHeight, "play", nullptr, nullptr);
        if (!window_) std::abort();
        glfwMakeContextCurrent(window_);
        // Surfaces made before this context build their textures in it.
        ++glfwGraphicsSeq;
    }
    // The window and GLFW stay until the process ends: terminating would
    // unload the driver before the leak checker could tell its allocations
    // apart from ours.

    // One render the way the delegate brackets it.
    Picture Render() {
        gxtkGraphics renderer;
        return Render(renderer);
    }
    Picture Render(bbGraphicsDevice &renderer) {
        bbGraphicsDevice *headless = bb_graphics_device;
        bb_graphics_device = &renderer;
        renderer.BeginRender();
        bb_graphics_BeginRender();
        bb_app__app->p_OnRender();
        bb_graphics_EndRender();
        renderer.EndRender();
        bb_graphics_device = headless;
        return Picture(plimsim::Host::kWidth, plimsim::Host::kHeight);
    }

    static GLFWwindow *window_;
};

GLFWwindow *PlayPicture::window_ = nullptr;

TEST_F(PlayPicture, EachThemeShowsItsTowerOverItsBackground) {
    const Rgb backgrounds[] = {{40, 120, 180}, {0, 0, 0}, {0, 80, 0}, {120, 0, 0}};
    const std::filesystem::path out = std::filesystem::path(PLIM_BUILD_DIR) / "test_output";
    std::filesystem::create_directories(out);
    StartGame(3);
    plimsim::Bot bot;
    for (int theme = 1; theme <= 4; ++theme) {
        SCOPED_TRACE("theme " + std::to_string(theme));
        if (theme > 1) bb_game_App->p_GetLev();
        Settle();
        // A while of play: some tiles painted, enemies and items about.
        int held = 0;
        for (int u = 0; u < 400 && P(plrLives) == 3; ++u) {
            const int key = bot.Choose();
            if (key != held) {
                if (held) Release(held);
                if (key) Press(key);
                held = key;
            }
            Update();
        }
        if (held) Release(held);
        ASSERT_EQ(bb_uzar_UZAR_EndofGame, 0);

        const Picture picture = Render();
        ASSERT_TRUE(picture.Save((out / ("play_theme" + std::to_string(theme) + ".png")).string()));
        EXPECT_GT(picture.Colours(), 40);
        // Left of the tower and above it: the theme's background.
        EXPECT_TRUE(Near(picture.At(60, 300), backgrounds[theme - 1], 4));
        EXPECT_TRUE(Near(picture.At(400, 120), backgrounds[theme - 1], 4));
        // Each tile's top face where the projection puts it.
        int faces = 0, checked = 0;
        for (int c = 0; c < kTowerColumns; ++c)
            for (int r = 0; r < kTowerRows; ++r) {
                if (Tile(c, r) == 0) continue;
                const float x = tower::ScreenX(static_cast<float>(c), static_cast<float>(r)) - 3;
                const float y = tower::ScreenY(static_cast<float>(r)) - 58;
                ++checked;
                faces += !Near(picture.At(x, y), backgrounds[theme - 1], 4);
            }
        EXPECT_GT(checked, 200);
        EXPECT_EQ(faces, checked);

        gxtkShaderGraphics shader;
        const Picture shaded = Render(shader);
        ASSERT_TRUE(shaded.Save((out / ("play_theme" + std::to_string(theme) + "_shader.png")).string()));
        EXPECT_EQ(shaded.DifferingPixels(picture), 0);
    }
}

}  // namespace
}  // namespace playtest
