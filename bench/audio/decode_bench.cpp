// Whole-file decoding cost of the sound formats the game loads during its
// loading screen: a two-second sound effect as WAV and a tune as Ogg Vorbis,
// made by sox and oggenc when the benchmark starts.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/audio/audio.h"

namespace {

class PlainGame : public BBGame {};

// Made once, on the first call, and shared by every file that Make writes; if mkdtemp fails, the
// files go straight into /tmp.
const std::string &Folder() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/plim-bench-audio-XXXXXX";
        const char *made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return dir;
}

std::string Make(const std::string &name, const std::string &command) {
    const std::string path = Folder() + "/" + name;
    std::string line = command;
    // Every "%o" in the command becomes the output path, so a command may name its output more
    // than once.
    for (std::size_t at; (at = line.find("%o")) != std::string::npos;) line.replace(at, 2, path);
    // A failed command is only reported and the path is still returned, so the benchmark then
    // stops in Decode with "could not decode".
    if (std::system((line + " 2>/dev/null").c_str()) != 0) std::fprintf(stderr, "failed: %s\n", line.c_str());
    return path;
}

void Decode(benchmark::State &state, const std::string &path) {
    PlainGame game;
    int length = 0, channels = 0, format = 0, hertz = 0;
    for (auto _ : state) {
        unsigned char *data = gxtkLoadAudioData(game, path.c_str(), &length, &channels, &format, &hertz);
        if (!data) {
            state.SkipWithError("could not decode");
            break;
        }
        benchmark::DoNotOptimize(data);
        std::free(data);
    }
    // Counts frames times channels times format per iteration, using the sizes reported by the
    // last decode.
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(length) * channels * format);
    state.counters["frames"] = length;
}

void BM_DecodeWav(benchmark::State &state) {
    // Static, so sox runs once however often the benchmark function is called.
    static const std::string path =
        Make("effect.wav", "sox -r 44100 -b 16 -c 2 -n -r 44100 -b 16 -c 2 %o synth 2 pinknoise vol 0.3");
    Decode(state, path);
}
BENCHMARK(BM_DecodeWav)->Unit(benchmark::kMillisecond);

void BM_DecodeOgg(benchmark::State &state) {
    // The tune is first written as WAV, then encoded to Ogg from it; both files stay in the
    // folder.
    static const std::string path = [] {
        const std::string wav =
            Make("tune.wav", "sox -r 44100 -b 16 -c 2 -n -r 44100 -b 16 -c 2 %o synth 10 sine 220-880 vol 0.3");
        return Make("tune.ogg", "oggenc -Q -q 3 -o %o " + wav);
    }();
    Decode(state, path);
}
BENCHMARK(BM_DecodeOgg)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
