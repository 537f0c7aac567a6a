/*
 * Puts the registered extensions in front of the application modules for starting, loading and
 * saving, and owns the worker threads. Extensions are held as plain pointers, so each must be
 * unregistered before it is destroyed. Workers poll the modules' running counter: StartAll has to
 * raise it before a looping worker is started, and StopThreads sets it to 0 and joins them, which
 * the destructor does as well.
 */
#include "subbottom/ConfigurationFileManager.h"

namespace subbottom {

ConfigurationFileManager::ConfigurationFileManager()
{
    extensions_.reserve(10);
    modules_.SetConfigurationFile(InitialFile);
}

ConfigurationFileManager::~ConfigurationFileManager() { StopThreads(); }

ConfigurationFileManager& ConfigurationFileManager::Instance()
{
    static ConfigurationFileManager manager;
    return manager;
}

void ConfigurationFileManager::RegisterExtension(vantu::VantuExtension* extension)
{
    if (extension)
        extensions_.push_back(extension);
}

void ConfigurationFileManager::UnregisterExtension(vantu::VantuExtension* extension)
{
    // Removes every entry of that pointer, so an extension registered twice is gone after one
    // call.
    std::erase(extensions_, extension);
}

int ConfigurationFileManager::ExtensionCount() const { return static_cast<int>(extensions_.size()); }

void ConfigurationFileManager::StartAll()
{
    // The counter rises before the phases so that extension workers run.
    modules_.SetRunningCounter(modules_.GetRunningCounter() + 1);
    // Every extension finishes phase 0 before the first one enters phase 1.
    for (int phase : {0, 1})
        for (vantu::VantuExtension* e : extensions_)
            e->OnStartupPhase(phase);
    const int running = modules_.GetRunningCounter();
    modules_.StartAll();
    // ApplicationModules raises the counter itself; one start is one rise.
    modules_.SetRunningCounter(running);
}

void ConfigurationFileManager::LoadAllSettings()
{
    for (vantu::VantuExtension* e : extensions_)
        e->LoadSettings();
    modules_.LoadAllSettings();
}

void ConfigurationFileManager::SaveAllSettings()
{
    for (vantu::VantuExtension* e : extensions_)
        e->SaveSettings();
    modules_.SaveAllSettings();
}

void ConfigurationFileManager::NotifyExtensionsStarted()
{
    for (vantu::VantuExtension* e : extensions_)
        e->OnStartupPhase(3);
}

bool ConfigurationFileManager::ChooseConfigurationFile()
{
    return modules_.ChooseConfigurationFile(false, modules_.GetConfigurationFile());
}

void ConfigurationFileManager::StartThread(std::function<void(const std::atomic<int>& running)> body)
{
    std::lock_guard hold(threadsLock_);
    // The worker keeps a reference into modules_, so it must be joined before the manager's
    // members go.
    const std::atomic<int>& running = modules_.RunningCounter();
    threads_.emplace_back([body = std::move(body), &running] { body(running); });
}

void ConfigurationFileManager::StopThreads()
{
    modules_.SetRunningCounter(0);
    std::vector<std::thread> threads;
    {
        std::lock_guard hold(threadsLock_);
        // Taken out under the lock and joined outside it; a worker that needs the lock to finish
        // would otherwise block the join.
        threads.swap(threads_);
    }
    for (std::thread& t : threads)
        if (t.joinable())
            t.join();
}

int ConfigurationFileManager::ThreadCount() const
{
    std::lock_guard hold(threadsLock_);
    return static_cast<int>(threads_.size());
}

} // namespace subbottom
