// plim-assets DATA_DIR [FILE...]: writes every image, sound and tune of the
// game into DATA_DIR (or only the named files), in parallel over the cores.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tools/assets/assets.h"

namespace {

// Creates each prefix ending at a slash, then the whole path: "out/a/b" makes "out", "out/a" and
// "out/a/b". Errors are ignored, so directories that already exist pass through.
void MakeDirs(const std::string &path) {
    for (std::size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: plim-assets DATA_DIR [FILE...]\n");
        return 2;
    }
    const std::string root = argv[1];
    std::vector<art::Job> all, jobs;
    // The longest jobs first, so that the threads finish together.
    art::AddMusic(all);
    art::AddTitleImages(all);
    art::AddUiImages(all);
    art::AddGameImages(all);
    art::AddSounds(all);
    // With no names given, every job is kept; otherwise a job is kept when its relative file name
    // exactly matches an argument.
    for (auto &j : all) {
        bool wanted = argc == 2;
        for (int i = 2; i < argc; ++i) wanted = wanted || j.file == argv[i];
        if (wanted) jobs.push_back(std::move(j));
    }
    const auto start = std::chrono::steady_clock::now();
    std::atomic<std::size_t> next{0};
    std::atomic<int> failed{0};
    auto worker = [&] {
        // The shared counter gives each job index to exactly one thread, and a thread stops once
        // the index passes the end.
        for (std::size_t i; (i = next++) < jobs.size();) {
            const std::string path = root + "/" + jobs[i].file;
            // The parent folder is made for each job before writing, since jobs can put files into
            // different folders.
            MakeDirs(path.substr(0, path.rfind('/')));
            const auto t0 = std::chrono::steady_clock::now();
            const bool ok = jobs[i].make(path);
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (took > 0.5) std::printf("plim-assets: %s took %.2f s\n", jobs[i].file.c_str(), took);
            if (!ok) {
                std::fprintf(stderr, "plim-assets: could not write %s\n", path.c_str());
                ++failed;
            }
        }
    };
    // hardware_concurrency may report 0, so the count is kept between one and four threads.
    const unsigned n = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < n; ++i) threads.emplace_back(worker);
    for (auto &t : threads) t.join();
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("plim-assets: %zu files in %.2f s\n", jobs.size(), secs);
    // The exit code is 1 when any job failed, even if the others succeeded.
    return failed ? 1 : 0;
}
