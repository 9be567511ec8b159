// The shader device against the fixed-function device: the same scenes drawn
// by each into the same window, read back whole and compared pixel for
// pixel. The scenes cover every kind of batch (points, lines, triangles,
// quads, fans of several sizes, a batch large enough to be streamed), both
// blend modes, the scissor, alpha, transforms, and textures of all four
// pixel layouts drawn whole, framed, rotated, scaled and as polygons. Both
// pictures of each scene are saved in the build folder's test-output
// (fixed_<scene>.png, shader_<scene>.png).
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/graphics/gles2_graphics.h"
#include "gl_fixture.h"

namespace {

using gfxtest::kHeight;
using gfxtest::kWidth;

// A surface of the given layout with a pattern that changes every pixel and,
// where there is alpha, runs through every level of it.
gxtkSurface *PatternSurface(int width, int height, int depth) {
    auto *data = static_cast<unsigned char *>(std::malloc(static_cast<std::size_t>(width * height * depth)));
    for (int i = 0; i < width * height; ++i)
        for (int c = 0; c < depth; ++c) data[i * depth + c] = static_cast<unsigned char>(i * (37 + 54 * c) + c * 91);
    auto *surface = new gxtkSurface;
    surface->SetData(data, width, height, depth);
    return surface;
}

struct Sheets {
    std::vector<c_Image *> images;
    ~Sheets() {
        for (c_Image *image : images) delete image;
    }
};

void Primitives(Sheets &) {
    bb_graphics_SetColor(30, 60, 90);
    bb_graphics_DrawRect(0, 0, kWidth, kHeight);
    bb_graphics_SetColor(255, 200, 0);
    bb_graphics_DrawRect(5.5f, 7.25f, 40, 30);
    bb_graphics_SetAlpha(0.6f);
    bb_graphics_SetColor(0, 255, 128);
    bb_graphics_DrawRect(20, 20, 50, 40);
    bb_graphics_SetAlpha(1);
    bb_graphics_DrawOval(80, 10, 60, 35);
    bb_graphics_DrawOval(100, 60, 7, 5);
    for (int i = 0; i < 20; ++i) {
        bb_graphics_SetColor(static_cast<float>(i * 12), 255, static_cast<float>(255 - i * 12));
        bb_graphics_DrawLine(2, 60 + static_cast<float>(i), 70 + static_cast<float>(i * 3), 118);
        // The module has no points of its own; the device has.
        bb_graphics_context->p_Validate();
        bb_graphics_renderDevice->DrawPoint(150 - static_cast<float>(i), 5 + static_cast<float>(i) * 0.7f);
    }
    float triangle[] = {120, 80, 158, 118, 100, 115};
    Array<float> tri(6);
    std::memcpy(tri.Data(), triangle, sizeof triangle);
    bb_graphics_SetColor(200, 50, 200);
    bb_graphics_DrawPoly(tri);
    Array<float> hexagon(12);
    for (int i = 0; i < 6; ++i) {
        hexagon[i * 2] = 40 + 15 * std::cos(static_cast<float>(i) * 1.0471976f);
        hexagon[i * 2 + 1] = 90 + 15 * std::sin(static_cast<float>(i) * 1.0471976f);
    }
    bb_graphics_PushMatrix();
    bb_graphics_Translate(80, 60);
    bb_graphics_Rotate(33);
    bb_graphics_Scale(1.3f, 0.8f);
    bb_graphics_Translate(-80, -60);
    bb_graphics_DrawPoly(hexagon);
    bb_graphics_DrawOval(60, 50, 30, 18);
    bb_graphics_PopMatrix();
    // Additive blend and a scissor.
    bb_graphics_SetBlend(1);
    bb_graphics_SetColor(120, 0, 60);
    bb_graphics_SetAlpha(0.5f);
    bb_graphics_DrawRect(30, 30, 100, 60);
    bb_graphics_SetBlend(0);
    bb_graphics_SetScissor(90, 70, 40, 30);
    bb_graphics_SetAlpha(0.8f);
    bb_graphics_SetColor(255, 255, 255);
    bb_graphics_DrawOval(70, 50, 80, 70);
    bb_graphics_SetScissor(0, 0, kWidth, kHeight);
}

void Textures(Sheets &sheets) {
    bb_graphics_SetColor(10, 10, 10);
    bb_graphics_DrawRect(0, 0, kWidth, kHeight);
    bb_graphics_SetColor(255, 255, 255);
    for (int depth = 1; depth <= 4; ++depth) {
        gxtkSurface *surface = PatternSurface(24, 16, depth);
        surface->Bind();
        auto *whole = (new c_Image)->m_new()->p_Init(surface, 1, 0);
        sheets.images.push_back(whole);
        const auto x = static_cast<float>((depth - 1) * 40 + 2);
        bb_graphics_DrawImage(whole, x, 2, 0);
        bb_graphics_SetAlpha(0.5f);
        bb_graphics_SetColor(255, 128, 64);
        bb_graphics_DrawImage2(whole, x + 18, 40, 25.0f * static_cast<float>(depth), 1.4f, 0.7f, 0);
        bb_graphics_SetAlpha(1);
        bb_graphics_SetColor(255, 255, 255);
    }
    gxtkSurface *sheet = PatternSurface(64, 32, 4);
    sheet->Bind();
    auto *frames = (new c_Image)->m_new()->p_Init2(sheet, 0, 0, 16, 16, 8, c_Image::CentreHandle, nullptr, 0, 0, 64, 32);
    sheets.images.push_back(frames);
    for (int i = 0; i < 8; ++i)
        bb_graphics_DrawImage2(frames, 12 + static_cast<float>(i) * 19, 75, static_cast<float>(i) * 47, 0.5f +
                               static_cast<float>(i) * 0.2f, 1.0f, i);
    Array<float> quad(16);
    const float corners[] = {100, 95, 0, 0, 150, 98, 16, 0, 145, 118, 16, 16, 104, 112, 0, 16};
    std::memcpy(quad.Data(), corners, sizeof corners);
    bb_graphics_DrawPoly2(quad, frames, 3);
    Array<float> pentagon(20);
    for (int i = 0; i < 5; ++i) {
        const float a = static_cast<float>(i) * 1.2566371f;
        pentagon[i * 4] = 40 + 20 * std::cos(a);
        pentagon[i * 4 + 1] = 100 + 15 * std::sin(a);
        pentagon[i * 4 + 2] = 8 + 8 * std::cos(a);
        pentagon[i * 4 + 3] = 8 + 8 * std::sin(a);
    }
    bb_graphics_DrawPoly2(pentagon, frames, 6);
}

// More than the streamed size in one batch, and sprites from two sheets
// alternating.
void Crowd(Sheets &sheets) {
    for (int i = 0; i < 1200; ++i) {
        bb_graphics_SetColor(static_cast<float>(i % 256), static_cast<float>(i * 7 % 256), 90);
        bb_graphics_DrawRect(static_cast<float>(i % 53) * 3, static_cast<float>(i / 53) * 5.3f, 4, 3);
    }
    gxtkSurface *a = PatternSurface(8, 8, 4);
    gxtkSurface *b = PatternSurface(8, 8, 2);
    a->Bind();
    b->Bind();
    auto *imageA = (new c_Image)->m_new()->p_Init(a, 1, c_Image::CentreHandle);
    auto *imageB = (new c_Image)->m_new()->p_Init(b, 1, c_Image::CentreHandle);
    sheets.images.push_back(imageA);
    sheets.images.push_back(imageB);
    bb_graphics_SetColor(255, 255, 255);
    for (int i = 0; i < 300; ++i)
        bb_graphics_DrawImage2(i % 3 ? imageA : imageB, static_cast<float>(i * 13 % kWidth),
                               static_cast<float>(i * 29 % kHeight), static_cast<float>(i * 11), 1.5f, 1.5f, 0);
}

class ShaderDevice : public gfxtest::GlTest {
protected:
    // The scene drawn by the given device on a cleared window; the window's
    // pixels, top row first.
    std::vector<int> Draw(gxtkRenderer &device, const std::function<void(Sheets &)> &scene) {
        bb_graphics_device = &device;
        device.BeginRender();
        device.Cls(0, 0, 0);
        bb_graphics_BeginRender();
        Sheets sheets;
        scene(sheets);
        bb_graphics_EndRender();
        Array<int> pixels(kWidth * kHeight);
        device.ReadPixels(pixels, 0, 0, kWidth, kHeight, 0, kWidth);
        device.EndRender();
        return std::vector<int>(pixels.Data(), pixels.Data() + pixels.Length());
    }

