#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/app/glfwgame.h"
#include "game/replay_format.h"
#include "game/replay_recorder.h"
#include "game/replay_shelf.h"
#include "game/replay_watch.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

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
    const std::string why = replay::CheckForWatching(bytes, recorded);
    if (!why.empty()) {
        std::fprintf(stderr, "%s: %s\n", argv[2], why.c_str());
        return 1;
    }
    replay::Watch(recorded);
    return 0;
}

#ifdef __EMSCRIPTEN__
// The page's /play/?replay=ID: the id of a replay on the page's own server
// (digits only; anything else is no id and gives the game).
std::string PageReplayId() {
    char *query = emscripten_run_script_string(
        "(function(){var m=/[?&]replay=([^&#]*)/.exec(location.search);return m?m[1]:'';})()");
    std::string id = query ? query : "";
    if (id.empty() || id.size() > 18 || id.find_first_not_of("0123456789") != std::string::npos) return "";
    return id;
}
#endif

}  // namespace

int main(int argc, const char *argv[]) {
    if (argc > 1) {
        if (const int status = WatchArguments(argc, argv)) return status;
    }
#ifdef __EMSCRIPTEN__
    if (const std::string id = PageReplayId(); !id.empty()) replay::WatchFromServer(id);
#endif
    if (!replay::IsWatching()) {
        const std::string folder = replay::DefaultShelfFolder();
        replay::SetShelf([folder](const replay::Replay &game, const std::vector<std::uint8_t> &bytes) {
            replay::KeepOnShelf(folder, game, bytes);
        });
    }
    BBVantorGame::Main(1, argv);
    return 0;
}
