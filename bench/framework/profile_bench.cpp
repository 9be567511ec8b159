// Saving and loading a full profile (every one of the 10 000 scores filled)
// through the real state store in a scratch folder, and the record's build
// and parse on their own. Counters: bytes written per save.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/app/app.h"
#include "engine/app/bbgame.h"
#include "framework/profile.h"
#include "framework/state.h"

namespace {

std::string g_folder;

// The scratch folder goes again when the program ends.
void RemoveFolder() {
    if (g_folder.empty()) return;
    std::string command = "rm -rf '" + g_folder + "'";
    if (std::system(command.c_str()) != 0) return;
}

BBGame &Game() {
    static BBGame *game = [] {
        // The state file goes into a scratch folder of its own.
        char pattern[] = "/tmp/plim_profile_bench_XXXXXX";
        if (!mkdtemp(pattern) || chdir(pattern) != 0) std::abort();
        g_folder = pattern;
        std::atexit(RemoveFolder);
        setenv("HOME", pattern, 1);
        setenv("XDG_DATA_HOME", pattern, 1);
        setenv("XDG_STATE_HOME", pattern, 1);
        auto *g = new BBGame;
        bb_app_Init();
        bb_uzar_InitState();
        return g;
    }();
    return *game;
}

// A full profile: large numbers everywhere, so the record is as long as a
// player's gets.
void FullProfile() {
    Game();
    bb_uzar_UZAR_GameNum = 513;
    for (int slot = 0; slot <= 200; ++slot) bb_uzar_UZAR_Set[slot] = slot % 11;
    for (int i = 0; i < 16; ++i) bb_uzar_UZAR_Username[i] = 33 + i;
    bb_uzar_UZAR_UserIDA = 20261213;
    bb_uzar_UZAR_UserIDB = 183012345;
    for (int i = 0; i < 10000; ++i) bb_uzar_UZAR_Score[i] = 1000000 + (i * 7919) % 9000000;
}

void BM_Save(benchmark::State &state) {
    FullProfile();
    for (auto _ : state) bb_uzar_Save();
    struct stat st {};
    stat(".vantorstate", &st);
    state.counters["bytes_written"] = static_cast<double>(uzar::ProfileRecord().ToUtf8().size());
    state.counters["file_bytes"] = static_cast<double>(st.st_size);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State &state) {
    FullProfile();
    bb_uzar_Save();
    for (auto _ : state) {
        bb_uzar_Load();
        benchmark::DoNotOptimize(bb_uzar_UZAR_Score[9999]);
    }
    if (bb_uzar_UZAR_Score[5000] != 1000000 + (5000 * 7919) % 9000000) state.SkipWithError("the profile did not load");
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

// The CPU side alone: building the record text, and reading it back.
void BM_BuildRecord(benchmark::State &state) {
    FullProfile();
    std::size_t bytes = 0;
    for (auto _ : state) {
        String record = uzar::ProfileRecord();
        bytes = static_cast<std::size_t>(record.Length());
        benchmark::DoNotOptimize(record);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_BuildRecord)->Unit(benchmark::kMillisecond);

void BM_ParseRecord(benchmark::State &state) {
    FullProfile();
    const String record = uzar::ProfileRecord();
    for (auto _ : state) {
        uzar::LoadProfileRecord(record);
        benchmark::DoNotOptimize(bb_uzar_UZAR_Score[9999]);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * record.Length()));
}
BENCHMARK(BM_ParseRecord)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
