// How the renderer talks to the driver: which draw calls a sequence of
// primitives becomes, observed on the real OpenGL calls (through the counting
// layer, which forwards everything to Mesa).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "gl_spy.h"

// The window tests link the whole engine, whose entry point expects the
// program's initialisation hooks.
int bbInit() { return 0; }
int bbMain() { return 0; }

namespace {

using gfxtest::GlTest;
using gfxtest::kHeight;
using gfxtest::kWidth;

// One draw call reduced to what these tests compare: function name, primitive mode and vertex or
// index count. The defaulted equality lets whole vectors of them be checked with one EXPECT_EQ.
struct Draw {
    std::string name;
    long long mode, count;
    bool operator==(const Draw &) const = default;
};

// Lets gtest print a mismatching Draw readably, as glDrawElements(4, 1536), rather than as raw
// bytes.
std::ostream &operator<<(std::ostream &out, const Draw &d) {
    return out << d.name << "(" << d.mode << ", " << d.count << ")";
}

// Each draw call as (function, mode, vertex or index count).
std::vector<Draw> Draws() {
    std::vector<Draw> out;
    // glDrawArrays takes (mode, first, count), so its count is the third argument; glDrawElements
    // takes (mode, count, ...), so its count is the second.
    for (const glspy::Call &call : glspy::Draws())
        out.push_back({call.name, call.args[0], call.name == "glDrawArrays" ? call.args[2] : call.args[1]});
    return out;
}

// Quads are always drawn as indexed triangles, six indices per quad, so Elements(1536) means 256
// quads.
const Draw Elements(long long indices) { return {"glDrawElements", GL_TRIANGLES, indices}; }
const Draw Arrays(long long mode, long long count) { return {"glDrawArrays", mode, count}; }

TEST_F(GlTest, RendererTakesTheWindowSize) {
    EXPECT_EQ(graphics->Width(), kWidth);
    EXPECT_EQ(graphics->Height(), kHeight);
    EXPECT_EQ(graphics->BeginRender(), 1);
    EXPECT_EQ(graphics->Width(), kWidth);
}

// The cases pin the vertex buffer at 1024 vertices. 300 rectangles are 1200 vertices: 1024 (256
// quads, 1536 indices), then 176 (44 quads, 264 indices). 600 lines are 1200 vertices, split the
// same way. 1024 points fit exactly; the 1025th opens a second batch.
TEST_F(GlTest, FullBufferStartsANewBatch) {
    struct Case {
        std::string what;
        int count;
        void (*draw)(gxtkGraphics &, int);
        std::vector<Draw> draws;
    } cases[] = {
        {"300 rectangles", 300, [](gxtkGraphics &g, int i) { g.DrawRect(float(i % 100), 1, 2, 2); },
         {Elements(1536), Elements(264)}},  // 1024 vertices, then 176
        {"256 rectangles", 256, [](gxtkGraphics &g, int) { g.DrawRect(0, 0, 1, 1); }, {Elements(1536)}},
        {"257 rectangles", 257, [](gxtkGraphics &g, int) { g.DrawRect(0, 0, 1, 1); }, {Elements(1536), Elements(6)}},
        {"1024 points", 1024, [](gxtkGraphics &g, int i) { g.DrawPoint(float(i % 100), 3); }, {Arrays(GL_POINTS, 1024)}},
        {"1025 points", 1025, [](gxtkGraphics &g, int) { g.DrawPoint(0, 0); },
         {Arrays(GL_POINTS, 1024), Arrays(GL_POINTS, 1)}},
        {"600 lines", 600, [](gxtkGraphics &g, int) { g.DrawLine(0, 0, 5, 5); },
         {Arrays(GL_LINES, 1024), Arrays(GL_LINES, 176)}},
    };
    // Each case renders in a frame of its own and checks only that frame's draw calls.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BeginFrame();
        for (int i = 0; i < c.count; ++i) c.draw(*graphics, i);
        EndFrame();
        EXPECT_EQ(Draws(), c.draws);
    }
}

TEST_F(GlTest, QuadsIndexTwoTrianglesEach) {
    BeginFrame();
    for (int i = 0; i < 300; ++i) graphics->DrawRect(0, 0, 1, 1);
    EndFrame();
    std::vector<glspy::Call> draws = glspy::Draws();
    ASSERT_EQ(draws.size(), 2u);
    ASSERT_EQ(draws[0].indices.size(), 1536u);
    // Quad q uses vertices 4q to 4q+3 as triangles (0 1 2) and (0 2 3). For example, quad 2 gets 8
    // 9 10 8 10 11.
    for (unsigned quad = 0; quad < 256; ++quad) {
        const unsigned *k = draws[0].indices.data() + quad * 6;
        ASSERT_EQ(std::vector<unsigned>(k, k + 6),
                  (std::vector<unsigned>{4 * quad, 4 * quad + 1, 4 * quad + 2, 4 * quad, 4 * quad + 2, 4 * quad + 3}));
    }
    // The second batch holds the remaining 44 quads, 176 vertices.
    EXPECT_EQ(draws[1].vertices.size(), 176u);
}

