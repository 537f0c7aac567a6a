#pragma once
// Vantu's module list: the named load, save and start sequences of its worker
// modules in their fixed order, the registered extensions (called first, in
// registration order), the current settings file and the running counter
// that the hub threads poll. A module that has not joined the program yet
// keeps its place in the lists with no action; it joins by giving its step
// an action (SetAction).

#include "core/app/ApplicationModules.h"
#include "core/acquisition/VantuExtension.h"

#include <functional>
#include <string>
#include <vector>

namespace vantu {

class ApplicationModules : public nerivade::ApplicationModules {
public:
    static constexpr const char* DefaultSettingsFile = ".\\VantuDefaults.Qnf";

    // The sequences with the steps of the modules that exist so far.
    ApplicationModules();

    // The program's module list.
    static ApplicationModules& Instance();

    // Appends to the extension list (a null is kept and skipped).
    void RegisterExtension(VantuExtension* extension);
    const std::vector<VantuExtension*>& Extensions() const { return extensions_; }

    // Gives the named step of a sequence its action; false when the sequence
    // has no step of that name.
    bool SetAction(Sequence sequence, const std::string& name, std::function<void()> run);

    // Every extension's start-up phase 3.
    void NotifyExtensionsStarted();

    // The settings-file dialog (open or save); the chosen full path becomes
    // the current settings file. 1 chosen, 0 cancelled.
    int ChooseSettingsFile(bool save);

private:
    void CallExtensions(const std::function<void(VantuExtension&)>& call);

    std::vector<VantuExtension*> extensions_;
};

} // namespace vantu
