// CPU cost of drawing through the graphics module into the batching renderer:
// per sprite for one image set drawn with DrawImage and with DrawImage2
// (rotated and scaled), and per rectangle and oval. Each benchmark iteration
// is one whole frame; the draw calls the driver received per frame come from
// the counting layer between the renderer and the OpenGL library.
//
// Runs in a window of the current display opened by the engine's own game
// object. Mesa's no-op driver is selected unless GALLIUM_NOOP is already set,
// so what is timed is the renderer and the driver's front end, not software
// rasterisation. The driver may work on a thread of its own, so CPU time is
// the whole process's.
//
// Each benchmark also runs on the shader device (BM_Shader_...), the same
// calls drawn by GLSL programs from buffer objects instead of fixed-function
// client arrays. Run with GALLIUM_NOOP=0 to time the whole frame, software
// rasterisation included.
//
// When SDL2 is there, the same sprites also go through SDL2's batched OpenGL
// renderer in a window of its own, repetitions of the two interleaved in one
// run, and the ratio of the costs per sprite is printed at the end: machines
// differ, and other work on a shared one comes and goes, but the ratio of two
// runs taken side by side holds.
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/app/glfwgame.h"
#include "engine/graphics/gl_graphics.h"
#include "engine/graphics/gles2_graphics.h"
#include "engine/graphics/graphics.h"
#include "bench/support/ratio_reporter.h"
#include "gl_spy.h"
#ifdef PLIM_BENCH_SDL2
#include "sdl_peer.h"
#endif

// The engine's entry point expects the program's initialisation hooks.
int bbInit() { return 0; }
int bbMain() { return 0; }

