// Where the stored state lives (the working folder for a copy run from its
// build tree, the user's data folder for an installed one), how an old
// profile is moved, and what interrupted saves leave behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/app/bbgame.h"
#include "engine/files/files.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path &name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void Write(const fs::path &name, const std::string &bytes) { std::ofstream(name, std::ios::binary) << bytes; }

std::vector<std::string> Names(const fs::path &folder) {
    std::vector<std::string> names;
    if (fs::exists(folder))
        for (auto &entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A working folder, an application folder (with or without the install
// marker) and a home folder, all fresh, with HOME and XDG_DATA_HOME pointed
// into them for the test's duration.
class StateStore : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        root_ = fs::temp_directory_path() / ("plim_store_" + std::to_string(getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        for (const char *d : {"work", "app", "home"}) fs::create_directories(root_ / d);
        fs::current_path(root_ / "work");
        Keep("HOME");
        Keep("XDG_DATA_HOME");
        setenv("HOME", (root_ / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "xdg").c_str(), 1);
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(root_);
        for (auto &[name, value] : saved_)
            value.second ? setenv(name.c_str(), value.first.c_str(), 1) : unsetenv(name.c_str());
    }
    void Keep(const std::string &name) {
        const char *v = std::getenv(name.c_str());
        saved_.push_back({name, {v ? v : "", v != nullptr}});
    }
    String Installed() {
        Write(root_ / "app" / bbInstalledMarker, "installed\n");
        return String((root_ / "app").c_str());
    }
    String BuildTree() { return String((root_ / "app").c_str()); }
    fs::path Here() const { return root_ / "work" / ".vantorstate"; }
    fs::path InData() const { return root_ / "xdg" / "plimwick" / ".vantorstate"; }

    fs::path old_, root_;
    std::vector<std::pair<std::string, std::pair<std::string, bool>>> saved_;
};

TEST_F(StateStore, BuildTreeKeepsTheProfileInTheWorkingFolder) {
    String app = BuildTree();
    EXPECT_EQ(bbStateFilePath(app), String("./.vantorstate"));
    EXPECT_EQ(bbSaveState(app, "UZAR_v2.0|here"), 0);
    EXPECT_EQ(Read(Here()), "UZAR_v2.0|here");
    EXPECT_EQ(bbLoadState(app), String("UZAR_v2.0|here"));
    EXPECT_FALSE(fs::exists(root_ / "xdg"));  // the user's data folder is not even looked at
    // The game object goes through the same store, from its own folder.
    BBGame game;
    EXPECT_EQ(game.LoadState(), String("UZAR_v2.0|here"));
}

TEST_F(StateStore, InstalledCopyCreatesItsFolderOnTheFirstSave) {
    String app = Installed();
    EXPECT_EQ(bbLoadState(app), String());
    EXPECT_FALSE(fs::exists(root_ / "xdg"));  // loading creates nothing
    EXPECT_EQ(bbSaveState(app, String(u"UZAR_v2.0|\u20AC", 11)), 0);
    EXPECT_EQ(Read(InData()), "UZAR_v2.0|\xE2\x82\xAC");
    EXPECT_EQ(fs::status(root_ / "xdg" / "plimwick").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(bbLoadState(app), String(u"UZAR_v2.0|\u20AC", 11));
    EXPECT_EQ(Names(root_ / "work"), std::vector<std::string>{});
    EXPECT_EQ(Names(root_ / "xdg" / "plimwick"), std::vector<std::string>{".vantorstate"});
}

TEST_F(StateStore, InstalledCopyFallsBackToTheHomeFolder) {
    String app = Installed();
    const fs::path inHome = root_ / "home" / ".local" / "share" / "plimwick" / ".vantorstate";
    for (const char *xdg : {static_cast<const char *>(nullptr), "", "relative/data"}) {
        xdg ? setenv("XDG_DATA_HOME", xdg, 1) : unsetenv("XDG_DATA_HOME");
        fs::remove_all(root_ / "home" / ".local");
        EXPECT_EQ(bbSaveState(app, "UZAR_v2.0|home"), 0) << (xdg ? xdg : "(unset)");
        EXPECT_EQ(Read(inHome), "UZAR_v2.0|home");
        EXPECT_EQ(bbStateFilePath(app), String(inHome.c_str()));
    }
    EXPECT_FALSE(fs::exists(root_ / "work" / "relative"));
}

TEST_F(StateStore, OldProfileIsMovedWholeOnFirstUse) {
    // Not valid UTF-8 and larger than one read block: the move copies bytes,
    // it does not decode and re-encode them.
    std::string old = "UZAR_v2.0|\xE9|" + std::string(10000, 'q') + "|end";
    Write(Here(), old);
    String app = Installed();
    String text = bbLoadState(app);
    EXPECT_EQ(text.Length(), static_cast<int>(old.size()));
    EXPECT_EQ(Read(InData()), old);
    EXPECT_FALSE(fs::exists(Here()));
    EXPECT_EQ(Names(root_ / "xdg" / "plimwick"), std::vector<std::string>{".vantorstate"});
    // From now on the new place is used.
    EXPECT_EQ(bbSaveState(app, "UZAR_v2.0|next"), 0);
    EXPECT_EQ(Read(InData()), "UZAR_v2.0|next");
    EXPECT_FALSE(fs::exists(Here()));
}

TEST_F(StateStore, ProfileInTheNewPlaceWinsAndTheOldOneIsLeftAlone) {
    Write(Here(), "UZAR_v2.0|old");
    fs::create_directories(InData().parent_path());
    Write(InData(), "UZAR_v2.0|new");
    String app = Installed();
    EXPECT_EQ(bbLoadState(app), String("UZAR_v2.0|new"));
    EXPECT_EQ(bbSaveState(app, "UZAR_v2.0|newer"), 0);
    EXPECT_EQ(Read(InData()), "UZAR_v2.0|newer");
    EXPECT_EQ(Read(Here()), "UZAR_v2.0|old");
}

TEST_F(StateStore, FailedMoveKeepsUsingTheOldProfile) {
    Write(Here(), "UZAR_v2.0|old");
    // The data folder cannot be made: a plain file stands where it would go.
    Write(root_ / "blocked", "not a folder");
    setenv("XDG_DATA_HOME", (root_ / "blocked").c_str(), 1);
    String app = Installed();
    EXPECT_EQ(bbLoadState(app), String("UZAR_v2.0|old"));
    EXPECT_EQ(Read(Here()), "UZAR_v2.0|old");
    EXPECT_EQ(bbSaveState(app, "UZAR_v2.0|saved"), 0);
    EXPECT_EQ(Read(Here()), "UZAR_v2.0|saved");
    EXPECT_EQ(Names(root_ / "work"), std::vector<std::string>{".vantorstate"});
    EXPECT_EQ(Read(root_ / "blocked"), "not a folder");

    // Once the way is clear the next use moves it.
    setenv("XDG_DATA_HOME", (root_ / "xdg").c_str(), 1);
    EXPECT_EQ(bbLoadState(app), String("UZAR_v2.0|saved"));
    EXPECT_EQ(Read(InData()), "UZAR_v2.0|saved");
    EXPECT_FALSE(fs::exists(Here()));
}

TEST_F(StateStore, SomethingElseInTheTemporaryFilesPlaceFailsTheSaveAndKeepsTheProfile) {
    String app = BuildTree();
    ASSERT_EQ(bbSaveState(app, "UZAR_v2.0|kept"), 0);
    fs::create_directory(root_ / "work" / ".vantorstate.saving");
    EXPECT_EQ(bbSaveState(app, "UZAR_v2.0|lost"), -1);
    fs::remove(root_ / "work" / ".vantorstate.saving");
    ASSERT_EQ(mkfifo((root_ / "work" / ".vantorstate.saving").c_str(), 0600), 0);
    EXPECT_EQ(bbSaveState(app, "UZAR_v2.0|lost"), -1);  // fails at once, waits for no reader
    fs::remove(root_ / "work" / ".vantorstate.saving");
    fs::create_symlink("elsewhere", root_ / "work" / ".vantorstate.saving");
    EXPECT_EQ(bbSaveState(app, "UZAR_v2.0|lost"), -1);
    EXPECT_FALSE(fs::exists(root_ / "work" / "elsewhere"));
    EXPECT_EQ(Read(Here()), "UZAR_v2.0|kept");
}

// A program saving its profile again and again is killed outright at many
// different moments. Whatever moment the kill lands on, the profile is one
// complete earlier save and at most one temporary file lies beside it.
TEST_F(StateStore, KilledSavesLeaveTheProfileWholeAndAtMostOneTemporaryFile) {
    String app = Installed();
    // Two different whole profiles, saved in turn.
    const std::string padding(64000, 'p');
    const std::string whole[2] = {"UZAR_v2.0|first|" + padding + "|end", "UZAR_v2.0|second|" + padding + "|end"};
    const fs::path folder = InData().parent_path();
    const int kills = 220;
    int tempSeen = 0;
    for (int round = 0; round < kills; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(ready[0]);
            const String texts[2] = {String(whole[0].c_str()), String(whole[1].c_str())};
            for (long i = 0;; ++i) {
                if (bbSaveState(app, texts[i % 2]) != 0) _exit(3);
                if (i == 0) {
                    (void)!write(ready[1], "r", 1);
                    close(ready[1]);
                }
            }
        }
        close(ready[1]);
        char c;
        ASSERT_EQ(read(ready[0], &c, 1), 1);  // one save done: the profile exists
        close(ready[0]);
        // Land the kill at a different point of the save cycle each round,
        // spread over a few whole saves.
        usleep(static_cast<useconds_t>((round * 7919) % 40000));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself: " << status;

        const std::string profile = Read(InData());
        ASSERT_TRUE(profile == whole[0] || profile == whole[1])
            << "profile damaged by kill " << round << ": " << profile.size() << " bytes";
        std::vector<std::string> names = Names(folder);
        ASSERT_LE(names.size(), 2u) << "kill " << round;
        ASSERT_EQ(names.front(), ".vantorstate");
        if (names.size() == 2) {
            EXPECT_EQ(names.back(), ".vantorstate.saving");
            ++tempSeen;
        }
    }
    // How often a kill caught a save half-way (not asserted: it depends on timing).
    std::printf("kills that interrupted a save: %d of %d\n", tempSeen, kills);
    RecordProperty("interrupted_saves", tempSeen);
    // The next save reuses the leftover and clears it.
    EXPECT_EQ(bbSaveState(app, "UZAR_v2.0|after"), 0);
    EXPECT_EQ(Names(folder), std::vector<std::string>{".vantorstate"});
    EXPECT_EQ(bbLoadState(app), String("UZAR_v2.0|after"));
    EXPECT_TRUE(Names(root_ / "work").empty());
}

// Two programs saving the same profile at once take turns on the temporary
// file: every result is one whole save by one of them.
TEST_F(StateStore, TwoSaversAtOnceNeverMixTheirBytes) {
    String app = BuildTree();
    std::vector<pid_t> pids;
    for (char who : {'a', 'b'}) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0; i < 150; ++i)
                if (bbSaveState(app, String(std::string(50000 + i * 13, who).c_str())) != 0) _exit(3);
            _exit(0);
        }
        pids.push_back(pid);
    }
    for (int i = 0; i < 100; ++i) {
        std::string now = Read(Here());
        if (now.empty()) continue;  // not saved yet
        EXPECT_TRUE(now.find_first_not_of(now[0]) == std::string::npos && (now.size() - 50000) % 13 == 0)
            << now.size();
        usleep(500);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(Names(root_ / "work"), std::vector<std::string>{".vantorstate"});
}

}  // namespace
