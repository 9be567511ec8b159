// The play's costs: one whole update with a full tower (1,064 tiles), all 21
// objects on it and the distance field; the play frame's draw list replayed
// through the real renderer (when a display is there), with its entries,
// texture switches and batches counted, on the fixed-function device (/0)
// and on the shader device (/1), rasterised in full and waited for; and headless updates per second of
// plimwick-sim with its bot.
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/app/app.h"
#include "engine/graphics/gl_graphics.h"
#include "engine/graphics/gles2_graphics.h"
#include "engine/graphics/graphics.h"
#include "framework/uzar.h"
#include "game/enemies.h"
#include "game/my_game.h"
#include "game/tower.h"
#include "tools/sim/bot.h"
#include "tools/sim/host.h"

namespace {

using tower::Plr;

std::unique_ptr<plimsim::Host> NewGame(int type) {
    auto host = std::make_unique<plimsim::Host>(plimsim::Host::DataBesideExecutable(), 4321);
    host->Start();
    host->FinishLoading();
    host->ChooseDifficulty(type);
    host->Update();
    for (int i = 0; i < 200 && !(Plr(plrBuild) == 0 && Plr(plrDrop) == 0); ++i) host->Update();
    return host;
}

// Every cell a tile, the hopper in the middle, 21 objects spread over the
// tower; nothing can catch the hopper, so the scene stays as it is.
void FullScene() {
    for (int y = 0; y < kTowerRows; ++y)
        for (int x = 0; x < kTowerColumns; ++x) tower::Cell(x, y, cellTile) = (x + y) % 3 ? 1.0f : 2.0f;
    Plr(plrCellX) = 19;
    Plr(plrCellY) = 14;
    Plr(plrSafe) = 1e9f;
    Plr(plrTime) = 7000;
    for (int k = 0; k < kObjects; ++k) {
        float *o = bb_uzar_obj.Data() + k * kObjRecord;
        if (o[objType] != 0) continue;
        for (int s = 0; s < kObjRecord; ++s) o[s] = 0;
        o[objType] = static_cast<float>(k < 18 ? k % 7 + 1 : 11 + k % 3);
        o[objCellX] = static_cast<float>((k * 7) % 38);
        o[objCellY] = static_cast<float>(k < 10 ? 2 + k : 16 + k % 10);
        o[objSpeed] = 0.5f + 0.01f * static_cast<float>(k);
    }
}

void BM_PlayUpdateFullTower(benchmark::State &state) {
    auto host = NewGame(3);
    for (auto _ : state) {
        state.PauseTiming();
        FullScene();
        state.ResumeTiming();
        host->Update();
    }
    state.counters["entries"] = static_cast<double>(bb_uzar_Bufferup);
}
BENCHMARK(BM_PlayUpdateFullTower)->Unit(benchmark::kMicrosecond);

// The play update alone, without the update frame around it.
void BM_PlayGameOnly(benchmark::State &state) {
    auto host = NewGame(3);
    for (auto _ : state) {
        state.PauseTiming();
        FullScene();
        bb_uzar_Sprtup = 0;
        state.ResumeTiming();
        bb_game_App->p_Game();
    }
}
BENCHMARK(BM_PlayGameOnly)->Unit(benchmark::kMicrosecond);

// Texture switches and batches of a draw list as the renderer forms them:
// a batch ends when the kind of primitive or the texture changes.
void CountBatches(int &switches, int &batches) {
    switches = 0;
    batches = 0;
    int lastSet = -1, lastKind = -1;
    for (int i = 0; i < bb_uzar_Bufferup; ++i) {
        const float *e = bb_uzar_UZAR_Buffer.Data() + i * kEntrySize;
        const int kind = static_cast<int>(e[entryKind]);
        const int set = kind == DrawKindImage ? static_cast<int>(e[entrySet]) : -1;
        if (kind == DrawKindImage && (set < 0 || !bb_uzar_UZAR_Img[set])) continue;
        if (set >= 0 && set != lastSet) ++switches;
        if (kind != lastKind || set != lastSet) ++batches;
        lastKind = kind;
        lastSet = set;
    }
}

void BM_PlayFrameReplay(benchmark::State &state) {
    if (!std::getenv("DISPLAY") || !glfwInit()) {
        state.SkipWithError("needs a display");
        return;
    }
    GLFWwindow *window = glfwCreateWindow(plimsim::Host::kWidth, plimsim::Host::kHeight, "bench", nullptr, nullptr);
    glfwMakeContextCurrent(window);
    ++glfwGraphicsSeq;
    {
        auto host = NewGame(3);
        FullScene();
        host->Update();
        gxtkGraphics fixed;
        gxtkShaderGraphics shader;
        gxtkRenderer &renderer = state.range(0) ? static_cast<gxtkRenderer &>(shader) : fixed;
        bbGraphicsDevice *headless = bb_graphics_device;
        bb_graphics_device = &renderer;
        for (auto _ : state) {
            renderer.BeginRender();
            bb_graphics_BeginRender();
            bb_app__app->p_OnRender();
            bb_graphics_EndRender();
            renderer.EndRender();
            glFinish();
        }
        bb_graphics_device = headless;
        int switches = 0, batches = 0;
        CountBatches(switches, batches);
        state.counters["entries"] = static_cast<double>(bb_uzar_Bufferup);
        state.counters["texture_switches"] = switches;
        state.counters["batches"] = batches;
    }
    glfwDestroyWindow(window);
    glfwTerminate();
}
BENCHMARK(BM_PlayFrameReplay)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SimUpdates(benchmark::State &state) {
    auto host = NewGame(1);
    plimsim::Bot bot;
    long long aheadBefore = 0;  // updates the bots of finished games played ahead
    int held = 0;
    for (auto _ : state) {
        const int key = bot.Choose();
        if (key != held) {
            if (held) host->KeyUp(held);
            if (key) host->KeyDown(key);
            held = key;
        }
        host->Update();
        // A finished game starts again, as the sim does.
        if (bb_uzar_UZAR_EndofGame > 0) {
            state.PauseTiming();
            host.reset();
            host = NewGame(1);
            aheadBefore += bot.Imagined();
            bot = plimsim::Bot();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    // The bot's look-ahead is counted in the time above; this says how many
    // updates it played ahead for each real one.
    state.counters["ahead_per_update"] =
        static_cast<double>(aheadBefore + bot.Imagined()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SimUpdates)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
