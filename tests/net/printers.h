// Shared test helpers: readable texts in failure messages, and runtime
// errors checked in a child process.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "engine/runtime/bbstring.h"
#include "tests/support/child.h"

inline void PrintTo(const String &text, std::ostream *out) { *out << '"' << text.ToUtf8() << '"'; }

namespace nettest {

// Runs body in a child, which must end with the runtime error message.
inline void ExpectRuntimeError(const std::function<void()> &body, const std::string &message) {
    auto result = plimtest::RunInChild(body);
    EXPECT_TRUE(result.exited) << message;
    EXPECT_EQ(result.status, 255) << message;
    EXPECT_EQ(result.out, "Vantor Runtime Error : " + message + "\n\n");
}

}  // namespace nettest
