#pragma once
// The one place that knows every worker module of Nerivade: the start-all,
// stop-all, load-all and save-all sequences, the current configuration file
// and the running counter that the hub and navigation threads poll.
//
// Each sequence is a list of named steps in its fixed order; the program's
// module set (NerivadeModules) fills them. A step whose module the program
// does not have yet keeps its place in the list with no action, so that the
// module joins the sequence where it belongs by giving the step an action.

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace nerivade {

class ApplicationModules {
public:
    enum class Sequence { Start, Stop, Load, Save };

    struct Step {
        std::string name;
        std::function<void()> run;  // empty: the module is not part of this program yet
    };

    // The configuration file dialog: open or save mode and the initial file
    // name; the chosen full path, or nothing when cancelled.
    using Chooser = std::function<std::optional<std::string>(bool save, const std::string& initialName)>;

    ApplicationModules() = default;
    ApplicationModules(const ApplicationModules&) = delete;
    ApplicationModules& operator=(const ApplicationModules&) = delete;

    void SetSteps(Sequence sequence, std::vector<Step> steps);
    const std::vector<Step>& Steps(Sequence sequence) const;

    // Raises the running counter, then runs the start steps.
    void StartAll();
    void StopAll();
    void LoadAllSettings();
    void SaveAllSettings();

    // Shows the dialog; the chosen file becomes the current configuration
    // file. False when cancelled (or no dialog is installed).
    bool ChooseConfigurationFile(bool save, const std::string& initialName);
    void SetChooser(Chooser chooser) { chooser_ = std::move(chooser); }

    std::string GetConfigurationFile() const;
    void SetConfigurationFile(const std::string& path);

    // Polled by the hub threads and the navigation readers: running while not 0.
    const std::atomic<int>& RunningCounter() const { return running_; }
    int GetRunningCounter() const { return running_.load(); }
    // Setting 0 also ends every PauseWhileRunning at once.
    void SetRunningCounter(int value);
    // Sleeps up to ms, or until the counter is set to 0 through
    // SetRunningCounter (of any modules holder). True while still running.
    static bool PauseWhileRunning(const std::atomic<int>& counter, int ms);
    // Sleeps, with no time limit, until `until` holds or the counter is set
    // to 0. Whoever changes what `until` looks at calls WakePaused after the
    // change. True while still running.
    static bool WaitWhileRunning(const std::atomic<int>& counter, const std::function<bool()>& until);
    static void WakePaused();

    // The steps run so far (those with an action), in order, for diagnostics
    // and the program's own checks.
    std::vector<std::string> Trace() const;
    void ClearTrace();

private:
    void Run(Sequence sequence);

    std::vector<Step> steps_[4];
    mutable std::mutex lock_;
    std::string configurationFile_;
    std::vector<std::string> trace_;
    std::atomic<int> running_{0};
    Chooser chooser_;
};

}  // namespace nerivade