// A change of primitive kind flushes what is pending, so point, rect, point become three draws,
// even with only one vertex between them.
TEST_F(GlTest, ChangeOfKindEndsABatch) {
    BeginFrame();
    graphics->DrawPoint(1, 1);
    graphics->DrawRect(2, 2, 3, 3);
    graphics->DrawPoint(4, 4);
    EndFrame();
    EXPECT_EQ(Draws(), (std::vector<Draw>{Arrays(GL_POINTS, 1), Elements(6), Arrays(GL_POINTS, 1)}));
}

// Colour, alpha and matrix changes go into each vertex, so both rectangles share one batch of
// eight vertices.
TEST_F(GlTest, ColourAndTransformTravelInTheVerticesWithoutBreakingTheBatch) {
    BeginFrame();
    graphics->SetColor(255, 0, 0);
    graphics->SetAlpha(1);
    graphics->DrawRect(0, 0, 2, 2);
    graphics->SetColor(0, 255, 0);
    graphics->SetAlpha(0.5f);
    graphics->SetMatrix(2, 0, 0, 3, 10, 20);
    graphics->DrawRect(1, 1, 2, 2);
    EndFrame();
    std::vector<glspy::Call> draws = glspy::Draws();
    ASSERT_EQ(draws.size(), 1u);
    const std::vector<glspy::Vertex> &v = draws[0].vertices;
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v[0].color, 0xFF0000FFu);
    // Green 255 at alpha 0.5 gives 127 (0x7F) in both the green and the alpha bytes.
    EXPECT_EQ(v[4].color, 0x7F007F00u);  // premultiplied green at half alpha
    // Corners in order, each through the transform.
    const float corners[][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {12, 23}, {16, 23}, {16, 29}, {12, 29}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(v[i].x, corners[i][0]) << i;
        EXPECT_EQ(v[i].y, corners[i][1]) << i;
    }
}

// The interleaved layout is two floats of position (8 bytes), two of texture coordinates (8
// bytes), then four colour bytes at offset 16: 20 bytes in all.
TEST_F(GlTest, VertexLayoutIsTwentyBytesPerVertex) {
    BeginFrame();
    GLint stride = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_STRIDE, &stride);
    EXPECT_EQ(stride, 20);
    GLvoid *xy = nullptr, *uv = nullptr, *rgba = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &xy);
    glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &uv);
    glGetPointerv(GL_COLOR_ARRAY_POINTER, &rgba);
    EXPECT_EQ(static_cast<char *>(uv) - static_cast<char *>(xy), 8);
    EXPECT_EQ(static_cast<char *>(rgba) - static_cast<char *>(xy), 16);
    // Points and lines go through pixel centres, after the transform.
    graphics->SetMatrix(1, 0, 0, 1, 10, 0);
    graphics->DrawPoint(1, 2);
    graphics->DrawLine(0, 0, 4, 0);
    EndFrame();
    std::vector<glspy::Call> draws = glspy::Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].vertices[0].x, 11.5f);
    EXPECT_EQ(draws[0].vertices[0].y, 2.5f);
    EXPECT_EQ(draws[1].vertices[0].x, 10.5f);
    EXPECT_EQ(draws[1].vertices[1].x, 14.5f);
    EXPECT_EQ(draws[1].vertices[1].y, 0.5f);
}

