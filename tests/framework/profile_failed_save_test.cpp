// A profile save that fails for real (a read-only folder, a full disk)
// leaves the profile saved before it whole, is reported once however many
// saves fail, and the next save point tries again and succeeds once the
// folder takes writes again.
//
// Each case runs in a child process: the warning is said once per process,
// and as root the child mounts a small tmpfs of its own in a mount namespace
// of its own, which goes away with it.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/profile.h"
#include "tests/framework/fixture.h"
#include "tests/framework/profile_sample.h"
#include "tests/support/child.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

enum class Failure { ReadOnlyFolder, FullDisk };

// A folder of the child's own: a 1 MB tmpfs when running as root (so that a
// read-only remount and a full disk are real), else a plain folder.
bool MountPrivateTmpfs(const fs::path &folder) {
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") == 0;
}

// Makes saves into the folder fail; false if that could not be arranged.
bool Break(Failure failure, const fs::path &folder, bool root) {
    if (failure == Failure::ReadOnlyFolder) {
        if (root) return mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=1m") == 0;
        return chmod(folder.c_str(), 0555) == 0;
    }
    // Fill every byte the disk has left.
    std::FILE *filler = std::fopen((folder / "filler").c_str(), "wb");
    if (!filler) return false;
    static const char block[4096] = {};
    while (std::fwrite(block, 1, sizeof block, filler) == sizeof block) {
    }
    std::fclose(filler);
    return true;
}

bool Mend(Failure failure, const fs::path &folder, bool root) {
    if (failure == Failure::ReadOnlyFolder) {
        if (root) return mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT, "size=1m") == 0;
        return chmod(folder.c_str(), 0755) == 0;
    }
    return fs::remove(folder / "filler");
}

class ProfileFailedSave : public plimtest::Framework {};

TEST_F(ProfileFailedSave, OldProfileStaysWholeTheFailureIsReportedOnceAndTheNextSaveRetries) {
    const bool root = geteuid() == 0;
    struct Case {
        const char *what;
        Failure failure;
        const char *reason;  // the system's words for the failure
    } cases[] = {
        {"read-only folder", Failure::ReadOnlyFolder, root ? "Read-only file system" : "Permission denied"},
        {"full disk", Failure::FullDisk, "No space left on device"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.failure == Failure::FullDisk && !root) {
            std::printf("skipped: a full disk needs a tmpfs of the test's own, which only root may mount\n");
            continue;
        }
        plimtest::ScratchDir dir("plim_profile_failed_save");
        const fs::path folder = dir.path() / "work";
        fs::create_directories(folder);
        auto r = plimtest::RunInChild([&] {
            if (root && !MountPrivateTmpfs(folder)) {
                std::printf("cannot mount a tmpfs: %s\n", std::strerror(errno));
                std::_Exit(1);
            }
            if (chdir(folder.c_str()) != 0) std::_Exit(2);
            // The store keeps a build tree's profile in the working folder.
            bb_uzar_UZAR_GameNum = 513;
            plimtest::FillSample(1);
            bb_uzar_Save();
            const std::string before = Read(folder / ".vantorstate");
            if (before.empty() || !Break(c.failure, folder, root)) std::_Exit(3);

            plimtest::FillSample(2);
            bb_uzar_Save();
            bb_uzar_Save();
            std::printf("kept whole: %s\n", Read(folder / ".vantorstate") == before ? "yes" : "no");
            std::printf("left beside it: %s\n", fs::exists(folder / ".vantorstate.saving") ? "a temporary file" : "nothing");

            if (!Mend(c.failure, folder, root)) std::_Exit(4);
            bb_uzar_Save();
            bb_uzar_UZAR_Score[0] = 0;
            bb_uzar_Load();
            const std::string differs = plimtest::DiffersFromSample(2);
            std::printf("after the retry: %s\n", differs.empty() ? "profile 2" : differs.c_str());
            std::fflush(stdout);
            std::_Exit(0);
        });
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.out, std::string("app: the profile could not be saved (") + c.reason +
                             "); the one saved before is kept, and the next save tries again\n"
                             "kept whole: yes\n"
                             "left beside it: nothing\n"
                             "after the retry: profile 2\n");
    }
}

}  // namespace
