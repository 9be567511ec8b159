// Pictures of the overlay screens: the screen runs its updates against the
// real generated assets, the draw list is replayed through the real renderer
// into a window on the test display, and the pixels are read back and saved
// as a PNG beside the tests. Shared by the options, name-entry and credits
// picture tests.
#pragma once

#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/app/glfwgame.h"
#include "engine/graphics/gl_graphics.h"
#include "tests/framework/fixture.h"

namespace plimtest {

struct Rgb {
    int r = 0, g = 0, b = 0;
    int Max() const { return r > g ? (r > b ? r : b) : (g > b ? g : b); }
    int Min() const { return r < g ? (r < b ? r : b) : (g < b ? g : b); }
};

inline std::ostream &operator<<(std::ostream &out, const Rgb &c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// The back buffer of the last frame, addressed from the top-left.
class Picture {
public:
    Picture(int w, int h);
    Rgb At(double x, double y) const;
    // Pixels in the rectangle that pass the test.
    template <class Test>
    int Count(int x0, int y0, int w, int h, Test test) const {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if (test(At(x, y))) ++n;
        return n;
    }
    // Near-white pixels in the rectangle: text and light art.
    int Light(int x0, int y0, int w, int h) const {
        return Count(x0, y0, w, h, [](const Rgb &c) { return c.Min() > 200; });
    }
    bool Save(const std::string &path) const;

private:
    int w_, h_;
    std::vector<unsigned char> pixels_;
};

class ScreenPicture : public ::testing::Test {
protected:
    using GlfwTestGame = TestGameOf<BBGlfwGame>;

    void SetUp() override;
    void TearDown() override;

    // A w x h window with a renderer, the assets the screens use loaded from
    // the build's data folder, and a settled background.
    void Open(int w, int h);
    // One update of the screen and a render of what it recorded.
    template <class F>
    Picture Frame(F screen) {
        Update(screen);
        return Render();
    }
    template <class F>
    void Update(F screen) {
        bb_uzar_Sprtup = 0;
        bb_uzar_ResetDraw();
        bb_uzar_UpdateWorld();
        screen();
        bb_uzar_Buffer();
        input_->p_EndUpdate();
    }
    Picture Render();
    static std::string OutputPath(const std::string &name);
    static GlfwTestGame &Game();

    std::unique_ptr<gxtkGraphics> graphics_;
    c_InputDevice *input_ = nullptr;
    int w_ = 0, h_ = 0;
};

}  // namespace plimtest
