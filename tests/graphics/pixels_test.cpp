// Pixels read back from a real Mesa context: premultiplied colour under both
// blend modes, scissor, pixel reads and writes, images placed by their
// handles, the power-of-two texture fallback, textures rebuilt after the
// window is replaced, and the game delegate's frame bracket.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "gl_fixture.h"
#include "gl_spy.h"
#include "image_files.h"

namespace {

using gfxtest::Convert;
using gfxtest::Game;
using gfxtest::GlTest;
using gfxtest::kHeight;
using gfxtest::kWidth;
using gfxtest::Near;
using gfxtest::Rgb;
using gfxtest::Screen;
using gfxtest::TempFolder;

constexpr Rgb kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

// The premultiplied colour of a surface pixel as it lands on black.
Rgb Texel(gxtkSurface &surface, int x, int y) {
    const unsigned char *p = surface.Data() + (y * surface.Width() + x) * surface.Depth();
    return {p[0], p[1], p[2]};
}

TEST_F(GlTest, PremultipliedColourUnderBothBlendModes) {
    TempFolder folder;
    Convert("-size 2x2 xc:'#C8643280' -define png:color-type=6 " + (folder / "half.png"));
    c_Image *half = bb_graphics_LoadImage((folder / "half.png").c_str(), 1, 0);
    ASSERT_NE(half, nullptr);

    BeginFrame();
    Fill(0, 0, 255);
    bb_graphics_SetColor(255, 128, 0);
    bb_graphics_SetAlpha(0.5f);
    bb_graphics_DrawRect(10, 10, 20, 20);
    bb_graphics_SetAlpha(0);
    bb_graphics_DrawRect(100, 10, 20, 20);
    bb_graphics_SetColor(255, 255, 255);
    bb_graphics_SetAlpha(1);
    bb_graphics_DrawImage(half, 10, 40, 0);
    bb_graphics_SetBlend(1);
    bb_graphics_SetColor(255, 128, 0);
    bb_graphics_SetAlpha(0.5f);
    bb_graphics_DrawRect(40, 10, 20, 20);
    bb_graphics_SetAlpha(0);
    bb_graphics_DrawRect(70, 10, 20, 20);
    bb_graphics_SetColor(255, 255, 255);
    bb_graphics_SetAlpha(1);
    bb_graphics_DrawImage(half, 40, 40, 0);
    EndFrame();

    Screen screen;
    // Alpha: source (127, 64, 0, 127) over blue keeps 128/255 of the blue.
    EXPECT_PRED3(Near, screen.At(20, 20), (Rgb{127, 64, 128}), 1);
    // Additive: source added, blue saturated.
    EXPECT_PRED3(Near, screen.At(50, 20), (Rgb{127, 64, 255}), 1);
    // Alpha 0 leaves the background alone in both modes.
    EXPECT_EQ(screen.At(80, 20), kBlue);
    EXPECT_EQ(screen.At(110, 20), kBlue);
    // The image pixel (200, 100, 50, 128) was premultiplied at load time.
    EXPECT_PRED3(Near, screen.At(11, 41), (Rgb{100, 50, 25 + 127}), 1);
    EXPECT_PRED3(Near, screen.At(41, 41), (Rgb{100, 50, 255}), 1);
    EXPECT_EQ(screen.At(5, 5), kBlue);
    delete half;
}

TEST_F(GlTest, ScissorClipsInWindowPixels) {
    BeginFrame();
    Fill(0, 0, 0);
    bb_graphics_SetScissor(10.9f, 20, 30, 15);  // truncated to 10
    Fill(255, 255, 255);
    EndFrame();
    {
        Screen screen;
        for (auto [x, y] : {std::pair{10, 20}, {39, 20}, {10, 34}, {39, 34}, {25, 27}})
            EXPECT_EQ(screen.At(x, y), kWhite) << x << "," << y;
        for (auto [x, y] : {std::pair{9, 20}, {40, 20}, {10, 19}, {10, 35}, {0, 0}, {kWidth - 1, kHeight - 1}})
            EXPECT_EQ(screen.At(x, y), kBlack) << x << "," << y;
    }
    // The whole window: clipping is off again.
    BeginFrame();
    bb_graphics_SetScissor(3, 3, 3, 3);
    bb_graphics_SetScissor(0, 0, kWidth, kHeight);
    Fill(255, 0, 0);
    EndFrame();
    Screen screen;
    EXPECT_EQ(screen.At(0, 0), kRed);
    EXPECT_EQ(screen.At(kWidth - 1, kHeight - 1), kRed);
}

TEST_F(GlTest, ReadPixelsTopRowFirstAsArgb) {
    BeginFrame();
    Fill(0, 0, 0);
    bb_graphics_SetColor(255, 0, 0);
    bb_graphics_DrawRect(0, 0, kWidth, 1);
    graphics->SetColor(0, 255, 0);
    graphics->DrawPoint(3, 2);
    // Rows of 5 at pitch 6 from index 2; the rest must stay untouched.
    Array<int> pixels(2 + 2 * 6 + 5 + 1);
    for (int &p : pixels) p = 7;
    graphics->ReadPixels(pixels, 0, 0, 5, 3, 2, 6);  // flushes the point first
    EndFrame();
    auto at = [&](int i) { return static_cast<unsigned>(pixels[i]); };
    EXPECT_EQ(at(0), 7u);
    EXPECT_EQ(at(1), 7u);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(at(2 + x), 0xFFFF0000u) << x;
    EXPECT_EQ(at(7), 7u);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(at(8 + x), 0xFF000000u) << x;
    EXPECT_EQ(at(14 + 3), 0xFF00FF00u);
    EXPECT_EQ(at(14 + 2), 0xFF000000u);
    EXPECT_EQ(at(19), 7u);
}

TEST_F(GlTest, WrittenPixelsReachTheTexture) {
    gxtkSurface *surface = graphics->CreateSurface(4, 2);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(graphics->CreateSurface(0, 3), nullptr);
    Array<int> pixels{static_cast<int>(0xFFFF0000), static_cast<int>(0xFF00FF00), static_cast<int>(0xFF0000FF),
                      static_cast<int>(0x80FFFFFF), static_cast<int>(0xFF101010), static_cast<int>(0xFF202020),
                      static_cast<int>(0xFF303030), static_cast<int>(0xFF404040)};
    glspy::Clear();
    graphics->WritePixels2(surface, pixels, 0, 0, 4, 2, 0, 4);
    // Part of a row: uploaded row by row.
    Array<int> patch{static_cast<int>(0xFFFFFF00), static_cast<int>(0xFF00FFFF)};
    graphics->WritePixels2(surface, patch, 1, 1, 2, 1, 0, 2);
    std::vector<std::vector<long long>> uploads;
    for (const glspy::Call &call : glspy::Log())
        if (call.name == "glTexSubImage2D") uploads.push_back(call.args);
    EXPECT_EQ(uploads, (std::vector<std::vector<long long>>{{0, 0, 4, 2}, {1, 1, 2, 1}}));

    BeginFrameOnBlack();
    graphics->DrawSurface(surface, 20, 20);
    EndFrame();
    Screen screen;
    EXPECT_EQ(screen.At(20, 20), kRed);
    EXPECT_EQ(screen.At(21, 20), kGreen);
    EXPECT_EQ(screen.At(22, 20), kBlue);
    EXPECT_EQ(screen.At(23, 20), (Rgb{128, 128, 128}));
    EXPECT_EQ(screen.At(20, 21), (Rgb{16, 16, 16}));
    EXPECT_EQ(screen.At(21, 21), (Rgb{255, 255, 0}));
    EXPECT_EQ(screen.At(22, 21), (Rgb{0, 255, 255}));
    EXPECT_EQ(screen.At(23, 21), (Rgb{64, 64, 64}));
    EXPECT_EQ(screen.At(24, 20), kBlack);
    delete surface;
}

// Four quadrants: red top-left, green top-right, blue bottom-left, white
// bottom-right.
std::string MakeQuadrants(const TempFolder &folder) {
    const std::string path = folder / "quadrants.png";
    Convert("-size 8x4 xc:red +antialias -fill '#00FF00' -draw 'rectangle 4,0 7,1' -fill blue "
            "-draw 'rectangle 0,2 3,3' -fill white -draw 'rectangle 4,2 7,3' PNG32:" +
            path);
    return path;
}

// Every window pixel against the image mapped through translate, rotate,
// scale and the handle; pixels whose centres fall within a hair of a texel
// edge are left out.
void ExpectImageAt(const Screen &screen, const c_Image &image, float x, float y, float degrees, float sx, float sy) {
    const double t = degrees * 3.14159265358979 / 180;
    int checked = 0, inside = 0;
    for (int py = 0; py < kHeight; ++py) {
        for (int px = 0; px < kWidth; ++px) {
            const double dx = px + 0.5 - x, dy = py + 0.5 - y;
            // Undo the turn (x, y) -> (x cos + y sin, -x sin + y cos).
            const double lx = (dx * std::cos(t) - dy * std::sin(t)) / sx + image.m_handleX;
            const double ly = (dx * std::sin(t) + dy * std::cos(t)) / sy + image.m_handleY;
            const double margin = 1e-3;
            if (std::fabs(lx - std::round(lx)) < margin || std::fabs(ly - std::round(ly)) < margin) continue;
            ++checked;
            Rgb expected = kBlack;
            if (lx > 0 && ly > 0 && lx < image.m_width && ly < image.m_height) {
                expected = Texel(*image.m_surface, static_cast<int>(lx), static_cast<int>(ly));
                ++inside;
            }
            ASSERT_EQ(screen.At(px, py), expected) << "pixel " << px << "," << py << " image " << lx << "," << ly;
        }
    }
    EXPECT_GT(checked, kWidth * kHeight * 9 / 10);
    EXPECT_NEAR(inside, image.m_width * image.m_height * std::fabs(sx * sy), image.m_width * image.m_height);
}

TEST_F(GlTest, RotatedAndScaledImageTurnsAboutItsHandle) {
    TempFolder folder;
    c_Image *image = bb_graphics_LoadImage(MakeQuadrants(folder).c_str(), 1, c_Image::CentreHandle);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->m_handleX, 4);
    EXPECT_EQ(image->m_handleY, 2);
    EXPECT_EQ(Texel(*image->m_surface, 5, 0), kGreen);

