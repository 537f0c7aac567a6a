#pragma once
// The process's scheduling priority, as the programs' "high priority"
// setting asks for it. Linux has no priority classes: normal is the nice
// value the process started with, high is ten below it (at most -20), set on
// every thread of the process (threads made later inherit it from the thread
// that makes them). Raising the priority needs the CAP_SYS_NICE capability
// or a nice limit (RLIMIT_NICE) that allows it; without either the threads
// keep the priority they have and the call says so.

namespace platform::process {

enum class ProcessPriority { Normal, High };

// True when every thread of the process took the priority.
bool SetProcessPriority(ProcessPriority priority);

// The nice value the priority stands for, and the calling thread's now.
int NiceValueOf(ProcessPriority priority);
int CurrentNiceValue();

}  // namespace platform::process
