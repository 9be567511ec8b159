// How the program ends: runtime errors, signals and the normal quit.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include "engine/runtime/runtime.h"
#include "tests/support/child.h"

namespace {

TEST(RuntimeError, MessagesAndExitStatuses) {
    struct Case {
        std::function<void()> body;
        int status;
        std::string out;
    } cases[] = {
        {[] { bbError("Bad"); }, 255, "Vantor Runtime Error : Bad\n\n"},
        {[] { bbError(""); }, 0, ""},
        {[] { bbError(String(u"\u0141x", 2)); }, 255, "Vantor Runtime Error : Ax\n\n"},  // low byte only
        {[] { dbg_error("direct"); }, 255, "Vantor Runtime Error : direct\n\n"},
    };
    for (const Case &c : cases) {
        auto r = plimtest::RunInChild(c.body);
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(RuntimeError, TrappedSignalsPrintTheirMessage) {
    struct Case {
        int signal;
        const char *message;
    } cases[] = {{SIGSEGV, "Memory access violation"},
                 {SIGILL, "Illegal instruction"},
                 {SIGFPE, "Floating point exception"}};
    for (const Case &c : cases) {
        auto r = plimtest::RunInChild([&] {
            bbPrint("before");
            bbInstallSignalHandlers();
            std::raise(c.signal);
        });
        EXPECT_TRUE(r.exited) << c.message;
        EXPECT_EQ(r.status, 255) << c.message;
        EXPECT_EQ(r.out, std::string("before\nVantor Runtime Error : ") + c.message + "\n\n");
    }
    auto other = plimtest::RunInChild([] { sighandler(SIGUSR1); });
    EXPECT_EQ(other.out, "Vantor Runtime Error : Unknown signal\n\n");
}

TEST(RuntimeError, PrintWritesUtf8Lines) {
    auto r = plimtest::RunInChild([] {
        bbPrint(String(u"\u20AC", 1));
        bbDebugLog("x");
        std::_Exit(0);
    });
    EXPECT_EQ(r.out, "\xE2\x82\xAC\nx\n");
}

}  // namespace
