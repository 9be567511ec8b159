#include "engine/runtime/bberror.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "engine/runtime/bbarray.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLIM_LEAK_CHECK 1
#endif
#endif

#ifdef PLIM_LEAK_CHECK
extern "C" int __lsan_do_recoverable_leak_check();
#endif

namespace {

// The quit below skips exit handlers, and with them the leak checker of a
// sanitized build; such a build runs the check itself first, so a run of the
// real game still reports what it lost, and fails when it lost anything.
void CheckLeaksBeforeQuit() {
#ifdef PLIM_LEAK_CHECK
    if (__lsan_do_recoverable_leak_check() != 0) std::_Exit(23);
#endif
}

}  // namespace

void bbPrint(const String &text) {
    std::string bytes = text.ToUtf8();
    bytes.push_back('\n');
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

void bbDebugLog(const String &text) { bbPrint(text); }

[[noreturn]] void bbError(const String &message) {
    if (message.Empty()) {
        std::fflush(stdout);
        CheckLeaksBeforeQuit();
        // The normal quit ends the program on the spot: nothing is saved or
        // shut down, and no exit handlers run.
        std::_Exit(0);
    }
    std::string bytes = message.ToBytes();
    dbg_error(bytes.c_str());
}

[[noreturn]] void dbg_error(const char *message) {
    std::string line = "Vantor Runtime Error : ";
    line += message;
    // No stack trace is kept, so the trace is the empty line.
    line += '\n';
    bbFatal(String::FromBytes(reinterpret_cast<const unsigned char *>(line.data()), line.size()),
            bbFatalEnd::ExitMinusOne);
}

[[noreturn]] void bbFatal(const String &message, bbFatalEnd end) {
    bbPrint(message);
    if (end == bbFatalEnd::Abort) std::abort();
    // At once: nothing is saved or shut down, and no exit handlers run.
    std::_Exit(-1);
}

void bbWarn(const char *module, const String &text) { bbPrint(String(module) + ": " + text); }

[[noreturn]] void bbArrayIndexError() { bbError("Array index out of range"); }

namespace {

// Signal context: only write(2) and _exit are safe here, so the message is
// written straight to the descriptor (earlier prints were already flushed).
void WriteAll(const char *text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t done = ::write(STDOUT_FILENO, text, left);
        if (done <= 0) return;
        text += done;
        left -= static_cast<std::size_t>(done);
    }
}

}  // namespace

void sighandler(int signal) {
    const char *message = "Unknown signal";
    switch (signal) {
        case SIGSEGV: message = "Memory access violation"; break;
        case SIGILL: message = "Illegal instruction"; break;
        case SIGFPE: message = "Floating point exception"; break;
        default: break;
    }
    WriteAll("Vantor Runtime Error : ");
    WriteAll(message);
    WriteAll("\n\n");
    _exit(-1 & 0xFF);
}

void bbInstallSignalHandlers() {
    std::signal(SIGSEGV, sighandler);
    std::signal(SIGILL, sighandler);
    std::signal(SIGFPE, sighandler);
}
