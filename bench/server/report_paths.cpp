// Writes request targets for the score server's load test: one line per
// report, each for a different player with its own scores, encoded the way
// the game sends them, so every report in a run is a real write. With
// PLAYERS the reports cycle through that many players, each always sending
// the same bests: the common case of a game reporting again with nothing new.
//   bench_server_reports COUNT FILE [PLAYERS]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "tests/server/encode.h"

int main(int argc, char **argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: bench_server_reports COUNT FILE [PLAYERS]\n");
        return 2;
    }
    const long count = std::atol(argv[1]);
    const long players = argc == 4 ? std::atol(argv[3]) : count;
    std::ofstream out(argv[2]);
    std::mt19937 random(513);
    std::uniform_int_distribution<int> events(50, 5000);
    for (long n = 0; n < count; ++n) {
        const long i = n % players;
        random.seed(static_cast<unsigned>(i));
        std::string digits = std::to_string(i);
        const std::string id = "2025" + std::string(13 - digits.size(), '0') + digits;
        std::string name = "Bench " + std::to_string(i % 100000);
        name.resize(13, ' ');
        std::array<scorestest::Best, 3> best{};
        for (auto &b : best) {
            b.events = events(random);
            b.score = b.events * (1 + static_cast<int>(random() % 20));
        }
        out << scorestest::Target(scorestest::Payload(id, name, best)) << "\n";
    }
    return out ? 0 : 1;
}
