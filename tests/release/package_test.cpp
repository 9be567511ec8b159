// The Debian package, unpacked into a throwaway root: what it installs where,
// that the desktop entry, the AppStream metadata and the manual page pass
// Debian's own checkers, and that the installed game starts under the display
// and closes when the window manager asks it to, with exit status 0.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "tests/support/process.h"
#include "tests/support/x11.h"

namespace fs = std::filesystem;

namespace {

const fs::path kOut = PLIM_PACKAGE_DIR;
const fs::path kRoot = kOut / "root";

struct ShellResult {
    int status = -1;
    std::string out;
};

// Runs a shell command; its standard output and error are returned.
ShellResult Shell(const std::string &command) {
    ShellResult r;
    std::FILE *p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
    int raw = pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

std::string Read(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Built by appending: g++ 12 at -O3 takes `"'" + text` for an overlapping
// copy and fails the build with a -Wrestrict false positive (a known fault
// of that compiler, not of this code).
std::string Quote(const fs::path &path) {
    std::string quoted(1, '\'');
    quoted += path.string();
    quoted += '\'';
    return quoted;
}

// Width and height from a PNG's header.
std::pair<int, int> PngSize(const fs::path &path) {
    std::string bytes = Read(path);
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    auto be = [&](std::size_t at) {
        return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
    };
    return {be(16), be(20)};
}

// Other tests may have windows of the same title open on the display at the
// same time: the installed game's window is the one whose owner
// (_NET_WM_PID) runs the installed executable.
Window FindWindowOf(Display *display, Window parent, const fs::path &exe) {
    Window root, up, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char *name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            const bool titled = std::string(name) == "Plimwick";
            XFree(name);
            Atom type;
            int format;
            unsigned long items, after;
            unsigned char *data = nullptr;
            if (titled &&
                XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &data) == Success &&
                data && items == 1) {
                const long pid = *reinterpret_cast<long *>(data);
                std::error_code error;
                const fs::path running = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
                XWindowAttributes attributes;
                if (!error && running == exe && XGetWindowAttributes(display, children[i], &attributes) &&
                    attributes.map_state == IsViewable)
                    found = children[i];
            }
            if (data) XFree(data);
        }
        if (!found) found = FindWindowOf(display, children[i], exe);
    }
    if (children) XFree(children);
    return found;
}

Window WaitForWindowOf(Display *display, const fs::path &exe, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
        if (Window w = FindWindowOf(display, DefaultRootWindow(display), exe)) return w;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return 0;
}

TEST(Package, ControlFieldsAndLibraryDependencies) {
    const fs::path deb = kOut / "plimwick.deb";
    ASSERT_TRUE(fs::exists(deb)) << "the package was not built: see " << (kOut / "build.log");
    ShellResult fields = Shell("dpkg-deb -f " + Quote(deb) + " Package Section Architecture Depends Version");
    ASSERT_EQ(fields.status, 0) << fields.out;
    EXPECT_NE(fields.out.find("Package: plimwick\n"), std::string::npos) << fields.out;
    EXPECT_NE(fields.out.find("Section: games\n"), std::string::npos) << fields.out;
    // The libraries the game links, found by dpkg-shlibdeps.
    for (const char *lib : {"libglfw3", "libopenal1", "libc6", "libstdc++6"})
        EXPECT_NE(fields.out.find(lib), std::string::npos) << lib << " missing from\n" << fields.out;
    // Every dependency is satisfied on this machine, which is what let the
    // unpacked game below start.
    ShellResult check = Shell("dpkg-checkbuilddeps -d \"$(dpkg-deb -f " + Quote(deb) + " Depends)\" /dev/null");
    EXPECT_EQ(check.status, 0) << check.out;
}

TEST(Package, InstallsTheGameWhereDebianGamesGo) {
    // The command on the PATH leads to the executable, whose folder holds the
    // data (through a relative link into share/) and the installed marker.
    const fs::path command = kRoot / "usr/games/plimwick";
    ASSERT_TRUE(fs::is_symlink(command));
    EXPECT_TRUE(fs::read_symlink(command).is_relative());
    EXPECT_EQ(fs::canonical(command), fs::canonical(kRoot / "usr/lib/games/plimwick/plimwick"));
    EXPECT_EQ(access(command.c_str(), X_OK), 0);
    const fs::path data = kRoot / "usr/lib/games/plimwick/data";
    ASSERT_TRUE(fs::is_symlink(data));
    EXPECT_EQ(fs::canonical(data), fs::canonical(kRoot / "usr/share/games/plimwick/data"));
    for (const char *file : {"513/gfx.png", "513/sfx/Learning1.ogg", "common/096.wav", "dravo_font.png"})
        EXPECT_TRUE(fs::is_regular_file(data / file)) << file;
    EXPECT_TRUE(fs::is_regular_file(kRoot / "usr/lib/games/plimwick/installed"));
    // Nothing lands outside /usr.
    std::set<std::string> top;
    for (auto &entry : fs::directory_iterator(kRoot)) top.insert(entry.path().filename().string());
    EXPECT_EQ(top, std::set<std::string>{"usr"});
    // The executable is stripped.
    ShellResult file = Shell("file -L " + Quote(command));
    EXPECT_NE(file.out.find(", stripped"), std::string::npos) << file.out;
}

