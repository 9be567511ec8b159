// How the program ends: runtime errors, signals and the normal quit.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "engine/graphics/graphics.h"
#include "engine/graphics/headless.h"
#include "engine/runtime/runtime.h"
#include "tests/support/child.h"

namespace {

// Each case runs in a child process, so an ending call ends only the child. Status 255 is how the
// parent sees an exit value whose low eight bits are all set. An empty message prints nothing and
// exits with status 0, which is the normal quit.
TEST(RuntimeError, MessagesAndExitStatuses) {
    // Each case holds the body run in the child, its expected exit status and the exact text it
    // writes to standard output.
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
        // Here exited is true because the child ended through exit. At 76 an aborted child instead
        // reports exited false and the signal number as its status.
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
    }
}

// Handlers are installed only after "before" is printed. The expected output therefore shows that
// earlier line ahead of the error text, and shows that a trapped signal ends the child with status
// 255 rather than by the signal.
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
    // Calling the handler directly with a signal that is not one of the three trapped ones gives
    // the fallback text. Only the output is checked for it.
    auto other = plimtest::RunInChild([] { sighandler(SIGUSR1); });
    EXPECT_EQ(other.out, "Vantor Runtime Error : Unknown signal\n\n");
}

// _Exit ends the child without flushing stdio, so the expected text shows that bbPrint and
// bbDebugLog each wrote their line before returning. The one-unit String comes out as its UTF-8
// bytes.
TEST(RuntimeError, PrintWritesUtf8Lines) {
    auto r = plimtest::RunInChild([] {
        bbPrint(String(u"\u20AC", 1));
        bbDebugLog("x");
        std::_Exit(0);
    });
    EXPECT_EQ(r.out, "\xE2\x82\xAC\nx\n");
}

}  // namespace

namespace {

// bbFatal prints its text with a single newline, with no runtime error prefix and no blank line.
// It then ends as its second argument says: ExitMinusOne exits with status 255, and Abort kills
// the child with SIGABRT.
TEST(RuntimeError, FatalFailuresPrintTheirTextAndEnd) {
    auto status = plimtest::RunInChild([] { bbFatal("glfwInit failed", bbFatalEnd::ExitMinusOne); });
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.status, 255);
    EXPECT_EQ(status.out, "glfwInit failed\n");
    auto aborted = plimtest::RunInChild([] { bbFatal("glfwCreateWindow FAILED!", bbFatalEnd::Abort); });
    EXPECT_FALSE(aborted.exited);
    EXPECT_EQ(aborted.status, SIGABRT);
    EXPECT_EQ(aborted.out, "glfwCreateWindow FAILED!\n");
}

// A warning names its module and is printed the first time its cause occurs;
// each cause is counted apart.
TEST(Warnings, PrintedOncePerCauseWithTheModule) {
    auto r = plimtest::RunInChild([] {
        static bbWarning first("graphics"), second("audio");
        int made = 0;
        // Only the first Report calls its lambda, since "texts made: 1" is printed. Later reports
        // of the same warning neither print nor build their text.
        for (int i = 0; i < 3; ++i) first.Report([&] { return "call " + String(++made); });
        second.Report([] { return String("another cause"); });
        first.Report([] { return String("again"); });
        std::printf("texts made: %d\n", made);
        std::fflush(stdout);
        std::_Exit(0);
    });
    EXPECT_EQ(r.out, "graphics: call 1\naudio: another cause\ntexts made: 1\n");
}

// What the renderer used to drop in silence it now reports, and still draws
// nothing of it.
TEST(Warnings, RendererReportsWhatItDoesNotDraw) {
    auto r = plimtest::RunInChild([] {
        // RearmAll resets the once-only state, so each warning below can print on its first cause.
        bbWarning::RearmAll();
        bbHeadlessGraphics graphics;
        // 3000 floats are 1500 vertices at two floats each, which is over the 1024 limit. The
        // 4000-float call, 2000 vertices, prints nothing because that warning has already fired.
        graphics.DrawPoly(Array<float>(3000));
        graphics.DrawPoly(Array<float>(4000));
        // An empty polygon is not reported at all.
        graphics.DrawPoly(Array<float>(0));
        graphics.DrawSurface(nullptr, 0, 0);
        // DrawSurface2 and DrawPoly2 with no surface add no line to the expected output.
        graphics.DrawSurface2(nullptr, 0, 0, 0, 0, 4, 4);
        graphics.DrawPoly2(Array<float>(12), nullptr, 0, 0);
        // The bb_graphics_ calls below are made only after the render device is set to this
        // object.
        bb_graphics_renderDevice = &graphics;
        bb_graphics_DrawImage(nullptr, 0, 0, 0);
        bb_graphics_DrawImage2(nullptr, 0, 0, 0, 1, 1, 0);
        // A count of 0 shows that none of the rejected calls queued a batch.
        std::printf("pending %d\n", graphics.BatchCount());
        std::fflush(stdout);
        std::_Exit(0);
    });
    EXPECT_EQ(r.out,
              "graphics: DrawPoly with 1500 vertices, limit 1024; not drawn\n"
              "graphics: DrawSurface with no surface; not drawn\n"
              "graphics: DrawImage with no image; not drawn\n"
              "pending 0\n");
}

}  // namespace