    BeginFrameOnBlack();
    bb_graphics_DrawImage2(image, 80, 60, 90, 2, 3, 0);
    EndFrame();
    {
        Screen screen;
        // A quarter turn: the right-hand side (green, white) points up, the
        // top (red, green) to the left; the handle sits on (80, 60).
        EXPECT_EQ(screen.At(76, 55), kGreen);
        EXPECT_EQ(screen.At(83, 55), kWhite);
        EXPECT_EQ(screen.At(76, 64), kRed);
        EXPECT_EQ(screen.At(83, 64), kBlue);
        EXPECT_EQ(screen.At(73, 60), kBlack);  // 2 high x 3 = 6 either side of the handle
        EXPECT_EQ(screen.At(86, 60), kBlack);
        EXPECT_EQ(screen.At(80, 51), kBlack);  // 4 wide x 2 = 8 above and below
        EXPECT_EQ(screen.At(80, 68), kBlack);
        ExpectImageAt(screen, *image, 80, 60, 90, 2, 3);
    }
    // Any angle, and the transform around the call is left as it was.
    BeginFrameOnBlack();
    bb_graphics_Translate(10, 5);
    bb_graphics_DrawImage2(image, 60, 50, 30, 4.5f, 5, 0);
    EXPECT_EQ(bb_graphics_context->m_matrixTop, 0);
    EXPECT_EQ(bb_graphics_GetMatrix()[4], 10);
    EndFrame();
    ExpectImageAt(Screen(), *image, 70, 55, 30, 4.5f, 5);
    delete image;
}

