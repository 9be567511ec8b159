#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/app/glfwgame.h"
#include "game/replay_format.h"
#include "game/replay_recorder.h"
#include "game/replay_shelf.h"

namespace {

// `plimwick --replay FILE` plays a recorded game instead of the menus; the
// normal start takes no arguments.
int WatchArguments(int argc, const char *argv[]) {
    if (argc != 3 || std::strcmp(argv[1], "--replay") != 0) {
        std::fprintf(stderr, "usage: plimwick [--replay FILE]\n");
        return 2;
    }
    std::vector<std::uint8_t> bytes;
    if (!replay::ReadFileBounded(argv[2], replay::kMaxFileBytes, bytes)) {
        std::fprintf(stderr, "%s: cannot be read\n", argv[2]);
        return 1;
    }
    replay::Replay recorded;
    const replay::ReadError error = replay::Decode(bytes, recorded);
    if (error != replay::ReadError::None) {
        std::fprintf(stderr, "%s: damaged: %s\n", argv[2], replay::Describe(error));
        return 1;
    }
    if (recorded.rules != replay::RulesDigest()) {
        std::fprintf(stderr, "%s: rules version unknown\n", argv[2]);
        return 1;
    }
    replay::Watch(recorded);
    return 0;
}

}  // namespace

int main(int argc, const char *argv[]) {
    if (argc > 1) {
        if (const int status = WatchArguments(argc, argv)) return status;
    } else {
        const std::string folder = replay::DefaultShelfFolder();
        replay::SetShelf([folder](const replay::Replay &game, const std::vector<std::uint8_t> &bytes) {
            replay::KeepOnShelf(folder, game, bytes);
        });
    }
    BBVantorGame::Main(1, argv);
    return 0;
}
