// Console output and the runtime error path: every broken precondition ends
// the process here. An empty message is the program's normal quit.
#pragma once

#include "engine/runtime/bbstring.h"

// Writes text as UTF-8 plus a line end to standard output and flushes it.
void bbPrint(const String &text);
void bbDebugLog(const String &text);

// Empty message: exit at once with status 0. Otherwise print
// "Vantor Runtime Error : " + message and an empty line and exit with -1.
[[noreturn]] void bbError(const String &message);
[[noreturn]] void dbg_error(const char *message);

// Installs the handler for SIGSEGV, SIGILL and SIGFPE.
void bbInstallSignalHandlers();
void sighandler(int signal);
