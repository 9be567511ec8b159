// plimwick-sim: plays Plimwick headless with a bot, one line per level.
//   plimwick-sim [--difficulty 1..3] [--seed N] [--levels N] [--data DIR] [--rss] [--plain]
//   plimwick-sim --replay FILE
// --record FILE (with a run) writes the replay of the last game that ended.
// The same arguments always print the same lines. --plain has the bot play
// without looking ahead: weaker, many times faster, for long soak runs.
// --replay plays a recorded game through the verifier and prints its verdict
// and the state the game reached; the status is 0 only when it reproduces.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "game/replay_recorder.h"
#include "game/replay_shelf.h"
#include "tools/sim/run.h"
#include "tools/sim/verify.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: plimwick-sim [--difficulty 1..3] [--seed N] [--levels N] [--data DIR] [--rss] [--plain]\n"
                 "                    [--record FILE]\n"
                 "       plimwick-sim --replay FILE\n");
    return 2;
}

bool Number(const char *text, int low, int high, int &value) {
    char *end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || n < low || n > high) return false;
    value = static_cast<int>(n);
    return true;
}

int Replay(const char *path) {
    std::vector<std::uint8_t> bytes;
    if (!replay::ReadFileBounded(path, replay::kMaxFileBytes, bytes)) {
        std::fprintf(stderr, "%s: cannot be read\n", path);
        return 2;
    }
    const plimsim::Verdict verdict = plimsim::Verify(bytes);
    plimsim::PrintVerdict(verdict, std::cout);
    return verdict.kind == plimsim::VerdictKind::Reproduces ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::string(argv[1]) == "--replay") return Replay(argv[2]);
    plimsim::RunOptions options;
    std::string record;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--difficulty" && hasValue) {
            if (!Number(argv[++i], 1, 3, options.difficulty)) return Usage();
        } else if (arg == "--seed" && hasValue) {
            if (!Number(argv[++i], -2147483647, 2147483647, options.seed)) return Usage();
        } else if (arg == "--levels" && hasValue) {
            if (!Number(argv[++i], 1, 1000000, options.levels)) return Usage();
        } else if (arg == "--data" && hasValue) {
            options.dataDir = argv[++i];
        } else if (arg == "--rss") {
            options.residentSize = true;
        } else if (arg == "--record" && hasValue) {
            record = argv[++i];
        } else if (arg == "--plain") {
            options.lookAhead = false;
        } else {
            return Usage();
        }
    }
    plimsim::Run(options, std::cout);
    if (!record.empty() && !replay::WriteFileAtomically(record, replay::LastRecorded())) {
        std::fprintf(stderr, "%s: cannot be written\n", record.c_str());
        return 1;
    }
    return 0;
}
