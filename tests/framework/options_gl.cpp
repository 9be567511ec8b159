/*
 * Captures rendered frames for the picture tests. ScreenPicture brings up one GLFW game for the
 * whole process, then opens a window and renderer and loads the screens' assets. Render replays
 * the recorded draw list and reads the back buffer into a Picture. Picture flips OpenGL's
 * bottom-up rows so that tests address pixels from the top-left, and it can save them as opaque
 * PNGs.
 */
#include "tests/framework/options_gl.h"

#include <cstdio>
#include <cstdlib>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace plimtest {

Picture::Picture(int w, int h) : w_(w), h_(h), pixels_(static_cast<std::size_t>(w * h * 4)) {
    // Alignment 1 packs each row as exactly w*4 bytes, which matches the buffer size and the
    // stride that At and Save assume.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
}

Rgb Picture::At(double x, double y) const {
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    // A point outside the frame reads as black, so rectangles that run past the edge can still be
    // counted.
    if (ix < 0 || iy < 0 || ix >= w_ || iy >= h_) return {};
    // This flips y: with h_ = 600, y = 0 reads stored row 599.
    const unsigned char *p = pixels_.data() + ((h_ - 1 - iy) * w_ + ix) * 4;
    return {p[0], p[1], p[2]};
}

bool Picture::Save(const std::string &path) const {
    // OpenGL reads from the bottom row up; the file starts at the top.
    std::vector<unsigned char> rows(pixels_.size());
    const std::size_t stride = static_cast<std::size_t>(w_) * 4;
    for (int y = 0; y < h_; ++y)
        std::copy_n(pixels_.data() + static_cast<std::size_t>(h_ - 1 - y) * stride, stride,
                    rows.data() + static_cast<std::size_t>(y) * stride);
    // Every alpha is forced to 255, so the PNG is opaque whatever alpha the renderer left.
    for (std::size_t i = 3; i < rows.size(); i += 4) rows[i] = 255;
    return stbi_write_png(path.c_str(), w_, h_, 4, rows.data(), static_cast<int>(stride)) != 0;
}

ScreenPicture::GlfwTestGame &ScreenPicture::Game() {
    // The game is built once per process on the first call and is never released; a failed
    // glfwInit ends the run.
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

void ScreenPicture::SetUp() {
    Game();
    bb_app_Init();
    bb_uzar_InitState();
    bb_uzar_ResetDraw();
    input_ = (new c_InputDevice)->m_new();
    bb_input_SetInputDevice(input_);
}

void ScreenPicture::TearDown() {
    // The program keeps its images for good; a test gives them back.
    for (c_Image *&image : bb_uzar_UZAR_Img) {
        delete image;
        image = nullptr;
    }
    bb_graphics_Init();
    graphics_.reset();
    // The device is detached before it and its joystick states are deleted.
    bb_input_SetInputDevice(nullptr);
    for (c_JoyState *joy : input_->m__joyStates) delete joy;
    delete input_;
}

void ScreenPicture::Open(int w, int h) {
    Game().SetDeviceWindow(w, h, 6);
    bb_app_ValidateDeviceWindow(false);
    graphics_ = std::make_unique<gxtkGraphics>();
    bb_graphics_device = graphics_.get();
    w_ = w;
    h_ = h;
    Render();  // lays the virtual screen out

    // The sets the game's loader gives these screens.
    Game().dataDir = std::string(PLIM_BUILD_DIR) + "/data";
    bb_uzar_UZAR_GameNum = 513;
    bb_uzar_LoadFont(99, "bandwidth");
    bb_uzar_LoadImg(90, "icons", 128, 128, 16);
    bb_uzar_LoadImg(91, "circle", 256, 256, 4);
    bb_uzar_LoadImg(81, "options", 68, 68, 49);
    Game().dataDir.clear();
    ASSERT_NE(bb_uzar_UZAR_Img[99], nullptr) << "the build's data folder has the font";
    ASSERT_NE(bb_uzar_UZAR_Img[81], nullptr);
    ASSERT_NE(bb_uzar_UZAR_Img[90], nullptr);
    ASSERT_NE(bb_uzar_UZAR_Img[91], nullptr);
}

Picture ScreenPicture::Render() {
    // The gxtkGraphics pass wraps the engine's render pass, so the begins and ends nest in reverse
    // order.
    graphics_->BeginRender();
    bb_graphics_BeginRender();
    bb_uzar_RenderWorld();
    bb_graphics_EndRender();
    graphics_->EndRender();
    return Picture(w_, h_);
}

std::string ScreenPicture::OutputPath(const std::string &name) {
    return std::string(PLIM_BUILD_DIR) + "/tests/framework/" + name + ".png";
}

}  // namespace plimtest
