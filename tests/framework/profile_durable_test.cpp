// The stored profile survives the program being killed at any moment: a
// program that saves changing profiles in a loop is killed with SIGKILL at
// random moments, and every time the stored profile must load whole and be
// either the last one saved or the one being saved.
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "framework/profile.h"
#include "tests/framework/fixture.h"
#include "tests/framework/profile_sample.h"
#include "tests/support/process.h"

namespace {

const char *const kSaver = PLIM_PROFILE_SAVER;

// The home and data folders, wherever the store may look for its file.
void PointFoldersAt(const std::string &dir) {
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
}

// The complete lines of a program's output.
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t from = 0, nl;
    while ((nl = text.find('\n', from)) != std::string::npos) {
        lines.push_back(text.substr(from, nl - from));
        from = nl + 1;
    }
    return lines;
}

class ProfileDurability : public plimtest::Framework {};

TEST_F(ProfileDurability, SurvivesBeingKilledWhileSaving) {
    plimtest::ScratchDir dir("plim_profile_kill");
    // This process reads the same file the saver writes: same folders.
    char *cwd = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.str().c_str()), 0);
    PointFoldersAt(dir.str());

    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> pause(0, 40000);  // microseconds into the saving
    constexpr int kRounds = 200;

    int next = 0;  // the first profile number of the coming round
    int landedOnNew = 0, landedOnOld = 0, savesCompleted = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        int completed = -1;
        {
            // Started in the scratch folder with this process's folders, so
            // wherever the store keeps its file it stays inside it.
            plimtest::Process saver(kSaver, dir.str(), {std::to_string(next)});
            ASSERT_NE(saver.Read(60, "\n").find('\n'), std::string::npos) << "the saver never saved";
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
            saver.Kill();
            const std::vector<std::string> lines = Lines(saver.Text());
            ASSERT_FALSE(lines.empty());
            completed = std::stoi(lines.back());
            savesCompleted += static_cast<int>(lines.size());
        }
        const int inProgress = completed + 1;

        ASSERT_FALSE(bb_app_LoadState().Empty());
        // What the load fills, back to start values.
        for (int &v : bb_uzar_UZAR_Set) v = 0;
        for (int &v : bb_uzar_UZAR_Username) v = 0;
        for (int &v : bb_uzar_UZAR_Score) v = 0;
        bb_uzar_UZAR_UserIDA = bb_uzar_UZAR_UserIDB = 0;
        bb_uzar_UZAR_GameNum = 513;
        bb_uzar_Load();
        const int loaded = bb_uzar_UZAR_Set[plimtest::kSampleNumberSlot];
        ASSERT_TRUE(loaded == completed || loaded == inProgress)
            << "loaded profile " << loaded << ", last saved " << completed;
        ASSERT_EQ(plimtest::DiffersFromSample(loaded), "") << "profile " << loaded << " did not load whole";
        (loaded == completed ? landedOnOld : landedOnNew)++;
        next = inProgress + 1;  // numbers never repeat between rounds
    }
    std::printf("%d kills: %d found the last finished profile, %d the one being saved; %d saves finished\n",
                kRounds, landedOnOld, landedOnNew, savesCompleted);
    RecordProperty("kills", kRounds);
    RecordProperty("found_last_finished", landedOnOld);
    RecordProperty("found_in_progress", landedOnNew);
    ASSERT_EQ(chdir(cwd), 0);
    std::free(cwd);
}

}  // namespace