TEST(Package, DesktopEntryIconMetadataAndManualPagePassTheirCheckers) {
    const fs::path desktop = kRoot / "usr/share/applications/org.plimwick.Plimwick.desktop";
    ASSERT_TRUE(fs::exists(desktop));
    ShellResult valid = Shell("desktop-file-validate " + Quote(desktop));
    EXPECT_EQ(valid.status, 0) << valid.out;
    EXPECT_EQ(valid.out, "");
    EXPECT_NE(Read(desktop).find("\nExec=plimwick\n"), std::string::npos);

    const fs::path metainfo = kRoot / "usr/share/metainfo/org.plimwick.Plimwick.metainfo.xml";
    ShellResult meta = Shell("appstreamcli validate --no-net " + Quote(metainfo));
    EXPECT_EQ(meta.status, 0) << meta.out;

    for (int size : {32, 48, 64, 128, 256}) {
        const std::string s = std::to_string(size);
        const fs::path icon = kRoot / ("usr/share/icons/hicolor/" + s + "x" + s + "/apps/org.plimwick.Plimwick.png");
        EXPECT_EQ(PngSize(icon), std::make_pair(size, size)) << icon;
    }

    const fs::path man = kRoot / "usr/share/man/man6/plimwick.6.gz";
    ASSERT_TRUE(fs::exists(man));
    ShellResult page = Shell("MANWIDTH=80 man --warnings -l " + Quote(man) + " | col -b");
    EXPECT_EQ(page.status, 0) << page.out;
    EXPECT_EQ(page.out.find("warning"), std::string::npos) << page.out;
    for (const char *text : {"F11", "XDG_DATA_HOME", "SYNOPSIS"})
        EXPECT_NE(page.out.find(text), std::string::npos) << text;

    EXPECT_TRUE(fs::is_regular_file(kRoot / "usr/share/doc/plimwick/copyright"));
    EXPECT_TRUE(fs::is_regular_file(kRoot / "usr/share/doc/plimwick/changelog.gz"));
}

// The installed game, started the way a desktop starts it: from the command
// link, in a home folder of its own. Closing its window ends it with status
// 0. A profile left in the start folder by a copy run from a build tree is
// either still there untouched or moved whole into the user's data folder,
// never lost, and the installed files are left alone.
TEST(Package, InstalledGameStartsAndClosesFromTheDisplay) {
    plimtest::XSession x;
    ASSERT_TRUE(x) << "no display";
    const fs::path home = kOut / "home";
    fs::remove_all(home);
    fs::create_directories(home);
    const std::string old = "UZAR_v2.0|profile from a build tree|\xC3\xA9|end";
    std::ofstream(home / ".vantorstate", std::ios::binary) << old;
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_DATA_HOME");

    auto listing = [] {
        std::set<std::string> files;
        for (auto &entry : fs::recursive_directory_iterator(kRoot)) files.insert(entry.path().string());
        return files;
    };
    const std::set<std::string> before = listing();

    plimtest::Process game((kRoot / "usr/games/plimwick").string(), home.string());
    ASSERT_TRUE(game.Started());
    Window w = WaitForWindowOf(x.display(), fs::canonical(kRoot / "usr/lib/games/plimwick/plimwick"), 60);
    ASSERT_NE(w, 0u) << "no window; the game printed:\n" << game.Read(1);
    // A picture of the running game for the record.
    Shell("import -window " + std::to_string(w) + " " + Quote(kOut / "installed_game.png"));
    // A close request that arrives while the game is still starting up may
    // go unheard, as a click on the close button would: ask again, as a
    // player would click again, until it ends.
    // A request that crosses the window's end is an X error to be ignored.
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    int status = -1;
    bool ended = false;
    for (int ask = 0; ask < 60 && !ended; ++ask) {
        x.RequestClose(w);
        ended = game.Wait(1, status);
    }
    ASSERT_TRUE(ended) << "the game did not end; it printed:\n" << game.Text();
    EXPECT_EQ(status, 0) << game.Text();
    EXPECT_EQ(game.Text().find("Runtime Error"), std::string::npos) << game.Text();

    const fs::path moved = home / ".local/share/plimwick/.vantorstate";
    if (fs::exists(moved)) {
        EXPECT_EQ(Read(moved), old);
        EXPECT_FALSE(fs::exists(home / ".vantorstate"));
    } else {
        EXPECT_EQ(Read(home / ".vantorstate"), old);
    }
    EXPECT_EQ(listing(), before);
}

}  // namespace
