// Writes the seed corpus of the replay reader's fuzz target into a folder:
// well-formed replays with every kind of token, and a few broken ones.
//   replay_fuzz_seeds FOLDER
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/replay_format.h"

namespace {

// Builds a replay of `updates` inputs whose fields all vary with `variety`; for example, variety 2
// gives difficulty 3, seed 1993 and a screen change at updates / 3.
replay::Replay Sample(int updates, int variety) {
    replay::Replay r;
    r.rules = replay::RulesDigest();
    r.difficulty = 1 + variety % 3;
    r.seed = 1000 * variety - 7;
    r.playerId = "20261214000000" + std::to_string(100 + variety);
    r.name = "Seed " + std::to_string(variety) + "       ";
    r.score = 50 * variety;
    r.events = 40 * variety;
    r.endReason = variety % 2 ? 4 : 0;
    r.levels = 1 + variety;
    for (int i = 0; i < updates; ++i) {
        // Updates 388 to 484 of each 485 carry no input, because (i / 97) % 5 is 4 there.
        const bool ran = (i / 97) % 5 != 4;
        r.inputs.push_back(replay::Input{ran, static_cast<std::uint8_t>(ran ? (i / (1 + variety)) % 16 : 0), false});
    }
    // Odd varieties with more than ten updates get one input, at the middle, with only its last
    // flag set.
    if (variety % 2 && updates > 10) r.inputs[updates / 2] = replay::Input{false, 0, true};
    if (variety > 1) r.screens.push_back({static_cast<std::uint32_t>(updates / 3), {800, 450}});
    return r;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    const std::string folder = argv[1];
    mkdir(folder.c_str(), 0755);
    std::vector<std::vector<std::uint8_t>> seeds;
    // Varieties 0 to 3 give 20, 720, 1420 and 2120 updates, so the three longer ones reach the
    // 485-update cycle.
    for (int v = 0; v < 4; ++v) seeds.push_back(replay::Encode(Sample(20 + 700 * v, v)));
    // Half of seed 2's bytes, so the reader also gets a file that ends early.
    std::vector<std::uint8_t> cut = seeds[2];
    cut.resize(cut.size() / 2);
    seeds.push_back(cut);
    seeds.push_back({'P', 'L', 'W', 'K', 'R', 'P', 'L', 'Y'});
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = folder + "/seed" + std::to_string(i);
        std::FILE *f = std::fopen(path.c_str(), "wb");
        if (!f) return 1;
        std::fwrite(seeds[i].data(), 1, seeds[i].size(), f);
        std::fclose(f);
    }
    return 0;
}
