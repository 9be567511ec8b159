// plimwick-verify: the score server's verifier. Reads one replay from its
// standard input (at most the largest replay file and one byte), plays it
// through the game's rules headless and prints one line of "key=value"
// fields, the verdict first. It opens no file and no socket; the server runs
// it in a child process with limits on its CPU time and memory.
//   plimwick-verify [--max-updates N] < FILE
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "tools/sim/verify.h"

int main(int argc, char **argv) {
    std::uint32_t maxUpdates = replay::kMaxUpdates;
    if (argc == 3 && std::string(argv[1]) == "--max-updates") {
        char *end = nullptr;
        const unsigned long n = std::strtoul(argv[2], &end, 10);
        if (end == argv[2] || *end != '\0' || n < 1 || n > replay::kMaxUpdates) return 2;
        maxUpdates = static_cast<std::uint32_t>(n);
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: plimwick-verify [--max-updates N] < FILE\n");
        return 2;
    }
    std::vector<std::uint8_t> bytes(replay::kMaxFileBytes + 1);
    std::size_t size = 0;
    while (size < bytes.size()) {
        const std::size_t n = std::fread(bytes.data() + size, 1, bytes.size() - size, stdin);
        if (n == 0) break;
        size += n;
    }
    bytes.resize(size);
    plimsim::PrintVerdictLine(plimsim::Verify(bytes, maxUpdates), std::cout);
    return 0;
}
