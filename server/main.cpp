// plimwick-scores: the online score server. Usage:
//   plimwick-scores [--config FILE] [--check]
// --check reads the store the settings name, says whether it holds together
// and exits (0 when it does).
// Without a settings file it listens on 127.0.0.1:8513, keeps its scores in
// plimwick-scores.db in the working folder and reads the keyword from
// data/online.cfg beside the executable.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "server/config.h"
#include "server/report.h"
#include "server/replay_setup.h"
#include "server/service.h"
#include "server/store.h"

namespace {

std::string ExecutableFolder() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : self.parent_path().string();
}

int Usage() {
    std::fprintf(stderr, "usage: plimwick-scores [--config FILE] [--check]\n");
    return 2;
}

// Opens the store (bringing an older one up to date, as the server would)
// and checks it. A SQLite file that does not exist is an error here, not a
// new store.
int Check(const scores::Config &config) {
    std::error_code ec;
    if (config.store == "sqlite" && !std::filesystem::exists(config.sqlitePath, ec)) {
        std::fprintf(stderr, "plimwick-scores: no store at %s\n", config.sqlitePath.c_str());
        return 1;
    }
    std::string error;
    auto store = scores::OpenStore(config, error);
    if (!store) {
        std::fprintf(stderr, "plimwick-scores: %s\n", error.c_str());
        return 1;
    }
    std::string problems;
    const bool ok = store->Check(problems);
    std::int64_t players = 0, reports = 0;
    if (ok && store->Totals(players, reports)) {
        std::printf("store ok: schema version %d, %lld players, %lld reports\n", scores::kSchemaVersion,
                    static_cast<long long>(players), static_cast<long long>(reports));
        return 0;
    }
    std::fprintf(stderr, "plimwick-scores: the store has problems:\n%s", problems.c_str());
    return 1;
}

}  // namespace

int main(int argc, char **argv) {
    std::string configPath;
    bool check = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--config" || arg == "-c") && i + 1 < argc) {
            configPath = argv[++i];
        } else if (arg == "--check") {
            check = true;
        } else {
            return Usage();
        }
    }

    scores::Config config;
    std::string error;
    if (!configPath.empty() && !scores::LoadConfig(configPath, config, error)) {
        std::fprintf(stderr, "plimwick-scores: %s\n", error.c_str());
        return 1;
    }
    if (check) return Check(config);
    if (config.keywordFile.empty()) config.keywordFile = ExecutableFolder() + "/data/online.cfg";
    // The browser build is served when it was installed beside the server.
    if (config.webRoot == "off") {
        config.webRoot.clear();
    } else if (config.webRoot.empty()) {
        std::error_code ec;
        const std::string beside = ExecutableFolder() + "/web";
        if (std::filesystem::is_regular_file(beside + "/index.html", ec)) config.webRoot = beside;
    }
    std::string keyword;
    if (!scores::LoadKeyword(config.keywordFile, keyword, error)) {
        std::fprintf(stderr, "plimwick-scores: %s\n", error.c_str());
        return 1;
    }

    // Signals are taken by one watcher thread, so they are blocked before
    // any other thread exists.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    auto store = scores::OpenStore(config, error);
    if (!store) {
        std::fprintf(stderr, "plimwick-scores: %s\n", error.c_str());
        return 1;
    }
    // Replays are an addition: without them the scores are served as before.
    scores::ReplaySide replays;
    if (!scores::OpenReplays(config, ExecutableFolder(), replays, error)) {
        std::fprintf(stderr, "plimwick-scores: replays off: %s\n", error.c_str());
    } else {
        store = scores::WithVerifiedReplays(std::move(store), *replays.queue, config.ranking == "verified");
    }
    scores::ReportDecoder decoder(keyword, config.gameNumber, config.versions, config.limits);
    scores::ScoreService service(config, *store, decoder);
    if (replays.routes) service.AddReplays(*replays.routes);
    if (!service.Bind(error)) {
        std::fprintf(stderr, "plimwick-scores: %s\n", error.c_str());
        return 1;
    }
    std::printf("plimwick-scores listening on %s:%d (store: %s)\n", config.listen.c_str(), service.Port(),
                config.store.c_str());
    std::fflush(stdout);

    // Whoever comes first, a signal or Run ending on its own (the listening
    // socket failed), claims the stop; Run ending first wakes the watcher
    // with one signal of its own so it can be joined.
    std::atomic<bool> claimed{false};
    std::thread watcher([&] {
        int received = 0;
        sigwait(&signals, &received);
        if (!claimed.exchange(true)) service.Stop();
    });
    if (replays.queue) scores::StartVerifiers(config, ExecutableFolder(), replays, *store);
    service.Run();
    if (replays.verifier) replays.verifier->Stop();
    if (!claimed.exchange(true)) pthread_kill(watcher.native_handle(), SIGTERM);
    watcher.join();
    std::printf("plimwick-scores stopped\n");
    return 0;
}
