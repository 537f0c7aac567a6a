#pragma once
// One test of a test program run in a child process of its own, for the
// tests of a whole program run whose links and hubs start once per process:
// the environment variable tells the child it is the child (the parent's
// copy of the test skips on it).

#include "platform/process/Program.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

namespace platform::testing {

// Starts the test program `program` with only the tests of `filter` (a gtest
// filter) and `variable` set to `value`; the child's exit status, none when
// it could not start or did not end within `limit`.
inline std::optional<int> RunChildTest(const std::string& program, const std::string& filter, const char* variable,
                                       const char* value, std::chrono::seconds limit)
{
    ::setenv(variable, value, 1);
    auto child = platform::process::StartProgram(program, {"--gtest_filter=" + filter});
    ::unsetenv(variable);
    if (!child)
        return std::nullopt;
    return platform::process::WaitForProgram(*child, limit);
}

} // namespace platform::testing
