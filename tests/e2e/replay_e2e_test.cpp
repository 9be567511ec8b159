// A game played by the real desktop program on the test display, with keys
// from the X server (xdotool), is recorded beside the profile, sent after its
// score report to a real plimwick-scores on loopback, and verified there by
// the verifier child; the same file reproduces in plimwick-sim --replay and
// plays back in the desktop program (plimwick --replay), whose pictures are
// saved under <build>/pictures/e2e/.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/profile.h"
#include "framework/settings.h"
#include "framework/state.h"
#include "tests/server/harness.h"
#include "tests/support/process.h"
#include "tests/support/x11.h"

namespace fs = std::filesystem;

namespace {

void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

std::string ReadAll(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool HasSanitizerReport(const std::string &text) {
    return text.find("ERROR: AddressSanitizer") != std::string::npos ||
           text.find("ERROR: LeakSanitizer") != std::string::npos || text.find("runtime error:") != std::string::npos;
}

// The window's pixels: the share close to a colour, and a PNG of them.
struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;

    static Picture Of(Display *display, Window window) {
        Picture p;
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, window, &a) || a.width <= 0 || a.height <= 0) return p;
        XImage *image = XGetImage(display, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                                  AllPlanes, ZPixmap);
        if (!image) return p;
        p.w = a.width;
        p.h = a.height;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                const unsigned long px = XGetPixel(image, x, y);
                p.rgb.push_back(static_cast<unsigned char>((px >> 16) & 255));
                p.rgb.push_back(static_cast<unsigned char>((px >> 8) & 255));
                p.rgb.push_back(static_cast<unsigned char>(px & 255));
            }
        XDestroyImage(image);
        return p;
    }
    double ShareLike(int r, int g, int b) const {
        if (rgb.empty()) return 0;
        std::size_t n = 0;
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
            n += std::abs(rgb[i] - r) + std::abs(rgb[i + 1] - g) + std::abs(rgb[i + 2] - b) <= 30 ? 1 : 0;
        return static_cast<double>(n) / static_cast<double>(rgb.size() / 3);
    }
    bool Varied() const {
        for (std::size_t i = 3; i < rgb.size(); ++i)
            if (rgb[i] != rgb[i % 3]) return true;
        return false;
    }
    bool Save(const fs::path &file) const {
        fs::create_directories(file.parent_path());
        const std::string ppm = file.string() + ".ppm";
        {
            std::ofstream out(ppm, std::ios::binary);
            out << "P6\n" << w << " " << h << "\n255\n";
            out.write(reinterpret_cast<const char *>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
        }
        const bool ok = std::system(("convert '" + ppm + "' '" + file.string() + "'").c_str()) == 0;
        fs::remove(ppm);
        return ok;
    }
};

bool Xdotool(const std::string &arguments) { return std::system(("xdotool " + arguments).c_str()) == 0; }

void Hold(const std::string &key, double seconds) {
    ASSERT_TRUE(Xdotool("keydown " + key));
    Sleep(seconds);
    ASSERT_TRUE(Xdotool("keyup " + key));
    Sleep(0.3);
}

// A profile with a name entered (reports go only for named players).
std::string NamedProfile() {
    bb_uzar_InitState();
    bb_uzar_UZAR_GameNum = 513;
    bb_uzar_SetDefaults();
    bb_uzar_UZAR_Set[setGameStamp] = 513;  // a record of this game, not a foreign one
    const std::string name = "Replayer";
    for (int i = 0; i < 16; ++i)
        bb_uzar_UZAR_Username[i] = i < static_cast<int>(name.size()) ? name[static_cast<std::size_t>(i)] - 32 : 0;
    bb_uzar_UZAR_UserIDA = 20261214;
    bb_uzar_UZAR_UserIDB = 42424242;
    return uzar::ProfileRecord().ToUtf8();
}