TEST_F(GlTest, FramesAreDrawnWithTheirTopLeftAtPositionMinusHandle) {
    TempFolder folder;
    const std::string strip = folder / "strip.png";
    Convert("-size 4x4 xc:red xc:lime xc:blue +append " + strip);
    c_Image *frames = bb_graphics_LoadImage(strip.c_str(), 3, c_Image::CentreHandle);
    ASSERT_NE(frames, nullptr);
    c_Image *grid = bb_graphics_LoadImage2(strip.c_str(), 4, 4, 3, 0);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(bb_graphics_LoadImage((folder / "missing.png").c_str(), 1, 0), nullptr);

    BeginFrameOnBlack();
    bb_graphics_DrawImage(frames, 50, 40, 1);  // handle (2, 2)
    bb_graphics_DrawImage(grid, 10, 10, 2);
    bb_graphics_Translate(100, 0);
    bb_graphics_Scale(2, 2);
    bb_graphics_DrawImage(grid, 0, 30, 0);  // the current transform applies
    EndFrame();
    Screen screen;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(screen.At(48 + i, 38 + i), kGreen) << i;
        EXPECT_EQ(screen.At(10 + i, 13 - i), kBlue) << i;
    }
    EXPECT_EQ(screen.At(47, 40), kBlack);
    EXPECT_EQ(screen.At(52, 40), kBlack);
    EXPECT_EQ(screen.At(40, 37), kBlack);
    EXPECT_EQ(screen.At(14, 10), kBlack);
    EXPECT_EQ(screen.At(100, 60), kRed);
    EXPECT_EQ(screen.At(107, 67), kRed);
    EXPECT_EQ(screen.At(108, 60), kBlack);
    delete frames;
    delete grid;
}

