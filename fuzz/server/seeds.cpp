// Writes the seed corpus of the report fuzz target: reports as the game
// sends them (raw queries, first byte even) and plain payloads to be
// scrambled (first byte odd).
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/server/encode.h"

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    using scorestest::Payload;
    const std::string id = "20240305090702041";
    const std::vector<std::string> payloads = {
        Payload(id, "Hopper Jo    ", {{{1200, 300}, {0, 0}, {45, 12}}}),
        Payload(id, "{{{{{{{{{{{{{", {{{0, 0}, {0, 0}, {0, 0}}}),
        Payload(id, "<b>&'\"%+?#/ ", {{{9'999'999, 99'999}, {1, 1}, {2, 2}}}),
    };
    int n = 0;
    auto write = [&](const std::string &bytes) {
        std::ofstream(folder / ("seed" + std::to_string(n++)), std::ios::binary) << bytes;
    };
    for (const std::string &p : payloads) {
        write("\x02" + scorestest::Query(p).substr(0));  // even first byte: taken as it is
        write("\x01" + p);
    }
    write("Game=0513&Score=%41%2A*!J!*");
    return 0;
}
