// The draw list replayed through the real renderer into a real window on the
// test display, read back pixel by pixel: the virtual screen must fill the
// window at every shape, the background must fade and go black in the pause,
// and the replay must keep to its limits.
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <vector>

#include "engine/app/glfwgame.h"
#include "engine/graphics/gl_graphics.h"
#include "tests/framework/fixture.h"

namespace {

using GlfwTestGame = plimtest::TestGameOf<BBGlfwGame>;

// The desktop game object, once per process: GLFW is initialised once.
GlfwTestGame &Game() {
    static GlfwTestGame *game = [] {
        glfwSetErrorCallback(onGlfwError);
        if (!glfwInit()) {
            std::fprintf(stderr, "glfwInit failed: these tests need a display\n");
            std::abort();
        }
        return new GlfwTestGame;
    }();
    return *game;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

std::ostream &operator<<(std::ostream &out, const Rgb &c) { return out << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

bool Near(const Rgb &a, const Rgb &b) {
    return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
}

const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0}, kWhite{255, 255, 255};

// The back buffer of the last frame, addressed from the top-left.
class Picture {
public:
    Picture(int w, int h) : w_(w), h_(h), pixels_(static_cast<std::size_t>(w * h * 4)) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
    }
    Rgb At(double x, double y) const {
        const int ix = static_cast<int>(x), iy = static_cast<int>(y);
        const unsigned char *p = pixels_.data() + ((h_ - 1 - iy) * w_ + ix) * 4;
        return {p[0], p[1], p[2]};
    }

private:
    int w_, h_;
    std::vector<unsigned char> pixels_;
};

class Replay : public ::testing::Test {
protected:
    void SetUp() override {
        Game();
        bb_app_Init();
        bb_uzar_InitState();
        bb_uzar_ResetDraw();
        graphics_.reset();
    }
    void TearDown() override {
        // The program keeps its images for good; a test gives them back.
        for (c_Image *&image : bb_uzar_UZAR_Img) {
            delete image;
            image = nullptr;
        }
        bb_graphics_Init();
        graphics_.reset();
    }

    // A window of w x h pixels with a renderer, as the delegate sets it up.
    void Window(int w, int h) {
        Game().SetDeviceWindow(w, h, 6);
        bb_app_ValidateDeviceWindow(false);
        graphics_ = std::make_unique<gxtkGraphics>();
        bb_graphics_device = graphics_.get();
        w_ = w;
        h_ = h;
    }
    // One render as the delegate brackets it; the picture it left.
    Picture Render() {
        graphics_->BeginRender();
        bb_graphics_BeginRender();
        bb_uzar_RenderWorld();
        bb_graphics_EndRender();
        graphics_->EndRender();
        return Picture(w_, h_);
    }
    // The background shown at once (no fade), opaque.
    static void Background(float r, float g, float b) {
        float *style = bb_uzar_UZAR_DrawStyle.Data();
        style[clsRed] = style[clsTargetRed] = r;
        style[clsGreen] = style[clsTargetGreen] = g;
        style[clsBlue] = style[clsTargetBlue] = b;
        style[clsAlpha] = 1;
    }
    // Enough invisible entries for a list to be handed over.
    static void Padding(int count) {
        bb_uzar_ResetDraw();
        for (int i = 0; i < count; ++i) bb_uzar_Rect(-1000, -1000, 1, 1, 0, 0);
    }
    static void Colour(const Rgb &c) { bb_uzar_SetCol(static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), 1); }

    std::unique_ptr<gxtkGraphics> graphics_;
    int w_ = 0, h_ = 0;
};

