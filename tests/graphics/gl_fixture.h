// A real window and OpenGL context (Mesa under the test display) created by
// the engine's own game object, a renderer for it, and helpers to run a frame
// and read the back buffer.
#pragma once

#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/app/glfwgame.h"
#include "engine/graphics/gl_graphics.h"
#include "engine/graphics/graphics.h"
#include "gl_spy.h"

namespace gfxtest {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

// The desktop game object, with the data folder moved to a test's own.
class TestGame : public BBGlfwGame {
public:
    std::string dataFolder;

    String PathToFilePath(String path) override {
        const String data("vantor://data/");
        if (!dataFolder.empty() && path.StartsWith(data))
            return String(dataFolder.c_str()) + "/" + path.Slice(data.Length());
        return BBGlfwGame::PathToFilePath(path);
    }
};

inline TestGame &Game() {
    static TestGame *game = [] {
        if (!glfwInit()) {
            std::fprintf(stderr, "glfwInit failed: these tests need a display\n");
            std::abort();
        }
        return new TestGame;
    }();
    return *game;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const Rgb &c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

inline bool Near(const Rgb &a, const Rgb &b, int tolerance = 1) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// The back buffer as it is now, addressed from the top-left like the window.
class Screen {
public:
    Screen() : pixels_(static_cast<std::size_t>(kWidth * kHeight * 4)) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
    }
    Rgb At(int x, int y) const {
        const unsigned char *p = pixels_.data() + ((kHeight - 1 - y) * kWidth + x) * 4;
        return {p[0], p[1], p[2]};
    }

private:
    std::vector<unsigned char> pixels_;
};

class GlTest : public ::testing::Test {
protected:
    void SetUp() override {
        Game().SetDeviceWindow(kWidth, kHeight, 6);
        graphics = std::make_unique<gxtkGraphics>();
        bb_graphics_device = graphics.get();
        glspy::refuseNonPowerOfTwo = false;
        glspy::recordDetails = true;
        glspy::Clear();
    }
    void TearDown() override {
        bb_graphics_Init();
        graphics.reset();
        glspy::refuseNonPowerOfTwo = false;
    }

    // A frame as the game delegate runs it; the spy starts empty inside it.
    void BeginFrame() {
        graphics->BeginRender();
        bb_graphics_BeginRender();
        glspy::Clear();
    }
    // A frame on a black window, drawing in opaque white from here on.
    void BeginFrameOnBlack() {
        BeginFrame();
        Fill(0, 0, 0);
        bb_graphics_SetColor(255, 255, 255);
    }
    void EndFrame() {
        bb_graphics_EndRender();
        graphics->EndRender();
    }
    // Fills the window with an opaque colour.
    static void Fill(float r, float g, float b) {
        bb_graphics_SetColor(r, g, b);
        bb_graphics_SetAlpha(1);
        bb_graphics_DrawRect(0, 0, kWidth, kHeight);
    }

    std::unique_ptr<gxtkGraphics> graphics;
};

}  // namespace gfxtest
