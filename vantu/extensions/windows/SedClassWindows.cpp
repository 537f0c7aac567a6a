/*
 * Connects the sediment classification to its windows: it answers the extension's hooks by
 * building two sheet pages and a waterfall hook, and by passing graph records on to the graphs
 * page. The start-up phases drive the building. Until then the owning pointers are null, and the
 * record hooks check for that.
 */
#include "vantu/extensions/windows/SedClassWindows.h"

#include "vantu/extensions/SedClassIF.h"
#include "core/acquisition/OverallConfig.h"
#include "display/waterfall/DisplaysManager.h"
#include "vantu/extensions/windows/SedClassCfg.h"
#include "vantu/extensions/windows/SedClassExtension.h"
#include "vantu/extensions/windows/SedClassGraphs.h"

namespace vantu {

SedClassWindows::SedClassWindows(SedClassIF& extension, ExtensionServices services, OverallConfig* config)
    : extension_(extension), services_(std::move(services)), config_(config)
{
    SedClassIF::WindowHooks hooks;
    hooks.onStartupPhase = [this](int phase) { OnStartupPhase(phase); };
    hooks.graphLoaded = [this](int graph, const SedClassIF::PlotRecord& record) {
        if (graphs_)
            graphs_->GraphLoaded(graph, record);
    };
    // Without a graphs page the answer is false and the record stays untouched.
    hooks.graphToSave = [this](int graph, SedClassIF::PlotRecord& record) {
        return graphs_ && graphs_->GraphToSave(graph, record);
    };
    extension_.SetWindowHooks(std::move(hooks));
}

SedClassWindows::~SedClassWindows()
{
    // The hooks capture this object, so they are cleared before the members they reach are
    // destroyed.
    extension_.SetWindowHooks({});
    // The pages go before the hook their buttons call.
    graphs_.reset();
    cfg_.reset();
}

SedClassWindows& SedClassWindows::Instance()
{
    static SedClassWindows windows(SedClassIF::Instance());
    return windows;
}

void SedClassWindows::OnStartupPhase(int phase)
{
    // Made ahead of the graphs page, which receives its raw pointer; a repeated phase 1 keeps the
    // existing one.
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
    services_.AddPageAtStartup(phase, graphs_,
                               [this] { return std::make_unique<SedClassGraphs>(extension_, hook_.get()); });
    if (phase == 3 && hook_)
        hook_->AttachToViews(services_.displays ? *services_.displays : DisplaysManager::Instance(),
                             config_ ? *config_ : OverallConfig::Instance());
}

} // namespace vantu
