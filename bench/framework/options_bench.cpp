// One update of each overlay screen (options, name entry, credits) with a
// font loaded, as the game runs them: the cost of recording their draw
// lists and handling their input, without any rendering.
#include <benchmark/benchmark.h>

#include "engine/app/app.h"
#include "engine/input/input.h"
#include "framework/uzar.h"

namespace {

class Session {
public:
    Session() {
        bb_app_Init();
        bb_uzar_InitState();
        bb_uzar_ResetDraw();
        input_ = (new c_InputDevice)->m_new();
        bb_input_SetInputDevice(input_);
        bb_uzar_UZAR_Font = 99;
        for (int set = 1; set < 100; ++set) bb_uzar_UZAR_ImgD[set] = 128;
        bb_uzar_SetDefaults();
        bb_uzar_DefaultCredits();
        bb_uzar_AddCredit("", "", "", "", "");
    }
    ~Session() {
        bb_input_SetInputDevice(nullptr);
        for (c_JoyState *joy : input_->m__joyStates) delete joy;
        delete input_;
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    template <class F>
    void Update(F screen) {
        bb_uzar_Sprtup = 0;
        bb_uzar_ResetDraw();
        bb_uzar_UpdateWorld();
        screen();
        input_->p_EndUpdate();
    }

private:
    BBGame game_;  // the clock and the window size the framework asks for
    c_InputDevice *input_;
};

template <class F>
void RunScreen(benchmark::State &state, int overlay, F screen) {
    Session session;
    int entries = 0;
    for (auto _ : state) {
        bb_uzar_UZAR_OptCred = overlay;
        session.Update(screen);
        entries = bb_uzar_Sprtup;
        benchmark::DoNotOptimize(bb_uzar_Sprtup);
    }
    state.counters["entries"] = entries;
}

void BM_OptionsUpdate(benchmark::State &state) {
    RunScreen(state, kOverlayOptions, [] { bb_uzar_Options(); });
}
BENCHMARK(BM_OptionsUpdate);

void BM_NameEntryUpdate(benchmark::State &state) {
    RunScreen(state, kOverlayNameEntry, [] { bb_uzar_EnterName(); });
}
BENCHMARK(BM_NameEntryUpdate);

void BM_CreditsUpdate(benchmark::State &state) {
    RunScreen(state, kOverlayCredits, [] { bb_uzar_Credits(); });
}
BENCHMARK(BM_CreditsUpdate);

}  // namespace

BENCHMARK_MAIN();
