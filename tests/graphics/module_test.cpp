// The parts of the renderer and the graphics module that need no window:
// colour packing, oval segment counts, premultiplication, frame layout and
// image flags, the runtime errors, and the matrix stack.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "engine/graphics/graphics.h"
#include "engine/graphics/headless.h"
#include "tests/support/child.h"

namespace {

std::vector<int> Bytes(std::uint32_t packed) {
    unsigned char b[4];
    std::memcpy(b, &packed, 4);
    return {b[0], b[1], b[2], b[3]};
}

TEST(ColorPacking, PremultipliesIntoBytesInMemoryOrder) {
    // NaN is expected to pack to 0 rather than to anything undefined.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float r, g, b, alpha;
        std::vector<int> bytes;
    } cases[] = {
        {255, 128, 0, 0.5f, {127, 64, 0, 127}},
        {255, 255, 255, 1, {255, 255, 255, 255}},
        {255, 255, 255, 0, {0, 0, 0, 0}},
        {100, 200, 50, 0.25f, {25, 50, 12, 63}},
        {10.9f, 20.9f, 30.9f, 1, {10, 20, 30, 255}},  // truncated, not rounded
        {0, 0, 0, 1, {0, 0, 0, 255}},
        // Outside the callers' range: pinned to a byte, never wrapped.
        {300, -5, nan, 1, {255, 0, 0, 255}},
        {255, 255, 255, 2, {255, 255, 255, 255}},
    };
    // Worked case: 255 * 0.5 = 127.5 truncates to 127 (0x7F), 128 * 0.5 = 64 (0x40), and alpha 0.5
    // * 255 = 127.5 truncates to 127.
    for (const Case &c : cases) {
        EXPECT_EQ(Bytes(gxtk::PackColor(c.r, c.g, c.b, c.alpha)), c.bytes) << c.r << "," << c.g << "," << c.b << " @ "
                                                                           << c.alpha;
    }
    EXPECT_EQ(gxtk::PackColor(255, 128, 0, 0.5f), 0x7F00407Fu);  // A<<24 | B<<16 | G<<8 | R
}

TEST(ColorPacking, RendererRepacksOnEitherSetter) {
    auto graphics = std::make_unique<bbHeadlessGraphics>();
    // A fresh renderer has alpha 0, so every channel premultiplies to 0.
    EXPECT_EQ(graphics->PackedColor(), 0u);
    graphics->SetColor(255, 128, 0);
    EXPECT_EQ(graphics->PackedColor(), 0u);  // alpha still 0
    graphics->SetAlpha(0.5f);
    EXPECT_EQ(Bytes(graphics->PackedColor()), (std::vector<int>{127, 64, 0, 127}));
    // SetColor repacks with the alpha already set: 255 * 0.5 truncates to 127 in blue.
    graphics->SetColor(0, 0, 255);
    EXPECT_EQ(Bytes(graphics->PackedColor()), (std::vector<int>{0, 0, 127, 127}));
}

TEST(OvalSegments, ClampedAndRoundedDownToMultiplesOfFour) {
    const std::pair<float, int> cases[] = {
        {0, 12},    {4, 12},      {11.9f, 12}, {12, 12},     {13, 12},   {15.9f, 12}, {16, 16},
        {17, 16},   {30, 28},     {31.5f, 28}, {32, 32},     {1023, 1020}, {1024, 1024}, {1024.9f, 1024},
        {1025, 1024}, {3000, 1024}, {std::numeric_limits<float>::infinity(), 1024},
        {std::numeric_limits<float>::quiet_NaN(), 1024},
    };
    // Below 12 is raised to 12, above 1024 is lowered to 1024, and the rest drop to a multiple of
    // 4 (30 gives 28); NaN and infinity both give the maximum, 1024.
    for (auto [sum, segments] : cases) EXPECT_EQ(gxtk::OvalSegments(sum), segments) << sum;
}

