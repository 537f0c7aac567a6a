#pragma once
// The window side of the sediment classification: what the extension's
// start-up phases make on the user-interface side. At phase 1, when the
// displays manager has the "Status And Control" sheet, the "Sed Class" tab
// and the "Sed Class Graphs" tab join it and the waterfall hook is made; at phase 3 the hook attaches to
// the views of the last major window.

#include "vantu/extensions/windows/ExtensionServices.h"

#include <memory>

namespace vantu {

class OverallConfig;
class SedClassCfg;
class SedClassExtension;
class SedClassGraphs;
class SedClassIF;

class SedClassWindows {
public:
    // Attaches itself to the extension's window hooks.
    // config null: the program's layout.
    SedClassWindows(SedClassIF& extension, ExtensionServices services = {}, OverallConfig* config = nullptr);
    ~SedClassWindows();
    SedClassWindows(const SedClassWindows&) = delete;
    SedClassWindows& operator=(const SedClassWindows&) = delete;

    // The program's object, attached to the program's extension.
    static SedClassWindows& Instance();

    void OnStartupPhase(int phase);
    // Null until phase 1 found a sheet.
    SedClassCfg* CfgPage() const { return cfg_.get(); }
    SedClassGraphs* GraphsPage() const { return graphs_.get(); }
    // Null before phase 1.
    SedClassExtension* Hook() const { return hook_.get(); }

private:
    SedClassIF& extension_;
    ExtensionServices services_;
    OverallConfig* config_;
    std::unique_ptr<SedClassExtension> hook_;
    std::unique_ptr<SedClassCfg> cfg_;
    std::unique_ptr<SedClassGraphs> graphs_;
};

} // namespace vantu
