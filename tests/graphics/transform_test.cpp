// DrawImage2 works out its transform in one go; the vertices it writes must
// be bit for bit those of the same steps taken one call at a time through the
// module (push, translate, rotate, scale, move by the handle, draw, pop), and
// the context must be left in the same state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <limits>
#include <random>
#include <vector>

#include "engine/graphics/turn.h"
#include "gl_fixture.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

using gfxtest::GlTest;

struct Outer {
    const char *name;
    float a, b, c, d, tx, ty;
};

// The transforms the draw-list replay draws under: none, the view scale, a
// view with an overscan shift, a skew, and an odd one.
const Outer kOuters[] = {
    {"identity", 1, 0, 0, 1, 0, 0},       {"view", 1.6f, 0, 0, 1.6f, 0, 0},
    {"overscan", 1.5366337f, 0, 0, 1.5366337f, 48.0f, 27.0f},
    {"skew", 2.4f, 0.25f, -0.5f, 2.4f, 0, 0}, {"odd", -0.3f, 1.7f, 2.9f, 0.01f, -13.5f, 1e4f},
};

struct Sprite {
    float x, y, rotation, scaleX, scaleY;
    int frame;
};

std::vector<Sprite> Sprites() {
    std::vector<Sprite> out = {
        {0, 0, 0, 1, 1, 0},          {100.5f, 60.25f, 90, 2, 3, 1},   {-7, 3, -0.0f, 1, 1, 2},
        {400, 300, 180, -1, 1, 3},   {33.3f, 44.4f, -37.5f, 0.5f, 2.5f, 0},
        {12, 13, 10000.3f, 1, 1, 1}, {5, 5, 1e7f, 1.25f, 1.25f, 2},   {640, 480, 359.99f, 0, 1, 3},
    };
    // And a spread of the kind the game draws: anywhere, any angle, sizes
    // from a half to double.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0, 1);
    for (int i = 0; i < 400; ++i)
        out.push_back({unit(random) * 800, unit(random) * 600, unit(random) * 720 - 360, 0.5f + unit(random) * 1.5f,
                       0.5f + unit(random) * 1.5f, i % 4});
    return out;
}

// The image drawn at the origin under the transform of the steps, one call
// at a time.
void StepByStep(c_Image *image, const Sprite &s) {
    bb_graphics_PushMatrix();
    bb_graphics_Transform(1, 0, 0, 1, s.x, s.y);
    bb_graphics_Rotate(s.rotation);
    bb_graphics_Transform(s.scaleX, 0, 0, s.scaleY, 0, 0);
    bb_graphics_Transform(1, 0, 0, 1, -image->m_handleX, -image->m_handleY);
    bb_graphics_DrawImage(image, image->m_handleX, image->m_handleY, s.frame);
    bb_graphics_PopMatrix();
}

struct ContextState {
    float m[6];
    int transformed, dirty, top;
    bool operator==(const ContextState &o) const {
        return std::memcmp(m, o.m, sizeof m) == 0 && transformed == o.transformed && dirty == o.dirty && top == o.top;
    }
};

ContextState State() {
    const c_GraphicsContext *g = bb_graphics_context;
    return {{g->m_a, g->m_b, g->m_c, g->m_d, g->m_tx, g->m_ty}, g->m_transformed, g->m_matrixDirty, g->m_matrixTop};
}

TEST_F(GlTest, DrawImage2WritesTheVerticesOfTheStepByStepTransform) {
    // Four frames of 9 x 7 with the handle at the centre (4.5, 3.5), and a
    // whole-surface image with its handle at a corner.
    gxtkSurface *sheet = graphics->CreateSurface(36, 7);
    c_Image *frames =
        (new c_Image)->m_new()->p_Init2(sheet, 0, 0, 9, 7, 4, c_Image::CentreHandle, nullptr, 0, 0, 36, 7);
    gxtkSurface *whole = graphics->CreateSurface(16, 16);
    c_Image *single = (new c_Image)->m_new()->p_Init(whole, 1, 0);
    ASSERT_TRUE(single->m_flags & c_Image::WholeSurface);
    single->p_SetHandle(16, 0);

    int compared = 0;
    for (c_Image *image : {frames, single}) {
        for (const Outer &outer : kOuters) {
            for (const Sprite &s : Sprites()) {
                if (image == single && s.frame != 0) continue;
                BeginFrame();
                bb_graphics_SetMatrix(outer.a, outer.b, outer.c, outer.d, outer.tx, outer.ty);
                bb_graphics_PushMatrix();  // something already on the stack
                StepByStep(image, s);
                const ContextState expectedState = State();
                bb_graphics_DrawImage2(image, s.x, s.y, s.rotation, s.scaleX, s.scaleY, s.frame);
                const ContextState actualState = State();
                ASSERT_EQ(graphics->BatchCount(), 8);
                const gxtkVertex *v = graphics->Vertices();
                EXPECT_EQ(std::memcmp(v, v + 4, 4 * sizeof(gxtkVertex)), 0)
                    << outer.name << " at " << s.x << ", " << s.y << " turned " << s.rotation << " scaled "
                    << s.scaleX << " x " << s.scaleY << ": (" << v[1].x << ", " << v[1].y << ") against ("
                    << v[5].x << ", " << v[5].y << ")";
                EXPECT_TRUE(actualState == expectedState) << outer.name;
                bb_graphics_PopMatrix();
                EndFrame();
                ++compared;
            }
        }
    }
    EXPECT_EQ(compared, (408 + 102) * 5);
    delete frames;
    delete single;
}

