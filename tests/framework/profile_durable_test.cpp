// The stored profile survives the program being killed at any moment: a
// program that saves changing profiles in a loop is killed with SIGKILL at
// random moments, and every time the stored profile must load whole and be
// either the last one saved or the one being saved.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "framework/profile.h"
#include "tests/framework/fixture.h"
#include "tests/framework/profile_sample.h"

namespace {

const char *const kSaver = PLIM_PROFILE_SAVER;

// The home and data folders, wherever the store may look for its file.
void PointFoldersAt(const std::string &dir) {
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
}

// A run of the saver in `dir`, with the home and data folders there too, so
// wherever the store keeps its file it stays inside the scratch folder.
class Saver {
public:
    Saver(const std::string &dir, const std::vector<std::string> &args) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            if (chdir(dir.c_str()) != 0) _exit(126);
            PointFoldersAt(dir);
            std::vector<char *> argv;
            argv.push_back(const_cast<char *>(kSaver));
            for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(kSaver, argv.data());
            _exit(127);
        }
        close(fds[1]);
        out_ = fds[0];
    }
    ~Saver() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }
    Saver(const Saver &) = delete;
    Saver &operator=(const Saver &) = delete;

    // Reads output until it holds a complete line or the program ends; the
    // lines so far.
    std::vector<std::string> Lines(bool untilEnd, double seconds = 60) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (!untilEnd && text_.find('\n') != std::string::npos) break;
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char buffer[4096];
            ssize_t n = read(out_, buffer, sizeof buffer);
            if (n <= 0) break;
            text_.append(buffer, static_cast<std::size_t>(n));
        }
        return Split();
    }
    // Kills the program and reads everything it printed before.
    std::vector<std::string> Kill() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return Lines(true, 5);
    }

private:
    std::vector<std::string> Split() const {
        std::vector<std::string> lines;
        std::size_t from = 0, nl;
        while ((nl = text_.find('\n', from)) != std::string::npos) {
            lines.push_back(text_.substr(from, nl - from));
            from = nl + 1;
        }
        return lines;
    }
    pid_t pid_ = -1;
    int out_ = -1;
    std::string text_;
};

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
            Saver saver(dir.str(), {std::to_string(next)});
            ASSERT_FALSE(saver.Lines(false).empty()) << "the saver never saved";
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
            const std::vector<std::string> lines = saver.Kill();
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