TEST(ReplayEndToEnd, ADesktopGameIsRecordedUploadedAndVerified) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X display (scripts/test starts Xvfb)";
    plimtest::XSession x;
    ASSERT_TRUE(x);
    plimtest::XSession::TolerateVanishedWindows();
    const fs::path pictures = fs::path(PLIM_BUILD_DIR) / "pictures" / "e2e";

    scorestest::TempDir serverDir, runDir;
    scorestest::ServerProcess server(serverDir.path(), "sqlite_path = " + serverDir.path() +
                                                           "/scores.db\nrefresh_ms = 0\nverifier = " PLIM_BUILD_DIR
                                                           "/plimwick-verify\nranking = verified\n");
    ASSERT_GT(server.port(), 0) << server.Log();

    // A copy of the program with a data folder of its own, whose settings
    // point at this server.
    const fs::path run = runDir.path();
    const fs::path bin = run / "bin";
    fs::create_directories(bin / "data");
    fs::copy_file(fs::path(PLIM_BUILD_DIR) / "plimwick", bin / "plimwick");
    for (const auto &entry : fs::directory_iterator(fs::path(PLIM_BUILD_DIR) / "data"))
        if (entry.path().filename() != "online.cfg") fs::create_symlink(entry.path(), bin / "data" / entry.path().filename());
    scorestest::WriteFile((bin / "data" / "online.cfg").string(),
                          "url=http://127.0.0.1:" + std::to_string(server.port()) + "\nkeyword=" + scorestest::kKeyword +
                              "\n");
    scorestest::WriteFile((run / ".vantorstate").string(), NamedProfile());

    auto game = std::make_unique<plimtest::Process>((bin / "plimwick").string(), run.string(),
                                                    std::vector<std::string>{}, (run / "game.stderr").string());
    ASSERT_TRUE(game->Started());
    Window window = x.WaitForWindow("Plimwick", 60);
    ASSERT_NE(window, 0u) << game->Read(0.1);
    // The loading screen's beige, then the title.
    bool loaded = false;
    for (int i = 0; i < 600 && !loaded; ++i) {
        const Picture p = Picture::Of(x.display(), window);
        loaded = p.Varied() && p.ShareLike(180, 160, 120) < 0.05 && i > 5;
        Sleep(0.1);
    }
    ASSERT_TRUE(loaded) << "the title never came";
    Sleep(2.0);
    ASSERT_TRUE(Xdotool("windowfocus --sync " + std::to_string(window)));

    // Start Game, then Normal.
    Hold("Return", 0.4);
    Sleep(1.0);
    Hold("Return", 0.4);
    Sleep(1.0);
    // Play: the arrows held in turn, a pause on the way.
    for (const char *key : {"Left", "Up", "Right", "Down", "Left", "Down"}) Hold(key, 0.9);
    Hold("Escape", 0.3);
    Sleep(1.0);
    Hold("Escape", 0.3);
    for (const char *key : {"Right", "Up", "Left", "Down"}) Hold(key, 0.9);
    const Picture played = Picture::Of(x.display(), window);
    EXPECT_TRUE(played.Save(pictures / "replay_01_played.png"));
    // Quit from the pause menu: up selects quit, fire takes it.
    Hold("Escape", 0.3);
    Sleep(1.0);
    Hold("Up", 0.3);
    Hold("Return", 0.3);

    // The game is kept beside the profile once the menus are back.
    const fs::path file = run / "replays" / "recent-1.plwr";
    for (int i = 0; i < 600 && !fs::exists(file); ++i) Sleep(0.1);
    ASSERT_TRUE(fs::exists(file)) << game->Read(0.1);
    EXPECT_TRUE(fs::exists(run / "replays" / "best-2.plwr"));
    const std::string bytes = ReadAll(file);

    // Sent after the report's reply, and verified by the server.
    std::string verdict;
    for (int i = 0; i < 1200 && verdict != "verified"; ++i) {
        const scorestest::Reply r = scorestest::Get(server.port(), "/replays/1/verdict");
        verdict = r.body.substr(0, r.body.find('\n'));
        if (verdict != "verified") Sleep(0.1);
    }
    EXPECT_EQ(verdict, "verified") << server.Log();
    const scorestest::Reply copy = scorestest::Get(server.port(), "/replays/1");
    EXPECT_EQ(copy.body, bytes);
    const scorestest::Reply page = scorestest::Get(server.port(), "/");
    EXPECT_NE(page.body.find("Replayer"), std::string::npos) << "the verified score is not ranked";

    // F4 ends the program cleanly.
    ASSERT_TRUE(Xdotool("key F4"));
    int status = -1;
    EXPECT_TRUE(game->Wait(60, status));
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(HasSanitizerReport(ReadAll(run / "game.stderr"))) << ReadAll(run / "game.stderr");

    // The same file in the simulator's verifier.
    plimtest::Process sim(std::string(PLIM_BUILD_DIR) + "/plimwick-sim", run.string(), {"--replay", file.string()});
    EXPECT_TRUE(sim.Wait(120, status));
    EXPECT_EQ(status, 0) << sim.Text();
    EXPECT_EQ(sim.Text().rfind("reproduces\n", 0), 0u) << sim.Text();

    // And watched in the desktop program, which ends by itself.
    plimtest::Process watch((bin / "plimwick").string(), run.string(), {"--replay", file.string()},
                            (run / "watch.stderr").string());
    Window shown = x.WaitForWindow("Plimwick", 60);
    ASSERT_NE(shown, 0u);
    Sleep(6.0);
    const Picture watched = Picture::Of(x.display(), shown);
    EXPECT_TRUE(watched.Save(pictures / "replay_02_watched.png"));
    EXPECT_TRUE(watched.Varied());
    EXPECT_TRUE(watch.Wait(300, status)) << watch.Text();
    EXPECT_EQ(status, 0);
    EXPECT_NE(watch.Text().find("reproduces: score "), std::string::npos) << watch.Text();
    EXPECT_FALSE(HasSanitizerReport(ReadAll(run / "watch.stderr"))) << ReadAll(run / "watch.stderr");
}

}  // namespace
