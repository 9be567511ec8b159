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
    // Waits for a state line (width, height, full screen, right arrow held)
    // printed after offset `from` of the output; where it starts, or npos.
    static std::size_t WaitState(plimtest::Process &probe, const std::string &state, std::size_t from,
                                 double seconds = 10) {
        const std::string line = "state " + state + "\n";
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        do {
            probe.Read(0.05);
            const std::size_t at = probe.Text().find(line, from);
            if (at != std::string::npos) return at;
        } while (std::chrono::steady_clock::now() < end);
        return std::string::npos;
    }
    // Types into the probe's window until the expected state follows. Other
    // programs on the display may take the focus at any moment: the window
    // is focused again before each try.
    std::size_t Send(plimtest::Process &probe, const std::string &pid, const std::string &keys,
                     const std::string &state) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::size_t from = probe.Text().size();
            if (!FocusWindowOf(pid)) continue;
            if (Shell("xdotool " + keys) != 0) continue;
            const std::size_t at = WaitState(probe, state, from);
            if (at != std::string::npos) return at;
        }
        return std::string::npos;
    }

    // F4 into the probe's window; true with the exit status once it ended.
    bool Quit(plimtest::Process &probe, const std::string &pid, int &status) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (FocusWindowOf(pid) && Shell("xdotool key F4") == 0 && probe.Wait(10, status)) return true;
        }
        return false;
    }

    plimtest::XSession x_;
    fs::path dir_;
};

TEST_F(FunctionKeys, F11SwitchesToTheDesktopSizeAndBackReleasingHeldKeys) {
    plimtest::Process probe(std::string(PLIM_BUILD_DIR) + "/plim_framework_probe", dir_.string());
    ASSERT_TRUE(probe.Started());
    const std::string pid = Start(probe);
    ASSERT_NE(FocusWindowOf(pid), 0u) << probe.Text();
    ASSERT_NE(WaitState(probe, "640 480 0 0", 0, 20), std::string::npos) << probe.Text();

    ASSERT_NE(Send(probe, pid, "keydown Right", "640 480 0 1"), std::string::npos) << probe.Text();
    // The window is replaced within the update that sees F11: the arrow,
    // still held on the keyboard, is released for the game in that update.
    const std::size_t held = probe.Text().rfind("state ");
    const std::size_t full = Send(probe, pid, "key F11", "1920 1080 1 0");
    ASSERT_NE(full, std::string::npos) << probe.Text();
    EXPECT_EQ(full, probe.Text().find('\n', held) + 1) << "the arrow was let go before the switch:\n" << probe.Text();
    ASSERT_EQ(Shell("xdotool keyup Right"), 0);
    Screen *screen = DefaultScreenOfDisplay(x_.display());
    Window w = FocusWindowOf(pid);
    ASSERT_NE(w, 0u);
    auto g = x_.GeometryOf(w);
    EXPECT_EQ(g.width, WidthOfScreen(screen));
    EXPECT_EQ(g.height, HeightOfScreen(screen));
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);

    ASSERT_NE(Send(probe, pid, "key F11", "640 480 0 0"), std::string::npos) << probe.Text();
    w = FocusWindowOf(pid);
    ASSERT_NE(w, 0u);
    g = x_.GeometryOf(w);
    EXPECT_EQ(g.width, 640);
    EXPECT_EQ(g.height, 480);
    EXPECT_EQ(g.x, (WidthOfScreen(screen) - 640) / 2);

    // Full screen again, and F4 from there.
    ASSERT_NE(Send(probe, pid, "key F11", "1920 1080 1 0"), std::string::npos) << probe.Text();
    int status = -1;
    ASSERT_TRUE(Quit(probe, pid, status)) << "F4 did not end the program: " << probe.Text();
    EXPECT_EQ(status, 0);
}

TEST_F(FunctionKeys, F4QuitsAtOnce) {
    plimtest::Process probe(std::string(PLIM_BUILD_DIR) + "/plim_framework_probe", dir_.string());
    const std::string pid = Start(probe);
    int status = -1;
    ASSERT_TRUE(Quit(probe, pid, status)) << probe.Text();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(probe.Text().find("Runtime Error"), std::string::npos) << probe.Text();
}

}  // namespace