TEST_F(GlTest, RefusedTextureSizeFallsBackToPowersOfTwo) {
    TempFolder folder;
    const std::string path = folder / "plasma.png";
    Convert("-seed 5 -size 100x50 plasma:fractal PNG32:" + path);
    glspy::refuseNonPowerOfTwo = true;
    c_Image *image = bb_graphics_LoadImage(path.c_str(), 1, 0);
    glspy::refuseNonPowerOfTwo = false;
    ASSERT_NE(image, nullptr);
    std::vector<std::vector<long long>> allocations;
    for (const glspy::Call &call : glspy::Log())
        if (call.name == "glTexImage2D") allocations.push_back({call.args[0], call.args[1]});
    EXPECT_EQ(allocations, (std::vector<std::vector<long long>>{{100, 50}, {128, 64}}));
    gxtkSurface &surface = *image->m_surface;
    EXPECT_EQ(surface.UScale(), 1.0f / 128);
    EXPECT_EQ(surface.VScale(), 1.0f / 64);
    ASSERT_EQ(surface.Depth(), 4);

    BeginFrameOnBlack();
    bb_graphics_DrawImage(image, 7, 9, 0);
    EndFrame();
    Screen screen;
    // Exactly the image: every pixel, and none of the padding around it.
    int mismatches = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            if (screen.At(7 + x, 9 + y) != Texel(surface, x, y)) ++mismatches;
    EXPECT_EQ(mismatches, 0);
    for (int y = 0; y < 52; ++y) EXPECT_EQ(screen.At(107, 8 + y), kBlack) << y;
    for (int x = 0; x < 102; ++x) EXPECT_EQ(screen.At(6 + x, 59), kBlack) << x;
    delete image;

    // A driver that takes the size as it is gets it unpadded.
    glspy::Clear();
    c_Image *plain = bb_graphics_LoadImage(path.c_str(), 1, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->m_surface->UScale(), 1.0f / 100);
    EXPECT_EQ(glspy::Find("glTexImage2D", glspy::Find("glTexImage2D") + 1), -1);
    delete plain;
}

