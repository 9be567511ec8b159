// The framework's per-update and per-render costs: recording a full draw
// list, replaying it through the real renderer (when a display is there;
// run with GALLIUM_NOOP=1 to time the CPU side without the rasteriser), one
// update's input work, and laying out a line of text.
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/app/app.h"
#include "engine/app/glfwgame.h"
#include "engine/audio/audio.h"
#include "engine/graphics/gl_graphics.h"
#include "engine/graphics/graphics.h"
#include "engine/input/input.h"
#include "framework/uzar.h"
#include "bench/support/ratio_reporter.h"

namespace {

constexpr int kEntries = 5000;

void Fresh() {
    bb_app_Init();
    bb_uzar_InitState();
    bb_uzar_ResetDraw();
    for (int set = 1; set < 100; ++set) bb_uzar_UZAR_ImgD[set] = 16;
}

// A typical list: image frames from a few sets with the style changing now
// and then, some rectangles among them.
void RecordList() {
    bb_uzar_Sprtup = 0;
    bb_uzar_ResetDraw();
    for (int i = 0; i < kEntries; ++i) {
        if (i % 50 == 0) bb_uzar_SetCol(static_cast<float>(i % 255), 128, 64, 0.8f);
        const float x = static_cast<float>(i % 800), y = static_cast<float>((i / 800) * 60);
        if (i % 10 == 0)
            bb_uzar_Rect(x, y, 8, 8, 1, 1);
        else
            bb_uzar_DrawImg(1 + (i / 500) % 3, x, y, i);
    }
}

void BM_Record5000(benchmark::State &state) {
    Fresh();
    for (auto _ : state) {
        RecordList();
        benchmark::DoNotOptimize(bb_uzar_Sprtup);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_Record5000);

void BM_HandOver5000(benchmark::State &state) {
    Fresh();
    for (auto _ : state) {
        state.PauseTiming();
        RecordList();
        state.ResumeTiming();
        bb_uzar_Buffer();
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_HandOver5000);

// A real window and renderer on the display, with three image sets cut from
// surfaces made in memory.
struct Screen {
    std::unique_ptr<gxtkGraphics> graphics;
    bool ok = false;
    Screen() {
        if (!std::getenv("DISPLAY") || !glfwInit()) return;
        auto *game = new BBGlfwGame();
        game->SetDeviceWindow(1280, 720, 6);
        bb_app_Init();
        bb_app_ValidateDeviceWindow(false);
        graphics = std::make_unique<gxtkGraphics>();
        bb_graphics_device = graphics.get();
        ok = true;
    }
};

// The one screen, with a fresh framework state and image sets 1 to 3 cut
// from surfaces made in memory; null (the benchmark skipped) without a
// display.
Screen *ScreenWithImageSets(benchmark::State &state) {
    static Screen screen;
    if (!screen.ok) {
        state.SkipWithError("needs an X display");
        return nullptr;
    }
    Fresh();
    bb_app_ValidateDeviceWindow(false);
    for (int set = 1; set <= 3; ++set) {
        gxtkSurface *surface = screen.graphics->CreateSurface(128, 128);
        bb_uzar_UZAR_Img[set] =
            (new c_Image)->m_new()->p_Init2(surface, 0, 0, 32, 32, 16, c_Image::CentreHandle, nullptr, 0, 0, 128, 128);
    }
    return &screen;
}

void BM_Replay5000(benchmark::State &state) {
    Screen *screenOrNull = ScreenWithImageSets(state);
    if (!screenOrNull) return;
    Screen &screen = *screenOrNull;
    RecordList();
    bb_uzar_Buffer();
    for (auto _ : state) {
        screen.graphics->BeginRender();
        bb_graphics_BeginRender();
        bb_uzar_RenderWorld();
        bb_graphics_EndRender();
        screen.graphics->EndRender();
    }
    state.SetItemsProcessed(state.iterations() * kMaxReplayed);
}
BENCHMARK(BM_Replay5000)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// The replay's yardstick: the same picture drawn straight through the
// graphics module, as a program without a draw list would draw it (the
// background, the view scale, the colour set where it changes, every image
// and rectangle of the list), on the same window and image sets.
void BM_DirectDraw5000(benchmark::State &state) {
    Screen *screenOrNull = ScreenWithImageSets(state);
    if (!screenOrNull) return;
    Screen &screen = *screenOrNull;
    const float scale = 1280.0f / 800.0f;
    for (auto _ : state) {
        screen.graphics->BeginRender();
        bb_graphics_BeginRender();
        bb_graphics_SetColor(0, 0, 0);
        bb_graphics_SetAlpha(1);
        bb_graphics_DrawRect(-128, -128, 1280 + 256, 720 + 256);
        bb_graphics_SetMatrix(scale, 0, 0, scale, 0, 0);
        bb_graphics_SetColor(255, 255, 255);
        for (int i = 0; i < kMaxReplayed; ++i) {
            if (i % 50 == 0) {
                bb_graphics_SetColor(static_cast<float>(i % 255), 128, 64);
                bb_graphics_SetAlpha(0.8f);
            }
            const float x = static_cast<float>(i % 800), y = static_cast<float>((i / 800) * 60);
            if (i % 10 == 0)
                bb_graphics_DrawRect(x - 4, y - 4, 8, 8);
            else
                bb_graphics_DrawImage2(bb_uzar_UZAR_Img[1 + (i / 500) % 3], x, y, 0, 1, 1, i % 16);
        }
        bb_graphics_EndRender();
        screen.graphics->EndRender();
    }
    state.SetItemsProcessed(state.iterations() * kMaxReplayed);
}
BENCHMARK(BM_DirectDraw5000)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void BM_UpdateWorld(benchmark::State &state) {
    Fresh();
    c_InputDevice *input = (new c_InputDevice)->m_new();
    bb_input_SetInputDevice(input);
    bb_uzar_UZAR_Scale = 2;
    input->p_KeyEvent(c_BBGameEvent::KeyDown, 39);
    input->p_MouseEvent(c_BBGameEvent::MouseDown, 0, 300, 200);
    for (auto _ : state) {
        bb_uzar_UpdateWorld();
        input->p_EndUpdate();
    }
    bb_input_SetInputDevice(nullptr);
}
BENCHMARK(BM_UpdateWorld);

void BM_TextLine(benchmark::State &state) {
    Fresh();
    bb_uzar_UZAR_Font = 99;
    bb_uzar_UZAR_ImgD[99] = 128;
    const String line = "Update 60 - Render 60 (4999 sprites) and more";
    for (auto _ : state) {
        bb_uzar_Sprtup = 0;
        benchmark::DoNotOptimize(bb_uzar_Text(400, 300, line, 1, 1));
    }
    state.SetItemsProcessed(state.iterations() * line.Length());
}
BENCHMARK(BM_TextLine);

}  // namespace

int main(int argc, char **argv) {
    // Mesa's no-op driver unless told otherwise: the CPU side is what counts.
    setenv("GALLIUM_NOOP", "1", 0);
    std::vector<char *> args = benchratio::WithRepetitions(argc, argv, "3");
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchratio::RatioReporter reporter("BM_Replay5000", "BM_DirectDraw5000", "", 1);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("4999 entries replayed against drawn directly", "us of CPU per frame", "replay", "direct");
    benchmark::Shutdown();
    return 0;
}
