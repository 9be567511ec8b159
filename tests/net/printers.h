// Readable texts in test failure messages.
#pragma once

#include <ostream>

#include "engine/runtime/bbstring.h"

inline void PrintTo(const String &text, std::ostream *out) { *out << '"' << text.ToUtf8() << '"'; }