// The transform's sine and cosine are the double-precision library values
// rounded to float, whatever the angle.
TEST(Turn, SinCosAreTheLibraryValuesRoundedToFloat) {
    std::vector<float> radians;
    for (int k = -720 * 64; k <= 720 * 64; ++k) radians.push_back(static_cast<float>(k) / 64.0f * 0.017453292f);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> wide(-2e5f, 2e5f), narrow(-8, 8);
    for (int i = 0; i < 200000; ++i) {
        radians.push_back(wide(random));
        radians.push_back(narrow(random));
    }
    // Every 4099th float bit pattern, both signs, up to infinity.
    for (unsigned bits = 0; bits < 0x7F800000u; bits += 4099 * 16) {
        float f;
        std::memcpy(&f, &bits, 4);
        radians.push_back(f);
        radians.push_back(-f);
    }
    radians.push_back(std::numeric_limits<float>::infinity());
    radians.push_back(std::numeric_limits<float>::quiet_NaN());
    int wrong = 0;
    for (float r : radians) {
        const gxtk::SinCos got = gxtk::SinCosOf(r);
        const auto s = static_cast<float>(std::sin(static_cast<double>(r)));
        const auto c = static_cast<float>(std::cos(static_cast<double>(r)));
        if (std::memcmp(&s, &got.sin, 4) != 0 || std::memcmp(&c, &got.cos, 4) != 0) {
            if (++wrong <= 5) ADD_FAILURE() << r << ": " << got.sin << ", " << got.cos << " against " << s << ", " << c;
        }
    }
    EXPECT_EQ(wrong, 0) << "of " << radians.size();
}

}  // namespace

namespace {

// A full batch (streamed through the vertex buffer), a remainder and a lone
// rectangle (from client memory) reach the window alike: 300 small squares
// of a 40 x 30 grid, each its own colour, then one more.
TEST_F(GlTest, LargeAndSmallBatchesShowTheSamePixels) {
    constexpr int kCell = 4;
    auto colour = [](int i) { return gfxtest::Rgb{(i * 37) % 256, (i * 11) % 256, 255 - i % 200}; };
    BeginFrameOnBlack();
    for (int i = 0; i < 300; ++i) {
        const gfxtest::Rgb c = colour(i);
        bb_graphics_SetColor(static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b));
        bb_graphics_DrawRect(static_cast<float>(i % 40 * kCell), static_cast<float>(i / 40 * kCell), kCell, kCell);
    }
    bb_graphics_SetColor(255, 255, 255);
    bb_graphics_DrawOval(100, 80, 20, 20);
    bb_graphics_DrawRect(150, 110, kCell, kCell);
    EndFrame();
    // The picture, for a look: test-output/batches.png in the build folder.
    std::vector<unsigned char> rgba(gfxtest::kWidth * gfxtest::kHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, gfxtest::kWidth, gfxtest::kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    const std::string folder = std::string(PLIM_BUILD_DIR) + "/test-output";
    std::filesystem::create_directories(folder);
    stbi_flip_vertically_on_write(1);
    stbi_write_png((folder + "/batches.png").c_str(), gfxtest::kWidth, gfxtest::kHeight, 4, rgba.data(),
                   gfxtest::kWidth * 4);
    gfxtest::Screen screen;
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(screen.At(i % 40 * kCell + 1, i / 40 * kCell + 2), colour(i)) << "square " << i;
    EXPECT_EQ(screen.At(110, 90), (gfxtest::Rgb{255, 255, 255}));
    EXPECT_EQ(screen.At(151, 111), (gfxtest::Rgb{255, 255, 255}));
    EXPECT_EQ(screen.At(151, 100), (gfxtest::Rgb{0, 0, 0}));
}

}  // namespace
