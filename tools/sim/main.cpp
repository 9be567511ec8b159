// plimwick-sim: plays Plimwick headless with a bot, one line per level.
//   plimwick-sim [--difficulty 1..3] [--seed N] [--levels N] [--data DIR] [--rss] [--plain]
// The same arguments always print the same lines. --plain has the bot play
// without looking ahead: weaker, many times faster, for long soak runs.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/sim/run.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: plimwick-sim [--difficulty 1..3] [--seed N] [--levels N] [--data DIR] [--rss] [--plain]\n");
    return 2;
}

bool Number(const char *text, int low, int high, int &value) {
    char *end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || n < low || n > high) return false;
    value = static_cast<int>(n);
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    plimsim::RunOptions options;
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
        } else if (arg == "--plain") {
            options.lookAhead = false;
        } else {
            return Usage();
        }
    }
    plimsim::Run(options, std::cout);
    return 0;
}
