// The function keys pressed for real on the test display: F11 switches to a
// full-screen window of the desktop's size and back to 640 x 480, releasing
// held keys; F4 ends the program with status 0 at any time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/process.h"
#include "tests/support/x11.h"

namespace fs = std::filesystem;

namespace {

int Shell(const std::string &command) { return std::system(command.c_str()); }

// The output of a command, trimmed.
std::string Output(const std::string &command) {
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

class FunctionKeys : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "these tests need an X display (scripts/test starts Xvfb)";
        ASSERT_TRUE(x_);
        dir_ = fs::temp_directory_path() / ("plim_fkeys_" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        Shell("xdotool keyup Right F11 F4 2>/dev/null");
        fs::remove_all(dir_);
    }

    // Starts the probe and returns its process id once it reported it.
    std::string Start(plimtest::Process &probe) {
        probe.Read(30, "created ");
        const std::string &text = probe.Text();
        const auto at = text.find("created ");
        EXPECT_NE(at, std::string::npos) << text;
        if (at == std::string::npos) return "0";
        const auto end = text.find('\n', at);
        return text.substr(at + 8, end == std::string::npos ? std::string::npos : end - at - 8);
    }
    // The visible window of that process (many programs on this display
    // call their windows Plimwick), focused.
    Window FocusWindowOf(const std::string &pid) {
        std::string id;
        for (int attempt = 0; attempt < 100 && id.empty(); ++attempt) {
            id = Output("xdotool search --onlyvisible --pid " + pid + " --name '^Plimwick$' 2>/dev/null | tail -1");
            if (id.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (id.empty()) return 0;
        EXPECT_EQ(Shell("xdotool windowfocus --sync " + id), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return static_cast<Window>(std::stoul(id));
    }
    // Waits for a state line: width, height, full screen, right arrow held.
    bool WaitState(plimtest::Process &probe, const std::string &state) {
        probe.Read(20, "state " + state + "\n");
        return probe.Text().find("state " + state + "\n") != std::string::npos;
    }

    plimtest::XSession x_;
    fs::path dir_;
};

TEST_F(FunctionKeys, F11SwitchesToTheDesktopSizeAndBackReleasingHeldKeys) {
    plimtest::Process probe(std::string(PLIM_BUILD_DIR) + "/plim_framework_probe", dir_.string());
    ASSERT_TRUE(probe.Started());
    const std::string pid = Start(probe);
    Window w = FocusWindowOf(pid);
    ASSERT_NE(w, 0u) << probe.Text();
    ASSERT_TRUE(WaitState(probe, "640 480 0 0")) << probe.Text();

    ASSERT_EQ(Shell("xdotool keydown Right"), 0);
    ASSERT_TRUE(WaitState(probe, "640 480 0 1")) << probe.Text();
    ASSERT_EQ(Shell("xdotool key F11"), 0);
    // The window is replaced in the same update: the arrow, still held on
    // the keyboard, is released for the game.
    ASSERT_TRUE(WaitState(probe, "1920 1080 1 0")) << probe.Text();
    ASSERT_EQ(Shell("xdotool keyup Right"), 0);
    Screen *screen = DefaultScreenOfDisplay(x_.display());
    Window full = FocusWindowOf(pid);
    ASSERT_NE(full, 0u);
    auto g = x_.GeometryOf(full);
    EXPECT_EQ(g.width, WidthOfScreen(screen));
    EXPECT_EQ(g.height, HeightOfScreen(screen));
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);

    ASSERT_EQ(Shell("xdotool key F11"), 0);
    ASSERT_TRUE(WaitState(probe, "640 480 0 0")) << probe.Text();
    Window back = FocusWindowOf(pid);
    ASSERT_NE(back, 0u);
    g = x_.GeometryOf(back);
    EXPECT_EQ(g.width, 640);
    EXPECT_EQ(g.height, 480);
    EXPECT_EQ(g.x, (WidthOfScreen(screen) - 640) / 2);

    // Full screen again, and F4 from there.
    ASSERT_EQ(Shell("xdotool key F11"), 0);
    ASSERT_TRUE(WaitState(probe, "1920 1080 1 0")) << probe.Text();
    ASSERT_NE(FocusWindowOf(pid), 0u);
    ASSERT_EQ(Shell("xdotool key F4"), 0);
    int status = -1;
    ASSERT_TRUE(probe.Wait(20, status)) << "F4 did not end the program: " << probe.Text();
    EXPECT_EQ(status, 0);
}

TEST_F(FunctionKeys, F4QuitsAtOnce) {
    plimtest::Process probe(std::string(PLIM_BUILD_DIR) + "/plim_framework_probe", dir_.string());
    const std::string pid = Start(probe);
    ASSERT_NE(FocusWindowOf(pid), 0u) << probe.Text();
    ASSERT_EQ(Shell("xdotool key F4"), 0);
    int status = -1;
    ASSERT_TRUE(probe.Wait(20, status)) << probe.Text();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(probe.Text().find("Runtime Error"), std::string::npos) << probe.Text();
}

}  // namespace