    static void Save(const std::string &name, const std::vector<int> &argb) {
        std::vector<unsigned char> rgba(argb.size() * 4);
        for (std::size_t i = 0; i < argb.size(); ++i) {
            const auto p = static_cast<std::uint32_t>(argb[i]);
            rgba[i * 4 + 0] = static_cast<unsigned char>(p >> 16);
            rgba[i * 4 + 1] = static_cast<unsigned char>(p >> 8);
            rgba[i * 4 + 2] = static_cast<unsigned char>(p);
            rgba[i * 4 + 3] = 255;
        }
        const std::string folder = std::string(PLIM_BUILD_DIR) + "/test-output";
        std::filesystem::create_directories(folder);
        stbi_flip_vertically_on_write(0);
        ASSERT_NE(stbi_write_png((folder + "/" + name + ".png").c_str(), kWidth, kHeight, 4, rgba.data(), kWidth * 4),
                  0);
    }
};

TEST_F(ShaderDevice, DrawsEverySceneAsTheFixedFunctionDevice) {
    gxtkShaderGraphics shader;
    const struct {
        const char *name;
        void (*scene)(Sheets &);
    } scenes[] = {{"primitives", Primitives}, {"textures", Textures}, {"crowd", Crowd}};
    for (const auto &s : scenes) {
        SCOPED_TRACE(s.name);
        const std::vector<int> fixed = Draw(*graphics, s.scene);
        const std::vector<int> shaded = Draw(shader, s.scene);
        ASSERT_TRUE(shader.Ready());
        Save(std::string("fixed_") + s.name, fixed);
        Save(std::string("shader_") + s.name, shaded);
        int differing = 0, first = -1;
        for (std::size_t i = 0; i < fixed.size(); ++i)
            if (fixed[i] != shaded[i]) {
                if (first < 0) first = static_cast<int>(i);
                ++differing;
            }
        EXPECT_EQ(differing, 0) << "first at (" << first % kWidth << ", " << first / kWidth << ")";
        // Something was drawn: many colours, not a blank window.
        std::vector<int> sorted = fixed;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_GT(std::unique(sorted.begin(), sorted.end()) - sorted.begin(), 20);
    }
}

}  // namespace
