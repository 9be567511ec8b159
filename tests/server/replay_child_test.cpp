// The verifier's child process on its own, with small stand-in programs: its
// CPU limit ends a program that spins, its system-call filter keeps it from
// opening any socket, its memory limit ends one that grows, and a program
// that is killed or never starts gives no verdict.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "server/replay_verifier.h"
#include "tests/server/harness.h"

namespace {

using scores::ChildResult;

std::string Script(const scorestest::TempDir &dir, const std::string &name, const std::string &body) {
    const std::string path = dir.path() + "/" + name;
    std::ofstream(path) << "#!/bin/bash\n" << body << "\n";
    chmod(path.c_str(), 0755);
    return path;
}

scores::VerifierSettings With(const std::string &program) {
    scores::VerifierSettings s;
    s.program = program;
    s.cpuSeconds = 1;
    s.memoryMb = 256;
    return s;
}

TEST(VerifierChild, LimitsAndFailures) {
    scorestest::TempDir dir;
    struct Case {
        const char *what;
        std::string body;
        ChildResult::Outcome expected;
        std::string line;
    };
    const Case cases[] = {
        {"answers", "read -r -N 5 input; echo \"verdict=damaged got=$input args=$*\"", ChildResult::Outcome::Line,
         "verdict=damaged got=hello args=--max-updates 1728000"},
        {"spins", "while :; do :; done", ChildResult::Outcome::OverCpu, ""},
        {"opens a socket", "if exec 3<>/dev/tcp/127.0.0.1/9; then echo verdict=online; else echo verdict=offline; fi",
         ChildResult::Outcome::Line, "verdict=offline"},
        {"fails", "exit 3", ChildResult::Outcome::Failed, ""},
        {"killed", "kill -9 $$", ChildResult::Outcome::Killed, ""},
        {"says nothing", "true", ChildResult::Outcome::Failed, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ChildResult r = scores::RunVerifierChild(With(Script(dir, "child.sh", c.body)), {'h', 'e', 'l', 'l', 'o'});
        EXPECT_EQ(r.outcome, c.expected) << r.line;
        EXPECT_EQ(r.line, c.line);
    }
    const ChildResult missing = scores::RunVerifierChild(With(dir.path() + "/no-such-program"), {});
    EXPECT_EQ(missing.outcome, ChildResult::Outcome::Failed);
}

TEST(VerifierChild, MemoryLimit) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "a sanitized server runs its verifier without the address-space limit";
#endif
#endif
    scorestest::TempDir dir;
    // Holds about 60 MB in one variable: within 1 GB, past 64 MB.
    const std::string program =
        Script(dir, "grow.sh", "x=$(head -c 60000000 /dev/zero | tr '\\0' a); echo verdict=grew ${#x}");
    scores::VerifierSettings s = With(program);
    s.cpuSeconds = 60;
    s.memoryMb = 1024;
    const ChildResult roomy = scores::RunVerifierChild(s, {});
    EXPECT_EQ(roomy.line, "verdict=grew 60000000");
    s.memoryMb = 64;
    const ChildResult tight = scores::RunVerifierChild(s, {});
    EXPECT_NE(tight.line, "verdict=grew 60000000");
    EXPECT_NE(tight.outcome, ChildResult::Outcome::OverCpu);
}

}  // namespace
