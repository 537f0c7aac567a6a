#pragma once
// Runs one test of a test program in a child process of its own: the
// environment variable tells the child it is the child (the parent's copy
// of the test skips on it).

#include "platform/process/Program.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

namespace vantu::test {

// Starts `program` with only `test` (a gtest filter) and `variable` set to
// `value`; the child's exit status, -1 when it did not start, none when it
// did not end in time.
inline std::optional<int> RunChildTest(const char* program, const char* test, const char* variable,
                                       const char* value = "1")
{
    ::setenv(variable, value, 1);
    auto child = platform::process::StartProgram(program, {std::string("--gtest_filter=") + test});
    ::unsetenv(variable);
    if (!child)
        return -1;
    return platform::process::WaitForProgram(*child, std::chrono::seconds(200));
}

} // namespace vantu::test