TEST_F(GlTest, TexturesAreRebuiltInTheNextWindowOnFirstUse) {
    TempFolder folder;
    c_Image *drawn = bb_graphics_LoadImage(MakeQuadrants(folder).c_str(), 1, 0);
    c_Image *idle = bb_graphics_LoadImage(MakeQuadrants(folder).c_str(), 1, 0);
    ASSERT_NE(drawn, nullptr);
    ASSERT_NE(idle, nullptr);
    const int firstWindow = glfwGraphicsSeq;
    EXPECT_EQ(drawn->m_surface->ContextSeq(), firstWindow);
    const unsigned idleTexture = idle->m_surface->TextureName();

    auto drawFrame = [&] {
        BeginFrameOnBlack();
        bb_graphics_DrawImage(drawn, 30, 20, 0);
        EndFrame();
        Screen screen;
        EXPECT_EQ(screen.At(30, 20), kRed);
        EXPECT_EQ(screen.At(37, 20), kGreen);
        EXPECT_EQ(screen.At(30, 23), kBlue);
        EXPECT_EQ(screen.At(37, 23), kWhite);
    };
    drawFrame();

    // The window goes, and its context and textures with it.
    Game().SetDeviceWindow(kWidth, kHeight, 6);
    ASSERT_EQ(glfwGraphicsSeq, firstWindow + 1);
    glspy::Clear();
    drawFrame();
    EXPECT_NE(glspy::Find("glTexImage2D"), -1);
    EXPECT_EQ(drawn->m_surface->ContextSeq(), firstWindow + 1);
    // Nothing asked for the idle image: it keeps its old texture untouched.
    EXPECT_EQ(idle->m_surface->ContextSeq(), firstWindow);
    EXPECT_EQ(idle->m_surface->TextureName(), idleTexture);

    // Built once: the frame after only binds it.
    glspy::Clear();
    drawFrame();
    EXPECT_EQ(glspy::Find("glTexImage2D"), -1);
    delete drawn;
    delete idle;
}

// ---- the game delegate

class DrawingApp : public c_App {
public:
    int renders = 0;
    bool hadDevice = false;
    int p_OnRender() override {
        ++renders;
        hadDevice = bb_graphics_renderDevice != nullptr;
        bb_graphics_SetColor(0, 255, 0);
        bb_graphics_DrawRect(0, 0, 10, 10);
        return 0;
    }
};

TEST_F(GlTest, DelegateCreatesTheRendererLoadsTheFontAndBracketsEveryRender) {
    TempFolder data;
    // 96 glyphs of 10 x 12, each with a spare column either side.
    Convert("-size 960x12 xc:white " + (data / "dravo_font.png"));
    Game().dataFolder = data.Path();
    bb_graphics_Init();
    bb_app_Init();
    auto *app = new DrawingApp;
    app->m_new();
    Game().StartGame();
    Game().dataFolder.clear();

    ASSERT_NE(bb_graphics_device, nullptr);
    EXPECT_EQ(bb_graphics_device, bb_app__delegate->m__graphics);
    EXPECT_EQ(bb_graphics_device->Width(), kWidth);
    const c_Image *font = bb_graphics_context->m_font;
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font, bb_graphics_context->m_defaultFont);
    EXPECT_EQ(bb_graphics_context->m_firstChar, 32);
    EXPECT_EQ(font->m_frames.Length(), 96);
    EXPECT_EQ(font->m_width, 8);
    EXPECT_EQ(font->m_frames[5]->m_x, 51);
    // Selecting it again keeps the one already loaded.
    bb_graphics_SetFont(nullptr, 65);
    EXPECT_EQ(bb_graphics_context->m_font, font);
    EXPECT_EQ(bb_graphics_context->m_firstChar, 32);

    glspy::Clear();
    Game().RenderGame();
    EXPECT_EQ(app->renders, 1);
    EXPECT_TRUE(app->hadDevice);
    EXPECT_EQ(bb_graphics_renderDevice, nullptr);
    EXPECT_EQ(glspy::DrawCount(), 1);  // flushed by the renderer's EndRender
    Screen screen;
    EXPECT_EQ(screen.At(5, 5), kGreen);

    // The display modes live in a global array whose storage is released
    // when the process ends, before the leak check looks at them.
    for (c_DisplayMode *mode : bb_app__displayModes) delete mode;
    bb_app__displayModes = Array<c_DisplayMode *>();
}

TEST_F(GlTest, MissingDefaultFontIsSilent) {
    TempFolder empty;
    Game().dataFolder = empty.Path();
    ::testing::internal::CaptureStdout();
    bb_graphics_SetFont(nullptr, 32);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    Game().dataFolder.clear();
    EXPECT_EQ(bb_graphics_context->m_font, nullptr);
    EXPECT_EQ(bb_graphics_context->m_firstChar, 32);
}

}  // namespace
