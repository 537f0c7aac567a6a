#pragma once
// The sub-bottom program's one place for its modules: the start, load and
// save sequences (the program's composition root fills them), the
// registered extensions, the current configuration file, the running
// counter that every worker loop polls, the timer nesting counter and the
// Enter-key flags. Worker threads are started through it, so shut-down ends
// and joins every one of them.

#include "core/acquisition/VantuExtension.h"
#include "core/app/ApplicationModules.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace subbottom {

class ConfigurationFileManager {
public:
    using Sequence = nerivade::ApplicationModules::Sequence;
    using Step = nerivade::ApplicationModules::Step;
    static constexpr const char* InitialFile = ".\\Vantu2Defaults.Qnf";
    static constexpr const char* LastUsedFile = ".\\NerivadeSBPLastUsed.Qnf";

    ConfigurationFileManager();
    ~ConfigurationFileManager();
    static ConfigurationFileManager& Instance();

    void RegisterExtension(vantu::VantuExtension* extension);
    // For an extension that ends before the manager.
    void UnregisterExtension(vantu::VantuExtension* extension);
    int ExtensionCount() const;
    void SetSteps(Sequence sequence, std::vector<Step> steps) { modules_.SetSteps(sequence, std::move(steps)); }

    // Raises the running counter, runs the extensions' phases 0 and 1, then
    // the module starts.
    void StartAll();
    void LoadAllSettings();
    void SaveAllSettings();
    void NotifyExtensionsStarted();

    // The file dialog of "&Load Configuration ...": true when a file was
    // chosen, which becomes the current configuration file.
    bool ChooseConfigurationFile();
    void SetChooser(nerivade::ApplicationModules::Chooser chooser) { modules_.SetChooser(std::move(chooser)); }
    std::string GetConfigurationFile() const { return modules_.GetConfigurationFile(); }
    void SetConfigurationFile(const std::string& path) { modules_.SetConfigurationFile(path); }

    int GetRunningCounter() const { return modules_.GetRunningCounter(); }
    const std::atomic<int>& RunningCounter() const { return modules_.RunningCounter(); }
    // Starts a worker that loops while the running counter is not 0.
    void StartThread(std::function<void(const std::atomic<int>& running)> body);
    // Running counter 0, then every worker joined.
    void StopThreads();
    int ThreadCount() const;

    // Timer bodies do their work only when no other timer body runs.
    bool EnterTimer() { return timerNesting_++ == 0; }
    void LeaveTimer() { --timerNesting_; }
    int TimerNesting() const { return timerNesting_; }
    std::atomic<int> EnterKeyFlag{0};
    std::atomic<int> PageEnterKeyFlag{0};

    std::vector<std::string> Trace() const { return modules_.Trace(); }

private:
    nerivade::ApplicationModules modules_;
    std::vector<vantu::VantuExtension*> extensions_;
    mutable std::mutex threadsLock_;
    std::vector<std::thread> threads_;
    int timerNesting_ = 0;
};

} // namespace subbottom
