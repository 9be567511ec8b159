// plimwick-sim plays level after level with its bot on one difficulty while
// this test samples the program's resident memory from /proc/<pid>/status,
// and reads the size it reports itself at the end of each level. After the
// first levels have loaded everything the game keeps for the whole run,
// the resident size must stay flat: a level that leaves anything behind
// shows here as growth from level to level. The bot plays without its
// look-ahead (--plain): the game is what is measured, and it is many times
// faster so.
//
// Under AddressSanitizer freed blocks sit in a quarantine that grows the
// resident size by itself; the quarantine is turned off for the child so
// that only memory the game still holds counts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kLevels = 6;
// Levels before the size is taken as settled (the first loads the content).
constexpr int kWarmUpLevels = 2;
// Allowed drift after warm-up: allocator slack, not a level's worth of data.
constexpr long kAllowedGrowthKb = 3 * 1024;
constexpr int kBoundSeconds = 400;

long VmRssKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

struct SimRun {
    bool exited = false;
    int status = -1;
    std::string out;
    std::vector<long> samples;  // VmRSS every 100 ms, in kB
};

SimRun PlaySim(int difficulty) {
    SimRun run;
    int fds[2];
    if (pipe(fds) != 0) return run;
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    asan += std::string(asan.empty() ? "" : ":") + "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
    const std::string sim = std::string(PLIM_BUILD_DIR) + "/plimwick-sim";
    const std::string data = std::string(PLIM_BUILD_DIR) + "/data";
    const std::string diff = std::to_string(difficulty), levels = std::to_string(kLevels);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        setenv("ASAN_OPTIONS", asan.c_str(), 1);
        execl(sim.c_str(), sim.c_str(), "--difficulty", diff.c_str(), "--levels", levels.c_str(), "--seed", "7",
              "--data", data.c_str(), "--rss", "--plain", static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return run;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kBoundSeconds);
    auto nextSample = std::chrono::steady_clock::now();
    bool open = true;
    while (open && std::chrono::steady_clock::now() < end) {
        if (std::chrono::steady_clock::now() >= nextSample) {
            const long kb = VmRssKb(pid);
            if (kb > 0) run.samples.push_back(kb);
            nextSample += std::chrono::milliseconds(100);
        }
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            char buffer[4096];
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n > 0) run.out.append(buffer, static_cast<std::size_t>(n));
            if (n <= 0) open = false;
        }
    }
    close(fds[0]);
    int raw = 0;
    if (open) kill(pid, SIGKILL);  // over the bound: reported below
    waitpid(pid, &raw, 0);
    run.exited = !open && WIFEXITED(raw);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

class Soak : public ::testing::TestWithParam<int> {};

TEST_P(Soak, ManyLevelsEndCleanlyAndResidentMemoryStaysFlat) {
    const SimRun run = PlaySim(GetParam());
    ASSERT_TRUE(run.exited) << "plimwick-sim did not finish within " << kBoundSeconds << " s:\n" << run.out;
    ASSERT_EQ(run.status, 0) << run.out;

    // One line per level, each ending in a known way, with the size reported.
    const std::regex line(R"(level (\d+) layout (\d+) theme ([1-4]) updates (\d+) tiles (\d+) score (\d+) lives (-?\d+) )"
                          R"(end (complete|0|2|4) rss_kb (\d+))");
    std::vector<long> reported;
    std::istringstream in(run.out);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, line)) << "unexpected line: " << text;
        reported.push_back(std::stol(m[9]));
    }
    ASSERT_EQ(static_cast<int>(reported.size()), kLevels) << run.out;

    const long settled = reported[kWarmUpLevels - 1];
    const long highest = *std::max_element(reported.begin() + kWarmUpLevels, reported.end());
    EXPECT_LE(highest - settled, kAllowedGrowthKb) << "resident size grew level after level:\n" << run.out;

    // The same from outside, sampled while it played: the peak of the last
    // third against the peak of the middle third.
    ASSERT_GE(run.samples.size(), 9u);
    const std::size_t third = run.samples.size() / 3;
    const long middle = *std::max_element(run.samples.begin() + third, run.samples.begin() + 2 * third);
    const long last = *std::max_element(run.samples.begin() + 2 * third, run.samples.end());
    EXPECT_LE(last - middle, kAllowedGrowthKb) << "sampled resident size grew";
    std::printf("difficulty %d: %zu samples, reported %ld -> %ld kB, sampled peak %ld -> %ld kB\n", GetParam(),
                run.samples.size(), settled, reported.back(), middle, last);
}

std::string DifficultyName(const ::testing::TestParamInfo<int> &info) {
    static const char *const names[] = {"", "Easy", "Normal", "Hard"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Difficulties, Soak, ::testing::Values(1, 2, 3), DifficultyName);

}  // namespace