// Alternating textures flushes on every switch, giving four draws and four binds in draw order.
// The same texture, even across DrawSurface and DrawSurface2, stays in one batch: 200 quads make
// 1200 indices.
TEST_F(GlTest, AlternatingSurfacesAreOneBatchEach) {
    gxtkSurface *a = graphics->CreateSurface(4, 4);
    gxtkSurface *b = graphics->CreateSurface(4, 4);
    BeginFrame();
    for (int i = 0; i < 4; ++i) graphics->DrawSurface(i % 2 ? b : a, float(i * 5), 0);
    EndFrame();
    EXPECT_EQ(Draws(), std::vector<Draw>(4, Elements(6)));
    std::vector<long long> bound;
    for (const glspy::Call &call : glspy::Log())
        if (call.name == "glBindTexture") bound.push_back(call.args[0]);
    EXPECT_EQ(bound, (std::vector<long long>{a->TextureName(), b->TextureName(), a->TextureName(), b->TextureName()}));
    // The same surface again and again, through both quads and frames: one.
    BeginFrame();
    for (int i = 0; i < 100; ++i) {
        graphics->DrawSurface(a, float(i), 0);
        graphics->DrawSurface2(a, float(i), 5, 0, 0, 2, 2);
    }
    EndFrame();
    EXPECT_EQ(Draws(), (std::vector<Draw>{Elements(1200)}));
    // A textured quad and an untextured one do not share a batch.
    BeginFrame();
    graphics->DrawSurface(a, 0, 0);
    graphics->DrawRect(0, 0, 1, 1);
    EndFrame();
    EXPECT_EQ(Draws(), (std::vector<Draw>{Elements(6), Elements(6)}));
    delete a;
    delete b;
}

// The batch kind is chosen by vertex count: 1 gives points, 2 lines, 3 triangles, 4 the quad index
// table, and more than 4 a triangle fan. An empty array, an odd float count or too many vertices
// draw nothing.
TEST_F(GlTest, PolygonsAreBatchedByVertexCount) {
    auto poly = [](std::vector<float> xy) {
        Array<float> a(static_cast<int>(xy.size()));
        for (int i = 0; i < a.Length(); ++i) a[i] = xy[static_cast<std::size_t>(i)];
        return a;
    };
    BeginFrame();
    graphics->DrawPoly(poly({1, 1}));
    graphics->DrawPoly(poly({1, 1, 5, 5}));
    graphics->DrawPoly(poly({0, 0, 5, 0, 0, 5}));
    graphics->DrawPoly(poly({0, 0, 8, 0, 8, 8, 0, 8}));
    graphics->DrawPoly(poly({0, 0, 8, 0, 8, 8, 4, 12, 0, 8}));
    graphics->DrawPoly(poly({10, 0, 18, 0, 18, 8, 14, 12, 10, 8}));
    graphics->DrawPoly(poly({}));  // nothing
    graphics->DrawPoly(poly({3}));  // half a vertex: nothing
    // 2050 floats are 1025 vertices, one more than the vertex buffer holds.
    graphics->DrawPoly(Array<float>(2 * 1025));  // too many: nothing
    EndFrame();
    EXPECT_EQ(Draws(), (std::vector<Draw>{Arrays(GL_POINTS, 1), Arrays(GL_LINES, 2), Arrays(GL_TRIANGLES, 3),
                                          Elements(6), Arrays(GL_TRIANGLE_FAN, 5), Arrays(GL_TRIANGLE_FAN, 5)}));
    std::vector<glspy::Call> draws = glspy::Draws();
    // The square went through the quad index table: triangles 0 1 2 and 0 2 3.
    EXPECT_EQ(draws[3].indices, (std::vector<unsigned>{0, 1, 2, 0, 2, 3}));
    // The two pentagons share one batch: two fans from vertex 0 and 5.
    EXPECT_EQ(draws[4].args[1], 0);
    // The two pentagons share one batch of ten vertices but need a fan each. The second fan starts
    // at vertex 5, which holds its own first corner at x = 10.
    EXPECT_EQ(draws[5].args[1], 5);
    EXPECT_EQ(draws[5].vertices[0].x, 10);
}

