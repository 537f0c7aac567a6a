/*
 * Runs the program's start, stop, load and save sequences and lets worker threads sleep until a
 * running counter drops to 0. Each sequence is a step list installed through SetSteps and walked
 * by one shared Run, which records the names of the steps it runs. The sleeping side is
 * process-wide: a single mutex and condition variable serve every ApplicationModules object, and a
 * sleeper names the counter it cares about. A per-object lock guards the configuration path and
 * the trace, and is not held while a step or the dialog runs.
 */
#include "core/app/ApplicationModules.h"

#include <chrono>
#include <condition_variable>

namespace nerivade {

namespace {

// One wake for every paused worker of the process: a stop is rare, and each
// sleeper checks its own counter.
std::mutex& PauseLock()
{
    // Built on first use, so a worker may pause during static initialisation of other files
    // without meeting an unconstructed mutex.
    static std::mutex lock;
    return lock;
}

std::condition_variable& PauseWake()
{
    static std::condition_variable wake;
    return wake;
}

} // namespace

void ApplicationModules::SetRunningCounter(int value)
{
    running_.store(value);
    // The store happens outside the lock, so a sleeper may have just read the old counter and not
    // yet be waiting. Taking and releasing the lock before the notify lets that sleeper reach its
    // wait first; without it the wake could be lost and the pause would last its full time.
    if (value == 0) {
        { std::lock_guard<std::mutex> hold(PauseLock()); }
        PauseWake().notify_all();
    }
}

bool ApplicationModules::PauseWhileRunning(const std::atomic<int>& counter, int ms)
{
    std::unique_lock<std::mutex> hold(PauseLock());
    // The predicate is tested before sleeping and after each wake, so a counter already at 0
    // returns at once and a wake meant for another counter resumes the sleep. A zero or negative
    // ms just tests the counter.
    PauseWake().wait_for(hold, std::chrono::milliseconds(ms > 0 ? ms : 0),
                         [&counter] { return counter.load() == 0; });
    return counter.load() != 0;
}

bool ApplicationModules::WaitWhileRunning(const std::atomic<int>& counter, const std::function<bool()>& until)
{
    std::unique_lock<std::mutex> hold(PauseLock());
    // `until` is called with the process-wide pause lock held. It must be short and must not call
    // WakePaused, SetRunningCounter(0) or a pause function, since the mutex is not recursive.
    PauseWake().wait(hold, [&] { return counter.load() == 0 || until(); });
    return counter.load() != 0;
}

void ApplicationModules::WakePaused()
{
    { std::lock_guard<std::mutex> hold(PauseLock()); }
    PauseWake().notify_all();
}

void ApplicationModules::SetSteps(Sequence sequence, std::vector<Step> steps)
{
    // Replaces the whole list without locking, while Run iterates over it directly, so a sequence
    // must not be replaced while it is running. The enum value is the array index: a new Sequence
    // needs a larger steps_ array.
    steps_[static_cast<int>(sequence)] = std::move(steps);
}

const std::vector<ApplicationModules::Step>& ApplicationModules::Steps(Sequence sequence) const
{
    return steps_[static_cast<int>(sequence)];
}

void ApplicationModules::Run(Sequence sequence)
{
    // A step has no failure path of its own: the sequence always goes on.
    for (const Step& step : steps_[static_cast<int>(sequence)]) {
        if (!step.run)
            continue;
        {
            // The name is recorded before the step runs, so during a step that hangs the trace
            // already ends with its name. The lock is released before the step, which can
            // therefore read or set the configuration file itself.
            std::lock_guard<std::mutex> hold(lock_);
            trace_.push_back(step.name);
        }
        step.run();
    }
}

void ApplicationModules::StartAll()
{
    // Raised before the steps so that a worker started by one of them does not see 0 and quit at
    // once. It is an increment: a second StartAll takes the counter from 1 to 2, and
    // SetRunningCounter(0) clears both.
    running_.fetch_add(1);
    Run(Sequence::Start);
}

void ApplicationModules::StopAll() { Run(Sequence::Stop); }
void ApplicationModules::LoadAllSettings() { Run(Sequence::Load); }
void ApplicationModules::SaveAllSettings() { Run(Sequence::Save); }

bool ApplicationModules::ChooseConfigurationFile(bool save, const std::string& initialName)
{
    if (!chooser_)
        return false;
    // The dialog runs without the lock, so other threads can still read the current path while it
    // is open. Cancelling leaves that path unchanged.
    std::optional<std::string> chosen = chooser_(save, initialName);
    if (!chosen)
        return false;
    SetConfigurationFile(*chosen);
    return true;
}

std::string ApplicationModules::GetConfigurationFile() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return configurationFile_;
}

void ApplicationModules::SetConfigurationFile(const std::string& path)
{
    std::lock_guard<std::mutex> hold(lock_);
    configurationFile_ = path;
}

std::vector<std::string> ApplicationModules::Trace() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return trace_;
}

void ApplicationModules::ClearTrace()
{
    std::lock_guard<std::mutex> hold(lock_);
    trace_.clear();
}

}  // namespace nerivade
