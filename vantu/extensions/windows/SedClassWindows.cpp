#include "vantu/extensions/windows/SedClassWindows.h"

#include "vantu/extensions/SedClassIF.h"
#include "vantu/extensions/windows/SedClassCfg.h"

namespace vantu {

SedClassWindows::SedClassWindows(SedClassIF& extension, ExtensionServices services)
    : extension_(extension), services_(std::move(services))
{
    SedClassIF::WindowHooks hooks;
    hooks.onStartupPhase = [this](int phase) { OnStartupPhase(phase); };
    extension_.SetWindowHooks(std::move(hooks));
}

SedClassWindows::~SedClassWindows() { extension_.SetWindowHooks({}); }

SedClassWindows& SedClassWindows::Instance()
{
    static SedClassWindows windows(SedClassIF::Instance());
    return windows;
}

void SedClassWindows::OnStartupPhase(int phase)
{
    services_.AddPageAtStartup(phase, cfg_, [this] { return std::make_unique<SedClassCfg>(extension_); });
}

} // namespace vantu
