// The real program and a probe application under Xvfb: the window, the
// close button and focus suspension.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/child.h"
#include "tests/support/process.h"
#include "tests/support/x11.h"

namespace fs = std::filesystem;

namespace {

// Returns the number after the last "update " in the text, or 0 when there is none. For example,
// "update 9\nupdate 10\n" gives 10, since atoi stops at the newline.
int LastUpdate(const std::string &text) {
    auto at = text.rfind("update ");
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + 7);
}

// Each test needs DISPLAY set and an open X session. It gets a temporary folder named by process
// id, which is handed to each launched process and removed in TearDown.
class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "these tests need an X display (scripts/test starts Xvfb)";
        ASSERT_TRUE(x_) << "cannot open the X display";
        dir_ = fs::temp_directory_path() / ("plim_window_" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    plimtest::XSession x_;
    fs::path dir_;
};

TEST_F(RealWindow, OpensCentredAndQuitsOnTheCloseButton) {
    plimtest::Process game(std::string(PLIM_BUILD_DIR) + "/plimwick", dir_.string());
    ASSERT_TRUE(game.Started());
    Window w = x_.WaitForWindow("Plimwick", 30);
    ASSERT_NE(w, 0u) << "no window titled Plimwick; output: " << game.Read(0.1);
    auto g = x_.GeometryOf(w);
    EXPECT_EQ(g.width, 640);
    EXPECT_EQ(g.height, 480);
    Screen *screen = DefaultScreenOfDisplay(x_.display());
    // Centring uses integer division. A 1024 by 768 screen, for example, puts the window at 192,
    // 144.
    EXPECT_EQ(g.x, (WidthOfScreen(screen) - 640) / 2);
    EXPECT_EQ(g.y, (HeightOfScreen(screen) - 480) / 2);

    x_.RequestClose(w);
    int status = -1;
    // The close request must end the process within 20 seconds with status 0.
    ASSERT_TRUE(game.Wait(20, status)) << "did not exit on the close request";
    EXPECT_EQ(status, 0);
}

TEST_F(RealWindow, LosingFocusSuspendsUpdatesAndRegainingItResumes) {
    plimtest::Process probe(std::string(PLIM_BUILD_DIR) + "/plim_probe_app", dir_.string());
    Window w = x_.WaitForWindow("Plimwick", 30);
    ASSERT_NE(w, 0u);
    // Never focused yet, the new window does not suspend the game.
    probe.Read(20, "update 10");
    ASSERT_GE(LastUpdate(probe.Text()), 10) << probe.Text();

    x_.Focus(w);
    probe.Read(0.5);
    // Focus moves to a separate decoy window, so the probe's window loses focus.
    Window decoy = x_.CreateDecoy();
    x_.Focus(decoy);
    probe.Read(0.5);  // let the focus change arrive
    int atSuspend = LastUpdate(probe.Text());
    probe.Read(1.0);
    EXPECT_EQ(LastUpdate(probe.Text()), atSuspend) << "updates ran while another window had the focus";

    x_.Focus(w);
    probe.Read(10, "resumed");
    ASSERT_NE(probe.Text().find("resumed"), std::string::npos);
    probe.Read(1.0);
    int after = LastUpdate(probe.Text());
    // About one second at 60 updates per second follows the resume. Growth of more than 20 shows
    // that updates restarted.
    EXPECT_GT(after, atSuspend + 20);
    // A fresh schedule after resuming: no burst of catch-up updates.
    EXPECT_LT(after, atSuspend + 120);

    x_.RequestClose(w);
    int status = -1;
    ASSERT_TRUE(probe.Wait(20, status));
    EXPECT_EQ(status, 0);
    // The decoy is destroyed only after the probe has exited.
    XDestroyWindow(x_.display(), decoy);
}

// With both display variables removed, execl replaces the child with the program, so r.out is the
// program's own output. It must contain a GLFW error line and end with exactly the 16 characters
// of "glfwInit failed\n", with status 255.
TEST(StartUp, WithoutADisplayTheProgramReportsAndExits) {
    auto r = plimtest::RunInChild([] {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        std::string path = std::string(PLIM_BUILD_DIR) + "/plimwick";
        execl(path.c_str(), path.c_str(), static_cast<char *>(nullptr));
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("app: GLFW error "), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.size() >= 16 && r.out.compare(r.out.size() - 16, 16, "glfwInit failed\n") == 0) << r.out;
}

}  // namespace