TEST(TruncToInt, TowardZeroAndSaturating) {
    EXPECT_EQ(gxtk::TruncToInt(2.9f), 2);
    EXPECT_EQ(gxtk::TruncToInt(-2.9f), -2);
    EXPECT_EQ(gxtk::TruncToInt(1e20f), std::numeric_limits<int>::max());
    EXPECT_EQ(gxtk::TruncToInt(-1e20f), std::numeric_limits<int>::min());
    // Out-of-range values pin to the int limits, and NaN gives 0 rather than undefined conversion.
    EXPECT_EQ(gxtk::TruncToInt(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(Premultiply, EveryDepth) {
    struct Case {
        int depth;
        std::vector<unsigned char> in, out;
    } cases[] = {
        {1, {0, 100, 255}, {0, 100, 255}},
        {2, {255, 0, 200, 128, 255, 255, 10, 1}, {0, 0, 100, 128, 255, 255, 0, 1}},
        {3, {200, 100, 50, 1, 2, 3}, {200, 100, 50, 1, 2, 3}},
        {4, {200, 100, 50, 128, 255, 255, 255, 0, 90, 180, 255, 51}, {100, 50, 25, 128, 0, 0, 0, 0, 18, 36, 51, 51}},
    };
    // Depths 1 and 3 have no alpha and stay as they are. At depth 4, (90, 180, 255, 51) scales by
    // 51 / 255 to (18, 36, 51); at depth 2, (200, 128) gives 200 * 128 / 255 = 100.4, stored as
    // 100.
    for (Case &c : cases) {
        // Each case is one row, so the width is the byte count divided by the depth.
        const int width = static_cast<int>(c.in.size()) / c.depth;
        gxtk::Premultiply(c.in.data(), width, 1, c.depth);
        EXPECT_EQ(c.in, c.out) << "depth " << c.depth;
    }
}

TEST(Surface, SetDataPremultipliesAndPicksTheFormat) {
    // Indexed by depth; slot 0 is never used.
    const int formats[] = {0, 0x1909 /*GL_LUMINANCE*/, 0x190A /*GL_LUMINANCE_ALPHA*/, 0x1907 /*GL_RGB*/,
                           0x1908 /*GL_RGBA*/};
    for (int depth = 1; depth <= 4; ++depth) {
        gxtkSurface surface;
        auto *block = static_cast<unsigned char *>(std::malloc(static_cast<std::size_t>(depth)));
        std::memset(block, 200, static_cast<std::size_t>(depth));
        // The last byte plays alpha, so only depths 2 and 4 premultiply 200 to 100; at depths 1
        // and 3 it is a colour byte and the first byte stays 200.
        block[depth - 1] = 128;
        surface.SetData(block, 1, 1, depth);
        EXPECT_EQ(surface.Format(), formats[depth]);
        EXPECT_EQ(surface.Width(), 1);
        EXPECT_EQ(surface.Depth(), depth);
        if (depth == 2 || depth == 4) {
            EXPECT_EQ(surface.Data()[0], 100) << depth;
        }
        EXPECT_EQ(surface.ContextSeq(), -1);  // no window: no texture yet
        // Without a window, Bind still creates no texture.
        surface.Bind();
        EXPECT_EQ(surface.ContextSeq(), -1);
    }
}

TEST(Surface, SetSubDataPremultipliesAndStaysInside) {
    gxtkSurface surface;
    surface.SetData(static_cast<unsigned char *>(std::calloc(4 * 3 * 4, 1)), 4, 3, 4);
    // Two rows of two pixels, pitch 3: the third value of each row is skipped.
    const std::uint32_t pixels[] = {0x80C86432, 0xFFFF0000, 0xDEADBEEF, 0x00FFFFFF, 0x3300FF00};
    surface.SetSubData(1, 1, 2, 2, pixels, 3);
    auto at = [&](int x, int y) {
        const unsigned char *p = surface.Data() + (y * 4 + x) * 4;
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(at(1, 1), (std::vector<int>{100, 50, 25, 128}));
    EXPECT_EQ(at(2, 1), (std::vector<int>{255, 0, 0, 255}));
    // 0x00FFFFFF has alpha 0, so the whole pixel premultiplies to zero.
    EXPECT_EQ(at(1, 2), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(at(2, 2), (std::vector<int>{0, 51, 0, 51}));
    EXPECT_EQ(at(0, 0), (std::vector<int>{0, 0, 0, 0}));
    // A rectangle reaching outside the surface changes nothing.
    const std::vector<unsigned char> before(surface.Data(), surface.Data() + 48);
    // Here x 3 plus width 2 gives 5 > 4, then x is -1, then y 2 plus height 2 gives 4 > 3.
    surface.SetSubData(3, 0, 2, 1, pixels, 2);
    surface.SetSubData(-1, 0, 1, 1, pixels, 1);
    surface.SetSubData(0, 2, 1, 2, pixels, 1);
    EXPECT_EQ(std::vector<unsigned char>(surface.Data(), surface.Data() + 48), before);
    // Only RGBA surfaces take 32-bit pixels.
    gxtkSurface rgb;
    rgb.SetData(static_cast<unsigned char *>(std::calloc(3, 1)), 1, 1, 3);
    // The RGB surface ignores the call, so its zeroed byte stays 0.
    rgb.SetSubData(0, 0, 1, 1, pixels, 1);
    EXPECT_EQ(rgb.Data()[0], 0);
}

TEST(Surface, NextPowerOfTwo) {
    // Sizes of zero or below give 1.
    const std::pair<int, int> cases[] = {{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {50, 64}, {64, 64}, {100, 128}};
    for (auto [size, power] : cases) EXPECT_EQ(gxtk::NextPowerOfTwo(size), power) << size;
}

// ---- images

gxtkSurface *BlankSurface(int width, int height) {
    // Heap-allocated because the images keep the surface pointer after this returns.
    auto *surface = new gxtkSurface;
    surface->SetData(static_cast<unsigned char *>(std::calloc(static_cast<std::size_t>(width * height * 4), 1)),
                     width, height, 4);
    return surface;
}

std::vector<std::pair<int, int>> Corners(const c_Image &image) {
    std::vector<std::pair<int, int>> out;
    for (const c_Frame *frame : image.m_frames) out.emplace_back(frame->m_x, frame->m_y);
    return out;
}

using Layout = std::vector<std::pair<int, int>>;

TEST(ImageFrames, GridLayoutLeftToRightThenDown) {
    struct Case {
        int sheetW, sheetH, frameW, frameH, count;
        Layout frames;
    } cases[] = {
        {100, 64, 32, 32, 6, {{0, 0}, {32, 0}, {64, 0}, {0, 32}, {32, 32}, {64, 32}}},
        {64, 64, 32, 32, 4, {{0, 0}, {32, 0}, {0, 32}, {32, 32}}},
        {96, 16, 16, 16, 6, {{0, 0}, {16, 0}, {32, 0}, {48, 0}, {64, 0}, {80, 0}}},
        {10, 30, 10, 10, 3, {{0, 0}, {0, 10}, {0, 20}}},
        {100, 64, 32, 32, 0, {}},
    };
    // For a 100 x 64 sheet of 32 x 32 frames, three fit per row (96 <= 100), so the fourth frame
    // starts at (0, 32). A count of 0 lays out no frames.
    for (const Case &c : cases) {
        c_Image image;
        image.p_Init2(BlankSurface(c.sheetW, c.sheetH), 0, 0, c.frameW, c.frameH, c.count, 0, nullptr, 0, 0,
                      c.sheetW, c.sheetH);
        EXPECT_EQ(Corners(image), c.frames) << c.sheetW << "x" << c.sheetH << " / " << c.frameW << " x" << c.count;
        EXPECT_EQ(image.m_width, c.frameW);
        EXPECT_EQ(image.m_height, c.frameH);
        // Grid frames smaller than the sheet never get WholeSurface.
        EXPECT_EQ(image.m_flags & c_Image::WholeSurface, 0);
    }
}

TEST(ImageFrames, CutFromASourceRectangle) {
    c_Image sheet;
    sheet.p_Init(BlankSurface(128, 128), 1, 0);
    c_Image part;
    // Frames start at (16, 0) of the 64 x 40 source rectangle at (10, 20);
    // the next row starts at its left edge.
    part.p_Init2(sheet.m_surface, 16, 0, 20, 20, 4, 0, &sheet, 10, 20, 64, 40);
    // Frame starts: 10 + 16 = 26, then 46. A third would reach 86, past the rectangle's right edge
    // at 74, so it wraps to x 10 at y 20 + 20 = 40.
    EXPECT_EQ(Corners(part), (Layout{{26, 20}, {46, 20}, {10, 40}, {30, 40}}));
    EXPECT_EQ(part.m_source, &sheet);
}

TEST(ImageFrames, OneRowOfFramesFillingTheWidth) {
    c_Image image;
    image.p_Init(BlankSurface(100, 20), 4, 0);
    EXPECT_EQ(Corners(image), (Layout{{0, 0}, {25, 0}, {50, 0}, {75, 0}}));
    EXPECT_EQ(image.m_width, 25);
    EXPECT_EQ(image.m_height, 20);
    c_Image odd;
    odd.p_Init(BlankSurface(10, 5), 3, 0);  // integer division: 3 frames of 3
    EXPECT_EQ(Corners(odd), (Layout{{0, 0}, {3, 0}, {6, 0}}));
    c_Image none;
    // A count of 0 becomes one frame spanning the sheet, which therefore covers the whole surface.
    none.p_Init(BlankSurface(10, 5), 0, 0);  // at least one frame
    EXPECT_EQ(Corners(none), (Layout{{0, 0}}));
    EXPECT_NE(none.m_flags & c_Image::WholeSurface, 0);
}

TEST(ImageFlags, PaddingHandlesAndWholeSurface) {
    struct Case {
        int sheetW, sheetH, count, flags;
        Layout frames;
        int width, height;
        float handleX, handleY;
        int flagsAfter;
    } cases[] = {
        {64, 64, 1, c_Image::PadX, {{1, 0}}, 62, 64, 0, 0, c_Image::PadX},
        {64, 64, 1, c_Image::PadY, {{0, 1}}, 64, 62, 0, 0, c_Image::PadY},
        {128, 64, 2, c_Image::PadX | c_Image::PadY, {{1, 1}, {65, 1}}, 62, 62, 0, 0, 6},
        {36, 36, 1, c_Image::CentreHandle, {{0, 0}}, 36, 36, 18, 18, c_Image::WholeSurface},
        {35, 35, 1, c_Image::CentreHandle, {{0, 0}}, 35, 35, 17.5f, 17.5f, c_Image::WholeSurface},
        {72, 36, 2, c_Image::CentreHandle, {{0, 0}, {36, 0}}, 36, 36, 18, 18, 0},
        {64, 10, 1, c_Image::CentreHandle | c_Image::PadX, {{1, 0}}, 62, 10, 31, 5, c_Image::PadX},
        {20, 10, 1, 0, {{0, 0}}, 20, 10, 0, 0, c_Image::WholeSurface},
    };
    // Padding moves the frame in by one pixel and takes two from that side (64 wide gives x 1,
    // width 62). A centre handle is half the frame, 35 giving 17.5, and is not kept in the flags.
    // WholeSurface is set only for a single unpadded frame covering the sheet.
    for (const Case &c : cases) {
        c_Image image;
        image.p_Init(BlankSurface(c.sheetW, c.sheetH), c.count, c.flags);
        EXPECT_EQ(Corners(image), c.frames) << "flags " << c.flags << " sheet " << c.sheetW;
        EXPECT_EQ(image.m_width, c.width) << c.flags;
        EXPECT_EQ(image.m_height, c.height) << c.flags;
        EXPECT_EQ(image.m_handleX, c.handleX) << c.flags;
        EXPECT_EQ(image.m_handleY, c.handleY) << c.flags;
        EXPECT_EQ(image.m_flags, c.flagsAfter) << c.flags;
    }
    // A frame the size of the surface laid out on the grid is whole too.
    c_Image grid;
    // A single frame the size of the surface marks it whole even through the grid path.
    grid.p_Init2(BlankSurface(30, 20), 0, 0, 30, 20, 1, 0, nullptr, 0, 0, 30, 20);
    EXPECT_EQ(grid.m_flags, c_Image::WholeSurface);
    grid.p_SetHandle(3, 4);
    EXPECT_EQ(grid.m_handleX, 3);
    EXPECT_EQ(grid.m_handleY, 4);
}

void ExpectRuntimeError(const std::function<void()> &body, const std::string &message) {
    // The runtime error ends the process, so the body runs in a child; the expected result is exit
    // status 255 with the message and a blank line on stdout.
    plimtest::ChildResult result = plimtest::RunInChild(body);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.out, "Vantor Runtime Error : " + message + "\n\n");
}

TEST(ImageErrors, FrameOutsideSurface) {
    const std::function<void()> bodies[] = {
        // A seventh 32 x 32 frame would start a third row in a 64-high sheet.
        [] { (new c_Image)->p_Init2(BlankSurface(100, 64), 0, 0, 32, 32, 7, 0, nullptr, 0, 0, 100, 64); },
        // Wider than the surface: no row can hold it.
        [] { (new c_Image)->p_Init2(BlankSurface(100, 64), 0, 0, 101, 10, 1, 0, nullptr, 0, 0, 100, 64); },
        // Taller than the surface.
        [] { (new c_Image)->p_Init2(BlankSurface(100, 64), 0, 0, 10, 65, 1, 0, nullptr, 0, 0, 100, 64); },
        // Starting below the source rectangle.
        [] { (new c_Image)->p_Init2(BlankSurface(100, 64), 0, 60, 10, 10, 1, 0, nullptr, 0, 0, 100, 64); },
    };
    for (const auto &body : bodies) ExpectRuntimeError(body, "Image frame outside surface");
}

TEST(ImageErrors, AlreadyInitialized) {
    ExpectRuntimeError(
        [] {
            // The second initialisation of the same image must raise the error.
            auto *image = (new c_Image)->m_new()->p_Init(BlankSurface(8, 8), 1, 0);
            image->p_Init(BlankSurface(8, 8), 1, 0);
        },
        "Image already initialized");
    ExpectRuntimeError(
        [] {
            auto *image = (new c_Image)->m_new()->p_Init(BlankSurface(8, 8), 1, 0);
            image->p_Init2(BlankSurface(8, 8), 0, 0, 8, 8, 1, 0, nullptr, 0, 0, 8, 8);
        },
        "Image already initialized");
}

// ---- the matrix stack and transforms

class MatrixTest : public ::testing::Test {
protected:
    // Reset on both sides so that matrix state cannot leak between tests.
    void SetUp() override { bb_graphics_Init(); }
    void TearDown() override { bb_graphics_Init(); }

    static std::vector<float> Matrix() {
        Array<float> m = bb_graphics_GetMatrix();
        return {m[0], m[1], m[2], m[3], m[4], m[5]};
    }
    // Where the current transform puts (x, y).
    static std::pair<float, float> Apply(float x, float y) {
        const c_GraphicsContext *g = bb_graphics_context;
        // Affine map: x' = a x + c y + tx, y' = b x + d y + ty.
        return {x * g->m_a + y * g->m_c + g->m_tx, x * g->m_b + y * g->m_d + g->m_ty};
    }
};

TEST_F(MatrixTest, ThirtyThreeNestedPushesGrowTheStackAndPopInOrder) {
    // 192 floats are room for 32 matrices of 6; the 33rd push doubles the stack to 384, and the
    // top ends at 33 * 6 = 198.
    EXPECT_EQ(bb_graphics_context->m_matrixStack.Length(), 192);
    for (int i = 0; i < 33; ++i) {
        bb_graphics_SetMatrix(1, 0, 0, 1, static_cast<float>(i), static_cast<float>(-i));
        bb_graphics_PushMatrix();
        EXPECT_EQ(bb_graphics_context->m_matrixStack.Length(), i < 32 ? 192 : 384) << i;
    }
    EXPECT_EQ(bb_graphics_context->m_matrixTop, 198);
    for (int i = 32; i >= 0; --i) {
        // Junk overwrites the current matrix, so each check shows the pop restored the saved one.
        bb_graphics_SetMatrix(9, 9, 9, 9, 9, 9);
        bb_graphics_PopMatrix();
        EXPECT_EQ(Matrix(), (std::vector<float>{1, 0, 0, 1, static_cast<float>(i), static_cast<float>(-i)})) << i;
        // Only the last pop restores the identity, which clears the transformed flag.
        EXPECT_EQ(bb_graphics_context->m_transformed, i == 0 ? 0 : 1);
    }
    EXPECT_EQ(bb_graphics_context->m_matrixTop, 0);
}

TEST_F(MatrixTest, TransformsApplyToPointsInReverseOrder) {
    // Translate, rotate, scale: a point is scaled, then rotated, then moved.
    bb_graphics_Translate(10, 20);
    bb_graphics_Rotate(90);
    bb_graphics_Scale(2, 3);
    auto [x, y] = Apply(1, 0);  // scaled (2, 0), turned to (0, -2), moved
    EXPECT_NEAR(x, 10, 1e-5);
    EXPECT_NEAR(y, 18, 1e-5);
    std::tie(x, y) = Apply(0, 1);  // (0, 3) turned to (3, 0)
    EXPECT_NEAR(x, 13, 1e-5);
    EXPECT_NEAR(y, 20, 1e-5);
}

TEST_F(MatrixTest, SettersMarkTheTransformDirtyAndIdentityUntransformed) {
    // Cleared first so the check shows that even a zero translation marks the matrix dirty.
    bb_graphics_context->m_matrixDirty = 0;
    bb_graphics_Translate(0, 0);
    EXPECT_EQ(bb_graphics_context->m_matrixDirty, 1);
    // The result is still the identity, so transformed stays 0: the flag follows the resulting
    // matrix, not the call.
    EXPECT_EQ(bb_graphics_context->m_transformed, 0);
    bb_graphics_Transform2(Array<float>{1, 0, 0, 1, 5, 0});
    EXPECT_EQ(bb_graphics_context->m_transformed, 1);
    bb_graphics_SetMatrix2(Array<float>{2, 0.5f, -0.5f, 2, 3, 4});
    Array<float> out(6);
    bb_graphics_GetMatrix2(out);
    EXPECT_EQ(std::vector<float>(out.begin(), out.end()), (std::vector<float>{2, 0.5f, -0.5f, 2, 3, 4}));
    // (1, 1) under the given matrix then the old one.
    bb_graphics_Transform(1, 0, 0, 1, 1, 1);
    // The origin goes to (1, 1), then through the old matrix: x = 2 - 0.5 + 3 = 4.5 and y = 0.5 +
    // 2 + 4 = 6.5.
    auto [x, y] = Apply(0, 0);
    EXPECT_FLOAT_EQ(x, 2 * 1 + -0.5f * 1 + 3);
    EXPECT_FLOAT_EQ(y, 0.5f * 1 + 2 * 1 + 4);
}

TEST_F(MatrixTest, RotationIsCounterClockwiseOnScreen) {
    // On a y-down screen a positive angle turns +x towards -y (up).
    bb_graphics_Rotate(90);
    auto [x, y] = Apply(1, 0);
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, -1, 1e-6);
}

TEST_F(MatrixTest, DrawingOutsideAFrameDoesNothing) {
    // No render device between frames: nothing to crash into.
    EXPECT_EQ(bb_graphics_renderDevice, nullptr);
    // Drawing calls return 0 when there is no device.
    EXPECT_EQ(bb_graphics_DrawRect(0, 0, 5, 5), 0);
    EXPECT_EQ(bb_graphics_DrawImage(nullptr, 0, 0, 0), 0);
    bb_graphics_SetColor(1, 2, 3);
    // Colour setters still update the context outside a frame.
    EXPECT_EQ(bb_graphics_context->m_colorB, 3);
}

}  // namespace
