#pragma once
// How many threads this process runs, for the tests that check that a whole
// program's shut-down ended every thread its start-up made.

#include <filesystem>
#include <fstream>
#include <string>

namespace platform::testing {

// The threads of the process now, without the toolkit's own image worker
// pool ("Thread (pooled)"): the views' drawing wakes it, and the toolkit
// ends those workers itself.
inline int ProcessThreadCount()
{
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != "Thread (pooled)")
            ++n;
    }
    return n;
}

} // namespace platform::testing
