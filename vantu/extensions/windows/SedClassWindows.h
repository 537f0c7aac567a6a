#pragma once
// The window side of the sediment classification: what the extension's
// start-up phases make on the user-interface side. At phase 1, when the
// displays manager has the "Status And Control" sheet, the "Sed Class" tab
// joins it.

#include "vantu/extensions/windows/ExtensionServices.h"

#include <memory>

namespace vantu {

class SedClassCfg;
class SedClassIF;

class SedClassWindows {
public:
    // Attaches itself to the extension's window hooks.
    SedClassWindows(SedClassIF& extension, ExtensionServices services = {});
    ~SedClassWindows();
    SedClassWindows(const SedClassWindows&) = delete;
    SedClassWindows& operator=(const SedClassWindows&) = delete;

    // The program's object, attached to the program's extension.
    static SedClassWindows& Instance();

    void OnStartupPhase(int phase);
    // Null until phase 1 found a sheet.
    SedClassCfg* CfgPage() const { return cfg_.get(); }

private:
    SedClassIF& extension_;
    ExtensionServices services_;
    std::unique_ptr<SedClassCfg> cfg_;
};

} // namespace vantu
