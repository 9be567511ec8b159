// plimwick-sim as a program: whole games played by its bot through the
// real update path, checked line by line, and repeated byte for byte.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Output {
    int status = -1;
    std::string text;
};

Output RunSim(const std::string &arguments) {
    Output out;
    const std::string command = std::string(PLIM_BUILD_DIR) + "/plimwick-sim " + arguments;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.text.append(buffer, n);
    const int status = pclose(pipe);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(Sim, TheBotPlaysThirtyLevelsOnEasyWithoutAnError) {
    const Output out = RunSim("--difficulty 1 --seed 2026 --levels 30");
    // A sanitizer report ends the program with a non-zero status.
    ASSERT_EQ(out.status, 0) << out.text;
    const auto lines = Lines(out.text);
    ASSERT_EQ(lines.size(), 30u) << out.text;
    const std::regex format(
        R"(level (\d+) layout (\d+) theme ([1-4]) updates (\d+) tiles (\d+) score (\d+) lives (-?\d) end (complete|0|2|4))");
    // One game: every level painted out in turn, the themes going round,
    // the score only rising and never more than the three spare lives lost.
    long long score = 0;
    for (int level = 1; level <= 30; ++level) {
        const std::string &line = lines[static_cast<size_t>(level - 1)];
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, format)) << line;
        EXPECT_EQ(std::stoi(m[1]), level) << line;
        EXPECT_EQ(std::stoi(m[3]), (level - 1) % 4 + 1) << line;
        const int tiles = std::stoi(m[5]);
        EXPECT_GE(tiles, 216) << line;
        EXPECT_LE(tiles, 430) << line;
        EXPECT_GT(std::stoll(m[6]), score) << line;
        score = std::stoll(m[6]);
        EXPECT_GE(std::stoi(m[7]), 0) << line;
        EXPECT_EQ(m[8], "complete") << out.text;
    }
}

TEST(Sim, TheSameSeedPlaysTheSameGameByteForByte) {
    const Output first = RunSim("--difficulty 2 --seed 4242 --levels 3");
    const Output again = RunSim("--difficulty 2 --seed 4242 --levels 3");
    const Output other = RunSim("--difficulty 2 --seed 4243 --levels 3");
    ASSERT_EQ(first.status, 0);
    ASSERT_EQ(Lines(first.text).size(), 3u) << first.text;
    EXPECT_EQ(first.text, again.text);
    EXPECT_NE(first.text, other.text);
}

TEST(Sim, ASeedNearTheLargestIntPlaysWithItsClockWrapping) {
    // The simulated clock starts at the seed: these pass INT_MAX during the
    // loading screen and during the first level. Under the sanitizers an
    // overflow would end the run.
    for (const char *arguments : {"--difficulty 2 --seed 2147483647 --levels 1 --plain",
                                  "--difficulty 1 --seed 2147480000 --levels 2 --plain"}) {
        SCOPED_TRACE(arguments);
        const Output first = RunSim(arguments);
        EXPECT_EQ(first.status, 0) << first.text;
        EXPECT_EQ(Lines(first.text).size(), std::string(arguments).find("--levels 2") != std::string::npos ? 2u : 1u)
            << first.text;
        EXPECT_EQ(RunSim(arguments).text, first.text);
    }
}

TEST(Sim, RejectsArgumentsItDoesNotKnow) {
    for (const char *arguments : {"--difficulty 4", "--levels 0", "--seed x", "--bogus"}) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(RunSim(std::string(arguments) + " 2>/dev/null").status, 2);
    }
}

}  // namespace
