#pragma once
// The interface of a compiled-in extension of Vantu (sediment
// classification, dynamic focus, multi-ping): it takes part in loading and
// saving the settings file and in the start-up phases. The base does
// nothing, so an extension overrides only what it needs. Extension objects
// live for the whole program; the module list only points at them.

namespace vantu {

class VantuExtension {
public:
    virtual ~VantuExtension() = default;
    // Reads and writes its sections of the current settings file.
    virtual void LoadSettings() {}
    virtual void SaveSettings() {}
    // 0 and 1 before the worker modules start (1 adds its pages), 3 after
    // the first windows opened.
    virtual void OnStartupPhase(int /*phase*/) {}
};

// The program-wide object of a compiled-in extension by its class name
// ("DFExtensionIF", "MPExtensionIF", "SedClassIF"), or null while the
// program is built without it.
VantuExtension* FindExtension(const char* name);

} // namespace vantu