TEST_F(Replay, TheVirtualScreenFillsTheWindowAtEveryShape) {
    struct Case {
        int w, h;
        int vw, vh;
        double scale;
    };
    const Case cases[] = {{1920, 1080, 800, 450, 2.4}, {1024, 768, 800, 600, 1.28}, {600, 800, 600, 800, 1.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Window(c.w, c.h);
        Background(0, 0, 255);
        Render();  // the first render lays the virtual screen out
        EXPECT_EQ(bb_uzar_jscrw, c.vw);
        EXPECT_EQ(bb_uzar_jscrh, c.vh);
        EXPECT_FLOAT_EQ(bb_uzar_UZAR_Scale, static_cast<float>(c.scale));
        EXPECT_EQ(bb_uzar_RealW, c.w);
        EXPECT_EQ(bb_uzar_WRealH, c.h);
        EXPECT_EQ(bb_uzar_UZAR_Orientation, 0);  // of the render before: 800 x 600

        // A red square in the top-left corner, a green one in the
        // bottom-right, a white one centred.
        Padding(16);
        Colour(kRed);
        bb_uzar_Rect(0, 0, 20, 20, 0, 0);
        Colour(kGreen);
        bb_uzar_Rect(static_cast<float>(bb_uzar_jscrw), static_cast<float>(bb_uzar_jscrh), 20, 20, 2, 2);
        Colour(kWhite);
        bb_uzar_Rect(static_cast<float>(bb_uzar_jscrw / 2), static_cast<float>(bb_uzar_jscrh / 2), 10, 10, 1, 1);
        bb_uzar_Buffer();
        Picture p = Render();
        const double side = 20 * c.scale;
        EXPECT_TRUE(Near(p.At(0, 0), kRed)) << p.At(0, 0);
        EXPECT_TRUE(Near(p.At(side - 1, side - 1), kRed)) << p.At(side - 1, side - 1);
        EXPECT_TRUE(Near(p.At(side + 1, side + 1), kBlue)) << p.At(side + 1, side + 1);
        EXPECT_TRUE(Near(p.At(c.w - 1, c.h - 1), kGreen)) << p.At(c.w - 1, c.h - 1);
        EXPECT_TRUE(Near(p.At(c.w - side + 1, c.h - side + 1), kGreen)) << p.At(c.w - side + 1, c.h - side + 1);
        EXPECT_TRUE(Near(p.At(c.w - side - 2, c.h - side - 2), kBlue)) << p.At(c.w - side - 2, c.h - side - 2);
        EXPECT_TRUE(Near(p.At(c.w / 2, c.h / 2), kWhite)) << p.At(c.w / 2, c.h / 2);
        EXPECT_TRUE(Near(p.At(c.w / 2 + 6 * c.scale, c.h / 2), kBlue));
        EXPECT_TRUE(Near(p.At(c.w - 1, 0), kBlue));
        EXPECT_EQ(bb_uzar_UZAR_Data[dataSprites], 19);
    }
    // The previous render was taller than wide.
    Render();
    EXPECT_EQ(bb_uzar_UZAR_Orientation, 1);
}

TEST_F(Replay, TheBackgroundFadesAndThePauseMakesItBlack) {
    Window(320, 240);
    bb_uzar_SetCLSCol(0, 255, 0, 1);
    bb_uzar_UZAR_DrawStyle[clsRed] = 255;  // shown: red, fading to green
    Picture before = Render();
    EXPECT_TRUE(Near(before.At(100, 100), kRed)) << before.At(100, 100);
    for (int i = 0; i < 8; ++i) bb_uzar_UpdateWorld();
    // (15/16)^8 of the way left: about 60 % red, 40 % green.
    Picture halfway = Render();
    const double left = std::pow(15.0 / 16.0, 8);
    EXPECT_NEAR(halfway.At(100, 100).r, 255 * left, 2);
    EXPECT_NEAR(halfway.At(100, 100).g, 255 * (1 - left), 2);

    bb_uzar_UZAR_Paused = 1;
    Picture paused = Render();
    EXPECT_TRUE(Near(paused.At(100, 100), kBlack)) << paused.At(100, 100);
    EXPECT_TRUE(Near(paused.At(319, 239), kBlack));
    // Half-transparent black would let the old picture through; the pause's
    // background is opaque whatever the slots say.
    bb_uzar_UZAR_DrawStyle[clsAlpha] = 0;
    EXPECT_TRUE(Near(Render().At(0, 0), kBlack));
}

TEST_F(Replay, OnlyTheFirst4999EntriesAreReplayed) {
    Window(800, 600);  // scale 1
    Background(0, 0, 255);
    Render();
    Padding(4998);
    Colour(kRed);
    bb_uzar_Rect(0, 0, 100, 100, 0, 0);      // entry 4998: drawn
    bb_uzar_Rect(200, 0, 100, 100, 0, 0);    // entry 4999: recorded, not drawn
    bb_uzar_Rect(200, 100, 100, 100, 0, 0);  // entry 5000: recorded, not drawn
    bb_uzar_Rect(0, 100, 100, 100, 0, 0);    // beyond the list
    EXPECT_EQ(bb_uzar_Sprtup, 5001);
    bb_uzar_Buffer();
    EXPECT_EQ(bb_uzar_Bufferup, 5001);
    Picture p = Render();
    EXPECT_EQ(bb_uzar_Bufferup, 4999);
    EXPECT_EQ(bb_uzar_UZAR_Data[dataSprites], 4999);
    EXPECT_TRUE(Near(p.At(50, 50), kRed));
    EXPECT_TRUE(Near(p.At(260, 50), kBlue));
    EXPECT_TRUE(Near(p.At(260, 150), kBlue));
    EXPECT_TRUE(Near(p.At(50, 150), kBlue));
}

TEST_F(Replay, AShortListKeepsThePreviousPicture) {
    Window(320, 240);
    Background(0, 0, 255);
    Render();
    Padding(16);
    Colour(kRed);
    bb_uzar_Rect(0, 0, 50, 50, 0, 0);
    bb_uzar_Buffer();
    EXPECT_TRUE(Near(Render().At(10, 10), kRed));

    bb_uzar_Sprtup = 0;  // the next update
    Padding(14);
    Colour(kGreen);
    bb_uzar_Rect(0, 0, 50, 50, 0, 0);  // 15 entries in all
    bb_uzar_Buffer();
    Picture p = Render();
    EXPECT_TRUE(Near(p.At(10, 10), kRed)) << p.At(10, 10);
    EXPECT_TRUE(Near(Render().At(10, 10), kRed)) << "every render repeats the last list";
}

TEST_F(Replay, OverscanShrinksAndShiftsTheViewUntilASkew) {
    Window(1024, 768);
    Background(0, 0, 255);
    Render();
    bb_uzar_UZAR_Set[setOverscan] = 5;
    Padding(16);
    Colour(kRed);
    bb_uzar_Rect(0, 0, 20, 20, 0, 0);
    bb_uzar_Buffer();
    Picture p = Render();
    const double f = (1 - 10 / 101.0) * 1.28;
    const double left = 50 * f, top = 50 * 768 / 1024.0 * f;
    EXPECT_TRUE(Near(p.At(left + 2, top + 2), kRed)) << p.At(left + 2, top + 2);
    EXPECT_TRUE(Near(p.At(left - 2, top + 2), kBlue)) << p.At(left - 2, top + 2);
    EXPECT_TRUE(Near(p.At(left + 2, top - 2), kBlue));
    EXPECT_TRUE(Near(p.At(left + 20 * f - 2, top + 20 * f - 2), kRed));
    EXPECT_TRUE(Near(p.At(left + 20 * f + 2, top + 2), kBlue));
    // A skew sets the whole view: scale 1.28 again, without the overscan's
    // shrinking and offset, and each row shifted by half its y in pixels.
    bb_uzar_Sprtup = 0;
    Padding(16);
    bb_uzar_SetSkew(0.5f, 0);
    Colour(kGreen);
    bb_uzar_Rect(100, 100, 20, 20, 0, 0);
    bb_uzar_Buffer();
    p = Render();
    // (100, 100) lands at (100 x 1.28 + 100 x 0.5, 100 x 1.28) = (178, 128).
    EXPECT_TRUE(Near(p.At(180, 130), kGreen)) << p.At(180, 130);
    EXPECT_TRUE(Near(p.At(175, 130), kBlue)) << p.At(175, 130);
    EXPECT_TRUE(Near(p.At(180 + 0.5 * 20, 128 + 20 * 1.28 - 2), kGreen));
}

TEST_F(Replay, ImagesAndShapesComeOutWhereRecorded) {
    plimtest::ScratchDir data("plim_replay_images");
    Game().dataDir = data.str();
    std::filesystem::create_directories(data.path() / "513");
    std::filesystem::create_directories(data.path() / "common");
    // Two 32 x 32 frames side by side: red, then green.
    ASSERT_TRUE(plimtest::Shell("convert -size 32x32 xc:'#ff0000' -size 32x32 xc:'#00ff00' +append PNG32:" +
                                (data.path() / "513" / "sheet.png").string()));
    ASSERT_TRUE(plimtest::Shell("convert -size 16x16 xc:'#ffffff' PNG32:" +
                                (data.path() / "common" / "dot.png").string()));
    Window(800, 600);  // scale 1: virtual units are pixels
    bb_uzar_UZAR_GameNum = 513;
    bb_uzar_LoadImg(5, "sheet", 32, 32, 2);
    bb_uzar_LoadImg(70, "dot", 16, 16, 1);
    bb_uzar_LoadImg(6, "missing", 32, 32, 1);
    ASSERT_NE(bb_uzar_UZAR_Img[5], nullptr);
    ASSERT_NE(bb_uzar_UZAR_Img[70], nullptr);
    EXPECT_EQ(bb_uzar_UZAR_Img[6], nullptr);
    EXPECT_EQ(bb_uzar_UZAR_ImgD[6], 1);
    EXPECT_EQ(bb_uzar_UZAR_ImgW[5], 32);
    Game().dataDir.clear();

    Background(0, 0, 255);
    Render();
    Padding(16);
    bb_uzar_DrawImg(5, 100, 100, 1);  // green, centred on (100, 100)
    bb_uzar_DrawImg(6, 300, 300, 0);  // never loaded: skipped at replay
    bb_uzar_SetSize(2, kSameScale);
    bb_uzar_SetRot(45);
    bb_uzar_DrawImg(5, 400, 100, 2);  // frame 2 of 2 is frame 0: red, turned
    bb_uzar_ResetDraw();
    bb_uzar_DrawImg(70, 600, 100, 0);
    Colour(kGreen);
    // Straight after an image: the triangle must not inherit its transform.
    bb_uzar_Triangle(300, 350, 400, 450, 300, 450);
    bb_uzar_Oval(100, 400, 100, 50, 1, 1);
    bb_uzar_Line(500, 400, 700, 400);
    bb_uzar_Buffer();
    Picture p = Render();
    EXPECT_TRUE(Near(p.At(100, 100), kGreen)) << p.At(100, 100);
    EXPECT_TRUE(Near(p.At(84 + 1, 84 + 1), kGreen));
    EXPECT_TRUE(Near(p.At(84 - 2, 100), kBlue));
    EXPECT_TRUE(Near(p.At(300, 300), kBlue));
    // 64 pixels wide turned 45 degrees: the corners reach 45 pixels out along
    // the axes, the sides about 22.
    EXPECT_TRUE(Near(p.At(400, 100 - 40), kRed)) << p.At(400, 60);
    EXPECT_TRUE(Near(p.At(400 + 40, 100), kRed));
    EXPECT_TRUE(Near(p.At(400 + 30, 100 - 30), kBlue)) << p.At(430, 70);
    EXPECT_TRUE(Near(p.At(600, 100), kWhite));
    EXPECT_TRUE(Near(p.At(100, 400), kGreen));
    EXPECT_TRUE(Near(p.At(100 + 45, 400), kGreen));
    EXPECT_TRUE(Near(p.At(100 + 45, 400 - 20), kBlue));  // outside the ellipse, inside its box
    EXPECT_TRUE(Near(p.At(310, 440), kGreen));
    EXPECT_TRUE(Near(p.At(390, 360), kBlue));
    EXPECT_TRUE(Near(p.At(600, 400), kGreen)) << p.At(600, 400);
}

}  // namespace
