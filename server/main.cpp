// plimwick-scores: the online score server. Usage:
//   plimwick-scores [--config FILE]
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
#include "server/service.h"
#include "server/store.h"

namespace {

std::string ExecutableFolder() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : self.parent_path().string();
}

int Usage() {
    std::fprintf(stderr, "usage: plimwick-scores [--config FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv) {
    std::string configPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--config" || arg == "-c") && i + 1 < argc) {
            configPath = argv[++i];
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
    scores::ReportDecoder decoder(keyword, config.gameNumber, config.versions, config.limits);
    scores::ScoreService service(config, *store, decoder);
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
    service.Run();
    if (!claimed.exchange(true)) pthread_kill(watcher.native_handle(), SIGTERM);
    watcher.join();
    std::printf("plimwick-scores stopped\n");
    return 0;
}
