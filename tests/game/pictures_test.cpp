// The real game in a real window on the test display: the engine's desktop
// game object starts the application through its delegate, every update and
// render goes through the engine's wrappers, keys arrive as window events,
// and the generated data folder supplies the content. Each picture is read
// back from the window, checked where its parts belong, and saved as a PNG
// under <build>/pictures/game/ for a person to look at.
//
// More screens: add a test that drives the game with Updates() and Tap()
// and calls Capture("name"); the Picture it returns answers colour questions
// in virtual units.
#include <GL/gl.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/glfwgame.h"
#include "game/my_game.h"
#include "tests/game/flow_fixture.h"
#include "tests/support/wave_output.h"

namespace {

namespace fs = std::filesystem;

class PictureGame : public flowtest::StateInMemory<plimtest::TestGameOf<BBGlfwGame>> {
public:
    // The game object lets a game start once; the next test starts afresh.
    void Reopen() { _started = false; }
};

// The desktop game object, once per process: GLFW is initialised once.
PictureGame &Game() {
    static PictureGame *game = [] {
        plimtest::UseWaveOutput();
        glfwSetErrorCallback(onGlfwError);
        if (!glfwInit()) {
            std::fprintf(stderr, "glfwInit failed: these tests need a display\n");
            std::abort();
        }
        return new PictureGame;
    }();
    return *game;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

int Distance(const Rgb &a, const Rgb &b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// The back buffer of the last frame, addressed in virtual units.
class Picture {
public:
    Picture(int w, int h, float scale) : w_(w), h_(h), scale_(scale), pixels_(static_cast<std::size_t>(w * h * 4)) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
    }
    Rgb At(float vx, float vy) const {
        const int x = std::clamp(static_cast<int>(vx * scale_), 0, w_ - 1);
        const int y = std::clamp(static_cast<int>(vy * scale_), 0, h_ - 1);
        const unsigned char *p = pixels_.data() + ((h_ - 1 - y) * w_ + x) * 4;
        return {p[0], p[1], p[2]};
    }
    // The share of pixels in a virtual rectangle farther than `tolerance`
    // from a colour.
    double ShareNotLike(float x, float y, float w, float h, const Rgb &colour, int tolerance = 24) const {
        int total = 0, other = 0;
        for (float py = y; py < y + h; py += 2) {
            for (float px = x; px < x + w; px += 2) {
                ++total;
                if (Distance(At(px, py), colour) > tolerance) ++other;
            }
        }
        return total ? static_cast<double>(other) / total : 0;
    }
    // The share of pixels in a virtual rectangle brighter than `level` in
    // every channel.
    double ShareBright(float x, float y, float w, float h, int level = 200) const {
        int total = 0, bright = 0;
        for (float py = y; py < y + h; py += 1) {
            for (float px = x; px < x + w; px += 1) {
                ++total;
                const Rgb c = At(px, py);
                if (c.r > level && c.g > level && c.b > level) ++bright;
            }
        }
        return total ? static_cast<double>(bright) / total : 0;
    }
    // Writes the picture as a PNG (ImageMagick turns the raw rows over).
    bool Save(const fs::path &file) const {
        fs::create_directories(file.parent_path());
        const fs::path raw = file.string() + ".rgba";
        {
            std::ofstream out(raw, std::ios::binary);
            out.write(reinterpret_cast<const char *>(pixels_.data()), static_cast<std::streamsize>(pixels_.size()));
        }
        const bool ok = plimtest::Shell("convert -size " + std::to_string(w_) + "x" + std::to_string(h_) +
                                        " -depth 8 rgba:'" + raw.string() + "' -flip -alpha off '" + file.string() +
                                        "'");
        fs::remove(raw);
        return ok;
    }

private:
    int w_, h_;
    float scale_;
    std::vector<unsigned char> pixels_;
};

const Rgb kLoadingBeige{180, 160, 120};

class Pictures : public ::testing::Test {
protected:
    static constexpr int kWidth = 640, kHeight = 480;

    void SetUp() override {
        Game().dataDir = std::string(PLIM_BUILD_DIR) + "/data";
        Game().SetDeviceWindow(kWidth, kHeight, 6);
        bb_app_Init();
        bb_graphics_Init();
        bb_uzar_InitState();
        app_ = (new c_MyGame)->m_new();
        Game().StartGame();
        ASSERT_NE(bb_app__delegate->m__graphics, nullptr);
    }
    void TearDown() override {
        flowtest::FreeAssets();
        c_GameDelegate *d = bb_app__delegate;
        bb_input_SetInputDevice(nullptr);
        for (c_JoyState *joy : d->m__input->m__joyStates) delete joy;
        delete d->m__input;
        bb_audio_SetAudioDevice(nullptr);
        delete d->m__audio;
        bb_graphics_Init();
        bb_graphics_device = nullptr;
        delete d->m__graphics;
        Game().SetDelegate(nullptr);
        delete d;
        delete app_;
        bb_app__app = nullptr;
        Game().Reopen();
    }

    // One update and one render, as the main loop runs them.
    void Frame() {
        Game().UpdateGame();
        Game().RenderGame();
        Game().now += 17;
    }
    void Updates(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    void Tap(int key) {
        Game().KeyEvent(c_BBGameEvent::KeyDown, key);
        Frame();
        Game().KeyEvent(c_BBGameEvent::KeyUp, key);
        Frame();
    }
    // The picture the last render left, saved under its name.
    Picture Capture(const std::string &name) {
        Picture p(kWidth, kHeight, bb_uzar_UZAR_Scale);
        const fs::path file = fs::path(PLIM_BUILD_DIR) / "pictures" / "game" / (name + ".png");
        EXPECT_TRUE(p.Save(file)) << file;
        return p;
    }
    static float W() { return static_cast<float>(bb_uzar_jscrw); }
    static float H() { return static_cast<float>(bb_uzar_jscrh); }

    c_MyGame *app_ = nullptr;
};

TEST_F(Pictures, TheLoadingScreenBuildsTheEmblemAndTheTitleFollows) {
    Updates(12);
    {
        Picture p = Capture("loading_start");
        // Only the background and the word: the emblem's tiles are still
        // far above the screen.
        EXPECT_LT(p.ShareNotLike(0, 0, W(), H() - 100, kLoadingBeige), 0.01);
        EXPECT_GT(p.ShareBright(W() / 2 - 100, H() - 84, 200, 40), 0.05) << "the word Loading";
    }
    Updates(10);
    Capture("loading_falling");
    Updates(18);
    {
        Picture p = Capture("loading_emblem");
        // The emblem stands in the middle, the border is background.
        EXPECT_GT(p.ShareNotLike(W() / 2 - 200, H() / 2 - 200, 400, 400, kLoadingBeige), 0.5);
        EXPECT_LT(p.ShareNotLike(0, 0, W(), 30, kLoadingBeige), 0.01);
        EXPECT_LT(p.ShareNotLike(0, 0, 30, H(), kLoadingBeige), 0.01);
    }
    ASSERT_GT(bb_uzar_UZAR_Loader, 0);
    Updates(21 + 60);
    ASSERT_EQ(bb_uzar_UZAR_Loader, 0);
    {
        Picture p = Capture("title");
        // No trace of the loading screen; the logo at the top and the
        // menu's words on the left.
        EXPECT_LT(1.0 - p.ShareNotLike(0, 0, W(), H(), kLoadingBeige, 12), 0.02);
        EXPECT_GT(p.ShareNotLike(W() / 2 - 150, 40, 300, 120, p.At(W() / 2, H() - 4)), 0.3) << "the logo";
        EXPECT_GT(p.ShareBright(W() * 0.25f, H() - 220, 220, 40), 0.03) << "Start Game";
        EXPECT_GT(p.ShareBright(W() * 0.25f, H() - 60, 120, 40), 0.03) << "Quit";
    }
    Tap(13);
    Updates(40);
    {
        Picture p = Capture("difficulty");
        for (int i = 0; i < 3; ++i)
            EXPECT_GT(p.ShareBright(W() * 0.25f, H() - 144 + 48.0f * i - 16, 120, 32), 0.03) << "difficulty " << i;
        // The main list is gone.
        EXPECT_LT(p.ShareBright(W() * 0.25f, H() - 220, 220, 30), 0.01);
    }
}

TEST_F(Pictures, ThePauseMenuAndTheEndOfGameBanner) {
    Updates(61 + 60);
    Tap(13);  // "Start Game"
    Tap(13);  // "Normal"
    Updates(150);
    ASSERT_EQ(bb_uzar_UZAR_GameMode, kModePlaying);
    {
        // Play under way: whatever the level shows, the pause button sits in
        // the top-left corner and the picture is not one flat colour.
        Picture p = Capture("play");
        EXPECT_GT(p.ShareNotLike(0, 0, W(), H(), p.At(W() - 2, H() - 2)), 0.1);
    }
    Tap(27);
    Updates(40);
    ASSERT_EQ(bb_uzar_UZAR_Paused, 1);
    {
        Picture p = Capture("pause");
        // Black behind everything; the title and the toy on the right, the
        // buttons slid in on the left.
        EXPECT_LT(p.ShareNotLike(W() / 2 - 200, 8, 120, 60, Rgb{0, 0, 0}, 6), 0.01);
        EXPECT_GT(p.ShareBright(W() - 256 - 120, H() / 2 - 80, 240, 160, 150), 0.01) << "Paused";
        for (int i = -1; i <= 1; ++i)
            EXPECT_GT(p.ShareNotLike(64 - 40, H() / 2 + 128.0f * i - 40, 80, 80, Rgb{0, 0, 0}, 30), 0.3)
                << "button " << i;
    }
    Tap(38);  // up to quit
    Tap(13);
    ASSERT_EQ(bb_uzar_UZAR_EndReason, kEndQuit);
    Updates(50 - bb_uzar_UZAR_EndofGame);
    {
        Picture p = Capture("banner");
        EXPECT_GT(p.ShareBright(W() * 0.35f - 60, H() / 2 - 36 - 20, 120, 40), 0.05) << "Quit";
        EXPECT_GT(p.ShareBright(W() * 0.65f - 60, H() / 2 + 36 - 20, 120, 40), 0.05) << "Game";
    }
    Updates(130 - bb_uzar_UZAR_EndofGame);
    ASSERT_EQ(bb_uzar_UZAR_GameMode, kModeMenus);
    Capture("banner_leaving");
    Updates(40);
    ASSERT_EQ(bb_uzar_UZAR_EndofGame, 0);
    {
        Picture p = Capture("title_after_game");
        // Back on the difficulty list, the title art settled again.
        EXPECT_GT(p.ShareNotLike(W() / 2 - 150, 40, 300, 120, p.At(W() / 2, H() - 4)), 0.3) << "the logo";
        EXPECT_GT(p.ShareBright(W() * 0.25f, H() - 96 - 16, 120, 32), 0.03) << "Normal";
    }
}

}  // namespace
