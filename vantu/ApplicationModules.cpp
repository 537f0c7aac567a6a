/*
 * Sets up three ordered lists of named steps, for loading, saving and starting, and gives actions
 * to the extension steps alone. The other steps start empty and get theirs through SetAction,
 * which finds a step by sequence and name and keeps its place. Extension steps call the registered
 * extensions through CallExtensions, so an extension must be registered before the sequence that
 * should reach it runs.
 */
#include "vantu/ApplicationModules.h"

#include <cstring>

namespace vantu {

namespace {

using Sequence = nerivade::ApplicationModules::Sequence;

// Each step gets an empty function, so its name holds a place in the order before there is
// anything to run.
std::vector<nerivade::ApplicationModules::Step> Named(std::initializer_list<const char*> names)
{
    std::vector<nerivade::ApplicationModules::Step> steps;
    for (const char* n : names)
        steps.push_back({n, {}});
    return steps;
}

} // namespace

VantuExtension* FindExtension(const char* /*name*/)
{
    // No extension is compiled in yet.
    return nullptr;
}

ApplicationModules::ApplicationModules()
{
    SetConfigurationFile(DefaultSettingsFile);
    SetSteps(Sequence::Load, Named({"Extensions::LoadSettings", "GeneralSettings::Load", "DisplayParameterStore::LoadAll",
                                    "NavigationInput::LoadSettings", "SonarIF::LoadSettings",
                                    "NetworkLinks::LoadSettings", "StorageSettingsStore::LoadSettings",
                                    "MessageLog::LoadSettings", "StatusSettingsStore::LoadSettings",
                                    "PrintSettings::Load", "LiveVideoSettings::Load"}));
    // The save order is not the load order: GeneralSettings is second when loading but sixth when
    // saving. A new step needs its place chosen in each list.
    SetSteps(Sequence::Save, Named({"Extensions::SaveSettings", "DisplayParameterStore::SaveAll",
                                    "StorageSettingsStore::SaveSettings", "MessageLog::SaveSettings",
                                    "StatusSettingsStore::SaveSettings", "GeneralSettings::Save", "PrintSettings::Save",
                                    "NavigationInput::SaveSettings", "SonarIF::SaveSettings",
                                    "NetworkLinks::SaveSettings", "LiveVideoSettings::Save"}));
    SetSteps(Sequence::Start, Named({"Extensions::StartupPhase0", "Extensions::StartupPhase1", "GeneralSettings::Start",
                                     "DisplayParameterStore::Start", "NavigationInput::Start", "SonarIF::Start",
                                     "NetworkLinks::Start", "StorageSettingsStore::Start", "StatusDataProcessor::Start",
                                     "PrintManager::Start", "MessageLog::Start", "LiveVideoManager::Start"}));
    // The actions capture this and walk the extension list when they run, not now, so extensions
    // registered after construction are included. The object must outlive its steps.
    SetAction(Sequence::Load, "Extensions::LoadSettings",
              [this] { CallExtensions([](VantuExtension& e) { e.LoadSettings(); }); });
    SetAction(Sequence::Save, "Extensions::SaveSettings",
              [this] { CallExtensions([](VantuExtension& e) { e.SaveSettings(); }); });
    // Every extension passes phase 0 before any passes phase 1.
    SetAction(Sequence::Start, "Extensions::StartupPhase0",
              [this] { CallExtensions([](VantuExtension& e) { e.OnStartupPhase(0); }); });
    SetAction(Sequence::Start, "Extensions::StartupPhase1",
              [this] { CallExtensions([](VantuExtension& e) { e.OnStartupPhase(1); }); });
}

ApplicationModules& ApplicationModules::Instance()
{
    // Built on the first call; the language makes that safe when several threads call at once.
    static ApplicationModules modules;
    return modules;
}

// The pointer is stored without taking ownership, so the extension must outlive its use here.
// Duplicates are not filtered: one registered twice is called twice.
void ApplicationModules::RegisterExtension(VantuExtension* extension) { extensions_.push_back(extension); }

bool ApplicationModules::SetAction(Sequence sequence, const std::string& name, std::function<void()> run)
{
    // Edits a copy of the list and puts it back only on a match, so an unknown name leaves the
    // sequence as it was. The first step of that name is replaced, along with any action it
    // already had.
    std::vector<Step> steps = Steps(sequence);
    for (Step& step : steps) {
        if (step.name == name) {
            step.run = std::move(run);
            SetSteps(sequence, std::move(steps));
            return true;
        }
    }
    return false;
}

void ApplicationModules::NotifyExtensionsStarted()
{
    // Phases 0 and 1 are steps of the start sequence; phase 3 is in no list and runs only when
    // this is called.
    CallExtensions([](VantuExtension& e) { e.OnStartupPhase(3); });
}

void ApplicationModules::CallExtensions(const std::function<void(VantuExtension&)>& call)
{
    for (VantuExtension* e : extensions_)
        if (e)
            call(*e);
}

int ApplicationModules::ChooseSettingsFile(bool save)
{
    // The open form starts at the defaults file, the save form at the current one.
    return ChooseConfigurationFile(save, save ? GetConfigurationFile() : DefaultSettingsFile) ? 1 : 0;
}

} // namespace vantu
