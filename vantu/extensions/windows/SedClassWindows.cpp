#include "vantu/extensions/windows/SedClassWindows.h"

#include "vantu/extensions/SedClassIF.h"
#include "core/acquisition/OverallConfig.h"
#include "display/waterfall/DisplaysManager.h"
#include "vantu/extensions/windows/SedClassCfg.h"
#include "vantu/extensions/windows/SedClassExtension.h"

namespace vantu {

SedClassWindows::SedClassWindows(SedClassIF& extension, ExtensionServices services, OverallConfig* config)
    : extension_(extension), services_(std::move(services)), config_(config)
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
    if (phase == 1 && !hook_)
        hook_ = std::make_unique<SedClassExtension>(extension_);
    services_.AddPageAtStartup(phase, cfg_, [this] {
        auto page = std::make_unique<SedClassCfg>(extension_);
        page->displaySettingsMoved = [this] {
            if (hook_)
                hook_->RefreshSettings();
        };
        return page;
    });
    if (phase == 3 && hook_)
        hook_->AttachToViews(services_.displays ? *services_.displays : DisplaysManager::Instance(),
                             config_ ? *config_ : OverallConfig::Instance());
}

} // namespace vantu
