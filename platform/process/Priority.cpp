#include "platform/process/Priority.h"

#include <sys/resource.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace platform::process {

namespace {

constexpr int kHighBelowNormal = 10;
constexpr int kHighestNice = -20;

int NiceOf(id_t thread)
{
    errno = 0;
    const int v = ::getpriority(PRIO_PROCESS, thread);
    return errno == 0 ? v : 0;
}

// The nice value of the process when it was first asked: what "normal" is.
int StartNice()
{
    static const int start = NiceOf(0);
    return start;
}

}  // namespace

int NiceValueOf(ProcessPriority priority)
{
    const int normal = StartNice();
    return priority == ProcessPriority::High ? std::max(normal - kHighBelowNormal, kHighestNice) : normal;
}

int CurrentNiceValue() { return NiceOf(0); }

bool SetProcessPriority(ProcessPriority priority)
{
    const int nice = NiceValueOf(priority);
    bool all = true;
    std::error_code ec;
    // Linux keeps a nice value per thread: each thread of the process is set.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        char* end = nullptr;
        const std::string name = entry.path().filename().string();
        const long tid = std::strtol(name.c_str(), &end, 10);
        if (end == name.c_str() || *end != '\0')
            continue;
        if (::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) != 0 && errno != ESRCH)
            all = false;
    }
    if (ec)
        all = ::setpriority(PRIO_PROCESS, 0, nice) == 0;
    return all;
}

}  // namespace platform::process