namespace {

constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;
constexpr int kFramesInSet = 16;

constexpr int kSheetSize = 128;

BBGlfwGame *game = nullptr;
gxtkGraphics *fixedDevice = nullptr;
gxtkShaderGraphics *shaderDevice = nullptr;
// The device the benchmarks draw through.
gxtkRenderer *renderer = nullptr;
c_Image *imageSet = nullptr;
#ifdef PLIM_BENCH_SDL2
bool peerOpen = false;
#endif

// A 128 x 128 RGBA sheet (malloc'd) for 16 frames of 32 x 32.
unsigned char *MakeSheet() {
    const int size = kSheetSize;
    auto *pixels = static_cast<unsigned char *>(std::malloc(size * size * 4));
    for (int i = 0; i < size * size; ++i) {
        pixels[i * 4 + 0] = static_cast<unsigned char>(i);
        pixels[i * 4 + 1] = static_cast<unsigned char>(i >> 7);
        pixels[i * 4 + 2] = 200;
        pixels[i * 4 + 3] = (i % 7) ? 255 : 128;
    }
    return pixels;
}

// The sheet as an image set, handles centred; the image takes the pixels.
c_Image *MakeImageSet(unsigned char *pixels) {
    const int size = kSheetSize;
    auto *surface = new gxtkSurface;
    surface->SetData(pixels, size, size, 4);
    surface->Bind();
    return (new c_Image)
        ->m_new()
        ->p_Init2(surface, 0, 0, 32, 32, kFramesInSet, c_Image::CentreHandle, nullptr, 0, 0, size, size);
}

struct Placement {
    float x, y, angle, scale;
};

// Fixed pseudo-random placements, so the timed loop does no arithmetic of
// its own beyond the calls.
std::vector<Placement> Placements(int count) {
    std::vector<Placement> out;
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    for (int i = 0; i < count; ++i)
        out.push_back({next() * kWindowWidth, next() * kWindowHeight, next() * 360.0f, 0.5f + next() * 1.5f});
    return out;
}

template <class DrawAll>
void RunFrames(benchmark::State &state, int perFrame, DrawAll drawAll) {
    glfwMakeContextCurrent(game->GetGLFWwindow());
    glspy::recordDetails = false;
    glspy::Clear();
    for (auto _ : state) {
        renderer->BeginRender();
        bb_graphics_BeginRender();
        drawAll();
        bb_graphics_EndRender();
        renderer->EndRender();
        glFlush();
    }
    const auto frames = static_cast<double>(state.iterations());
    state.counters["draws_per_frame"] = glspy::DrawCount() / frames;
    state.counters["per_item"] = benchmark::Counter(perFrame, benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * perFrame);
}

void BM_DrawImage2_RotatedScaled(benchmark::State &state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<Placement> at = Placements(count);
    RunFrames(state, count, [&] {
        for (int i = 0; i < count; ++i) {
            const Placement &p = at[static_cast<std::size_t>(i)];
            bb_graphics_DrawImage2(imageSet, p.x, p.y, p.angle, p.scale, p.scale, i % kFramesInSet);
        }
    });
}
BENCHMARK(BM_DrawImage2_RotatedScaled)->Arg(5000)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void BM_DrawImage(benchmark::State &state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<Placement> at = Placements(count);
    RunFrames(state, count, [&] {
        for (int i = 0; i < count; ++i) {
            const Placement &p = at[static_cast<std::size_t>(i)];
            bb_graphics_DrawImage(imageSet, p.x, p.y, i % kFramesInSet);
        }
    });
}
BENCHMARK(BM_DrawImage)->Arg(5000)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void BM_DrawRect(benchmark::State &state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<Placement> at = Placements(count);
    RunFrames(state, count, [&] {
        for (int i = 0; i < count; ++i) {
            const Placement &p = at[static_cast<std::size_t>(i)];
            bb_graphics_SetColor(p.angle * 0.5f, 100, 200);
            bb_graphics_DrawRect(p.x, p.y, 16 * p.scale, 8 * p.scale);
        }
    });
}
BENCHMARK(BM_DrawRect)->Arg(5000)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// Ovals of 32 x 32 (28 segments): one triangle fan, and so one draw call,
// each; the argument is the number per frame.
void BM_DrawOval(benchmark::State &state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<Placement> at = Placements(count);
    RunFrames(state, count, [&] {
        for (int i = 0; i < count; ++i) {
            const Placement &p = at[static_cast<std::size_t>(i)];
            bb_graphics_DrawOval(p.x, p.y, 32, 32);
        }
    });
}
BENCHMARK(BM_DrawOval)->Arg(1000)->Arg(5000)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// A benchmark's body with the shader device in place of the fixed-function
// one.
void OnShader(benchmark::State &state, void (*body)(benchmark::State &)) {
    renderer = shaderDevice;
    bb_graphics_SetGraphicsDevice(renderer);
    body(state);
    renderer = fixedDevice;
    bb_graphics_SetGraphicsDevice(renderer);
}

void BM_Shader_DrawImage2_RotatedScaled(benchmark::State &state) { OnShader(state, BM_DrawImage2_RotatedScaled); }
BENCHMARK(BM_Shader_DrawImage2_RotatedScaled)->Arg(5000)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
void BM_Shader_DrawImage(benchmark::State &state) { OnShader(state, BM_DrawImage); }
BENCHMARK(BM_Shader_DrawImage)->Arg(5000)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
void BM_Shader_DrawRect(benchmark::State &state) { OnShader(state, BM_DrawRect); }
BENCHMARK(BM_Shader_DrawRect)->Arg(5000)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
void BM_Shader_DrawOval(benchmark::State &state) { OnShader(state, BM_DrawOval); }
BENCHMARK(BM_Shader_DrawOval)->Arg(1000)->Arg(5000)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

#ifdef PLIM_BENCH_SDL2
// The peer: the sprites of BM_DrawImage2_RotatedScaled, same frames, same
// placements, through SDL_RenderCopyExF.
void BM_SDL2_RenderCopyEx_RotatedScaled(benchmark::State &state) {
    if (!peerOpen) {
        state.SkipWithError("SDL2 could not open its renderer");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    std::vector<sdlpeer::Sprite> sprites;
    int i = 0;
    for (const Placement &p : Placements(count)) sprites.push_back({p.x, p.y, p.angle, p.scale, i++ % kFramesInSet});
    sdlpeer::Enter();
    for (auto _ : state) sdlpeer::DrawFrame(sprites);
    sdlpeer::Leave();
    state.counters["per_item"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SDL2_RenderCopyEx_RotatedScaled)->Arg(5000)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

int main(int argc, char **argv) {
    setenv("GALLIUM_NOOP", "1", 0);
    if (!glfwInit()) {
        std::fprintf(stderr, "bench_graphics needs a display (glfwInit failed)\n");
        return 1;
    }
    game = new BBGlfwGame;
    game->SetDeviceWindow(kWindowWidth, kWindowHeight, 6);
    game->SetSwapInterval(0);

    fixedDevice = new gxtkGraphics;
    shaderDevice = new gxtkShaderGraphics;
    renderer = fixedDevice;
    bb_graphics_SetGraphicsDevice(renderer);
    unsigned char *sheet = MakeSheet();
#ifdef PLIM_BENCH_SDL2
    peerOpen = sdlpeer::Open(kWindowWidth, kWindowHeight, sheet);
    glfwMakeContextCurrent(game->GetGLFWwindow());
#endif
    imageSet = MakeImageSet(sheet);

    // Unless told otherwise: a few repetitions, the two sides interleaved.
    std::vector<char *> args = benchratio::WithRepetitions(argc, argv, "5");
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchratio::RatioReporter reporter("BM_DrawImage2_RotatedScaled", "BM_SDL2_RenderCopyEx_RotatedScaled",
                                       "per_item", 1e9);
    benchmark::RunSpecifiedBenchmarks(&reporter);
#ifdef PLIM_BENCH_SDL2
    reporter.PrintRatio("DrawImage2 rotated and scaled", "ns per sprite", "engine", "SDL2");
#else
    std::printf("\nNo SDL2 peer: this build found no SDL2 (Debian's libsdl2-dev).\n");
#endif
    benchmark::Shutdown();

#ifdef PLIM_BENCH_SDL2
    if (peerOpen) sdlpeer::Close();
#endif
    delete imageSet;
    delete shaderDevice;
    delete fixedDevice;
    return 0;
}
