// The leaderboard page in a real browser: headless Chromium renders it from
// the running server (screenshots at desktop and phone width are kept in the
// build folder), and names holding markup come out as text, not as elements.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/server/harness.h"

using namespace scorestest;

namespace {

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs Chromium headless on a URL with the given flags; bounded in time.
int Chromium(const std::string &profile, const std::string &flags, const std::string &url,
             const std::string &output = "/dev/null") {
    const std::string command =
        "timeout 90 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars "
        "--no-first-run --user-data-dir=" +
        profile + " " + flags + " '" + url + "' >" + output + " 2>/dev/null";
    return std::system(command.c_str());
}

TEST(LeaderboardPage, ShowsHostileNamesAsTextInABrowser) {
    TempDir dir;
    ServerProcess server(dir.path(),
                         "store = sqlite\nsqlite_path = " + dir.path() + "/scores.db\nreports_per_minute = 0\n");
    ASSERT_GT(server.port(), 0) << server.Log();
    const std::vector<std::string> hostile = {"<script>alert", "<b>bold</b>  ", "<img src=x>  ", "&amp; \"q\" 'ab",
                                              "</td></tr>   "};
    int n = 0;
    for (const std::string &name : hostile) {
        ++n;
        ASSERT_EQ(
            Get(server.port(), Target(Payload(PlayerId(n), name, {{{5000 - n * 100, 900}, {}, {3000, 500}}}))).status,
            200);
    }
    for (int i = 0; i < 24; ++i) {
        std::string name = "Hopper " + std::to_string(i);
        name.resize(13, ' ');
        ASSERT_EQ(Get(server.port(),
                      Target(Payload(PlayerId(100 + i), name, {{{1000 + i * 37, 200}, {2000 - i * 50, 300}, {}}})))
                      .status,
                  200);
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";

    // The DOM after parsing: the names are text (escaped again when Chromium
    // writes the DOM out) and no markup from them became an element.
    const std::string dom = dir.path() + "/dom.html";
    ASSERT_EQ(Chromium(dir.path() + "/profile", "--dump-dom", url, dom), 0);
    const std::string text = ReadAll(dom);
    EXPECT_NE(text.find("&lt;script&gt;alert"), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("&lt;b&gt;bold&lt;/b&gt;"), std::string::npos);
    EXPECT_NE(text.find("&lt;img src=x&gt;"), std::string::npos);
    EXPECT_EQ(text.find("<script"), std::string::npos);
    EXPECT_EQ(text.find("<b>"), std::string::npos);
    EXPECT_EQ(text.find("<img"), std::string::npos);
    EXPECT_NE(text.find("Hopper 23"), std::string::npos);
    EXPECT_NE(text.find("Hard"), std::string::npos);

    for (const auto &[file, size] :
         {std::pair{"leaderboard.png", "1100,1300"}, std::pair{"leaderboard_phone.png", "390,1800"}}) {
        const std::string shot = std::string(PLIM_BUILD_DIR) + "/server/" + file;
        std::remove(shot.c_str());
        ASSERT_EQ(
            Chromium(dir.path() + "/profile", std::string("--screenshot=") + shot + " --window-size=" + size, url), 0);
        EXPECT_GT(ReadAll(shot).size(), 10'000u) << shot;
    }
}

}  // namespace
