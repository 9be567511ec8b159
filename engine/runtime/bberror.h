// Console output and the one way the engine reports trouble:
// - a broken precondition is a runtime error (bbError): the report, then the
//   process ends with status -1 (an empty message is the normal quit);
// - a failure the program cannot go on from, with its own fixed text
//   (bbFatal): that text, then status -1 or an abort;
// - anything the program survives is a warning (bbWarning): one line naming
//   the module, printed the first time its cause occurs, so that something
//   dropped or ignored is visible without changing what happens.
// Every report is a line on standard output, flushed at once.
#pragma once

#include <atomic>

#include "engine/runtime/bbstring.h"

// Writes text as UTF-8 plus a line end to standard output and flushes it.
void bbPrint(const String &text);
void bbDebugLog(const String &text);

// Empty message: exit at once with status 0. Otherwise print
// "Vantor Runtime Error : " + message and an empty line and exit with -1.
[[noreturn]] void bbError(const String &message);
[[noreturn]] void dbg_error(const char *message);

// How bbFatal ends the process.
enum class bbFatalEnd {
    ExitMinusOne,  // exit status -1
    Abort,         // the platform's abnormal termination
};

// Prints message as it is and ends the process at once.
[[noreturn]] void bbFatal(const String &message, bbFatalEnd end);

// Prints "<module>: <text>".
void bbWarn(const char *module, const String &text);

// One cause of warnings, kept where it is detected (a static at the check):
//   static bbWarning tooMany("graphics");
//   tooMany.Report([&] { return "DrawPoly with " + String(n) + " vertices, limit 1024"; });
// The text is only made for the first report. Safe from any thread.
class bbWarning {
public:
    explicit constexpr bbWarning(const char *module) : module_(module) {}
    bbWarning(const bbWarning &) = delete;
    bbWarning &operator=(const bbWarning &) = delete;

    template <class Describe>
    void Report(Describe describe) {
        const int now = round_.load(std::memory_order_relaxed);
        int seen = reportedIn_.load(std::memory_order_relaxed);
        if (seen != now && reportedIn_.compare_exchange_strong(seen, now)) bbWarn(module_, describe());
    }

    // Every cause may be reported once more (a test's fresh start).
    static void RearmAll() { round_.fetch_add(1); }

private:
    const char *module_;
    // The round in which this cause was last reported; rounds start at 1.
    std::atomic<int> reportedIn_{0};
    static inline std::atomic<int> round_{1};
};

// Installs the handler for SIGSEGV, SIGILL and SIGFPE.
void bbInstallSignalHandlers();
void sighandler(int signal);