// Each of these actions must flush the pending quads before its own driver call. The draw
// therefore comes earlier in the log, no batch is left afterwards, and the two rectangles make one
// draw of 12 indices.
TEST_F(GlTest, BlendScissorAndPixelReadsFlushFirst) {
    struct Case {
        std::string what, call;
        void (*act)(gxtkGraphics &);
    } cases[] = {
        {"SetBlend", "glBlendFunc", [](gxtkGraphics &g) { g.SetBlend(1); }},
        {"SetScissor", "glScissor", [](gxtkGraphics &g) { g.SetScissor(1, 2, 3, 4); }},
        {"ReadPixels", "glReadPixels", [](gxtkGraphics &g) { g.ReadPixels(Array<int>(1), 0, 0, 1, 1, 0, 1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BeginFrame();
        graphics->DrawRect(0, 0, 4, 4);
        graphics->DrawRect(0, 0, 4, 4);
        c.act(*graphics);
        const int draw = glspy::Find("glDrawElements");
        ASSERT_GE(draw, 0);
        EXPECT_GT(glspy::Find(c.call), draw);
        EXPECT_EQ(graphics->BatchCount(), 0);
        EndFrame();
        EXPECT_EQ(Draws(), (std::vector<Draw>{Elements(12)}));
    }
}

// Mode 1 is additive (ONE, ONE). Mode 0, and an unknown mode such as 7, give premultiplied alpha.
// A scissor covering the whole window turns the test off rather than setting a rectangle.
TEST_F(GlTest, BlendModesAndScissorReachTheDriver) {
    BeginFrame();
    graphics->SetBlend(1);
    graphics->SetBlend(0);
    graphics->SetBlend(7);  // unknown modes blend as alpha
    graphics->SetScissor(10, 20, 30, 40);
    graphics->SetScissor(0, 0, kWidth, kHeight);
    EndFrame();
    std::vector<std::vector<long long>> calls;
    for (const glspy::Call &call : glspy::Log()) {
        // Tags each logged call: 1 for blend, 2 for scissor, 3 for anything else (here the enable
        // and disable).
        std::vector<long long> row{call.name == "glBlendFunc" ? 1 : call.name == "glScissor" ? 2 : 3};
        row.insert(row.end(), call.args.begin(), call.args.end());
        calls.push_back(row);
    }
    EXPECT_EQ(calls, (std::vector<std::vector<long long>>{
                         {1, GL_ONE, GL_ONE},
                         {1, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
                         {1, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
                         {3, GL_SCISSOR_TEST},
                         {2, 10, kHeight - 20 - 40, 30, 40},  // counted from the bottom
                         {3, GL_SCISSOR_TEST},
                     }));
    // Entries 3 and 5 are the two tag-3 rows: the scissor test is enabled before glScissor and
    // disabled for the full-window scissor.
    EXPECT_EQ(glspy::Log()[3].name, "glEnable");
    EXPECT_EQ(glspy::Log()[5].name, "glDisable");
}

// Cls throws away the ten queued rectangles instead of drawing them, so only the clear reaches the
// driver and the screen reads back blue.
TEST_F(GlTest, ClsDropsWhatWasPending) {
    BeginFrame();
    for (int i = 0; i < 10; ++i) graphics->DrawRect(0, 0, 4, 4);
    graphics->Cls(0, 0, 255);
    EndFrame();
    EXPECT_EQ(glspy::DrawCount(), 0);
    EXPECT_GE(glspy::Find("glClear"), 0);
    gfxtest::Screen screen;
    EXPECT_EQ(screen.At(1, 1), (gfxtest::Rgb{0, 0, 255}));
}

// The segment count follows the oval's size after the transform: at least 12 (0 by 0 and 4 by 4),
// at most 1024 (3000 by 3000). Scale 2 on a 30 oval gives 60. A negative size counts as its
// magnitude, and a rotation leaves the count unchanged.
TEST_F(GlTest, OvalSegmentsAsTheDriverSeesThem) {
    struct Case {
        float w, h;
        float a, b, c, d;
        int segments;
    } cases[] = {
        {4, 4, 1, 0, 0, 1, 12},          {30, 30, 1, 0, 0, 1, 28},        {3000, 3000, 1, 0, 0, 1, 1024},
        {0, 0, 1, 0, 0, 1, 12},          {100, 60, 1, 0, 0, 1, 80},       {-30, -30, 1, 0, 0, 1, 28},
        {30, 30, 2, 0, 0, 2, 60},        {30, 30, 0.5f, 0, 0, 0.5f, 12},  {40, 0, 1, 0, 0, 3, 20},
        {30, 30, 0, -1, 1, 0, 28},  // turned a quarter: the same on screen
        {30, 30, 0.6f, 0.8f, -0.8f, 0.6f, 28},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " matrix " + std::to_string(c.a));
        BeginFrame();
        graphics->SetMatrix(c.a, c.b, c.c, c.d, 0, 0);
        graphics->DrawOval(10, 20, c.w, c.h);
        EndFrame();
        std::vector<glspy::Call> draws = glspy::Draws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].args[0], GL_TRIANGLE_FAN);
        EXPECT_EQ(draws[0].args[2], c.segments);
    }
    // Vertex i at angle 2 pi i / s, anticlockwise on screen: the first on the
    // right, a quarter of the way round at the top.
    BeginFrame();
    graphics->SetMatrix(1, 0, 0, 1, 0, 0);
    // Centre (30,30), radii 20 and 10. Vertex 0 is at (50,30); vertex 7 of 28 is a quarter turn
    // round, at (30,20), the top since y grows downward.
    graphics->DrawOval(10, 20, 40, 20);
    EndFrame();
    const std::vector<glspy::Vertex> v = glspy::Draws().at(0).vertices;
    ASSERT_EQ(v.size(), 28u);
    EXPECT_NEAR(v[0].x, 50, 1e-4);
    EXPECT_NEAR(v[0].y, 30, 1e-4);
    EXPECT_NEAR(v[7].x, 30, 1e-4);
    EXPECT_NEAR(v[7].y, 20, 1e-4);
    // Ovals of one size share a batch, one fan each; another size does not.
    BeginFrame();
    // The two 30 by 30 ovals share a batch as two 28-vertex fans, the second starting at vertex
    // 28. The 40 by 40 oval has a different segment count, which ends the batch.
    graphics->DrawOval(0, 0, 30, 30);
    graphics->DrawOval(40, 0, 30, 30);
    graphics->DrawOval(0, 40, 40, 40);
    EndFrame();
    EXPECT_EQ(Draws(), (std::vector<Draw>{Arrays(GL_TRIANGLE_FAN, 28), Arrays(GL_TRIANGLE_FAN, 28),
                                          Arrays(GL_TRIANGLE_FAN, 40)}));
    EXPECT_EQ(glspy::Draws()[1].args[1], 28);
}

TEST_F(GlTest, ModuleHandsTheTransformOverLazily) {
    // Counts how often the module hands a matrix to the device.
    class CountingGraphics : public gxtkGraphics {
    public:
        int matrices = 0;
        int SetMatrix(float a, float b, float c, float d, float tx, float ty) override {
            ++matrices;
            return gxtkGraphics::SetMatrix(a, b, c, d, tx, ty);
        }
    };
    CountingGraphics counting;
    bb_graphics_device = &counting;
    counting.BeginRender();
    bb_graphics_BeginRender();
    EXPECT_EQ(counting.matrices, 0);
    // Translate, rotate and scale only build up the matrix in the module. It reaches the device
    // once, at the first draw, and later draws reuse it until push and pop mark it dirty again.
    bb_graphics_Translate(5, 5);
    bb_graphics_Rotate(30);
    bb_graphics_Scale(2, 2);
    EXPECT_EQ(counting.matrices, 0);
    bb_graphics_DrawRect(0, 0, 1, 1);
    EXPECT_EQ(counting.matrices, 1);
    bb_graphics_DrawRect(0, 0, 1, 1);
    bb_graphics_DrawOval(0, 0, 1, 1);
    EXPECT_EQ(counting.matrices, 1);
    bb_graphics_PushMatrix();
    bb_graphics_PopMatrix();
    bb_graphics_DrawLine(0, 0, 1, 1);
    EXPECT_EQ(counting.matrices, 2);
    bb_graphics_EndRender();
    counting.EndRender();
    // Puts back the fixture's renderer, since the local device is destroyed when the test returns.
    bb_graphics_device = graphics.get();
}

// Blend, scissor, colour, alpha, transform and matrix stack are all changed in one frame. The next
// bb_graphics_BeginRender must reset them and resend blend and scissor to the driver.
TEST_F(GlTest, EveryFrameStartsFromTheSameState) {
    BeginFrame();
    bb_graphics_SetBlend(1);
    bb_graphics_SetScissor(5, 5, 10, 10);
    bb_graphics_SetColor(1, 2, 3);
    bb_graphics_SetAlpha(0.25f);
    bb_graphics_Translate(7, 7);
    bb_graphics_PushMatrix();
    EndFrame();
    graphics->BeginRender();
    // Clearing the log here leaves only the calls made by bb_graphics_BeginRender for the searches
    // below.
    glspy::Clear();
    bb_graphics_BeginRender();
    const c_GraphicsContext *g = bb_graphics_context;
    EXPECT_EQ(g->m_matrixTop, 0);
    EXPECT_EQ(g->m_transformed, 0);
    EXPECT_EQ(g->m_matrixDirty, 1);
    EXPECT_EQ(g->m_colorR, 255);
    EXPECT_EQ(g->m_alpha, 1);
    EXPECT_EQ(g->m_blend, 0);
    EXPECT_EQ(g->m_scissorW, kWidth);
    EXPECT_EQ(graphics->PackedColor(), 0xFFFFFFFFu);
    const int blend = glspy::Find("glBlendFunc");
    ASSERT_GE(blend, 0);
    EXPECT_EQ(glspy::Log()[static_cast<std::size_t>(blend)].args,
              (std::vector<long long>{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
    // The search starts at the glBlendFunc, so it finds a glDisable of the scissor test made after
    // the blend reset.
    const int disable = glspy::Find("glDisable", blend);
    ASSERT_GE(disable, 0);
    EXPECT_EQ(glspy::Log()[static_cast<std::size_t>(disable)].args, (std::vector<long long>{GL_SCISSOR_TEST}));
    EndFrame();
}

}  // namespace
