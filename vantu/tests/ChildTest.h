#pragma once
// Vantu's tests of a whole program run, each in a child process of its own
// (platform/testing/ChildTest.h), given at most 200 seconds.

#include "platform/testing/ChildTest.h"

#include <chrono>
#include <optional>

namespace vantu::test {

// Starts `program` with only `test` (a gtest filter) and `variable` set to
// `value`; the child's exit status, none when it did not start or did not
// end in time.
inline std::optional<int> RunChildTest(const char* program, const char* test, const char* variable,
                                       const char* value = "1")
{
    return platform::testing::RunChildTest(program, test, variable, value, std::chrono::seconds(200));
}

} // namespace vantu::test
