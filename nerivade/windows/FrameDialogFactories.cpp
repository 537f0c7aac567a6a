#include "nerivade/windows/FrameDialogFactories.h"

#include <memory>
#include <mutex>

#include "configpages/windows/ConfigPageFactories.h"
#include "configpages/windows/ConfigPageServices.h"
#include "controlpages/ControlPanelServices.h"
#include "controlpages/windows/ControlPanelFactories.h"
#include "core/NetworkCommandLink.h"
#include "core/SonarIF.h"
#include "core/app/ApplicationState.h"
#include "core/StatusSettingsStore.h"
#include "core/TimeSyncStatistics.h"
#include "core/NetworkLinks.h"
#include "core/windows/SonarConfigSelection.h"
#include "display/SystemConfiguration.h"
#include "display/windows/CSubBottomWindow.h"
#include "mainframe/CMainFrame.h"
#include "mainframe/FrameDialog.h"
#include "mainframe/MainFrameDialogs.h"
#include "mainframe/MainFrameHost.h"
#include "navigation/CableCounterInput.h"
#include "navigation/NavigationInput.h"
#include "navigation/RemoteSerialRelay.h"
#include "navigation/SerialMuxMonitor.h"
#include "navigation/windows/SituationDisplaysAndOptions.h"
#include "navigation/windows/SonarSerialConfigurationDialog.h"
#include "nerivade/NerivadeModules.h"
#include "recording/DiagInterfaceLink.h"
#include "recording/KPInput.h"
#include "recording/StorageSettingsStore.h"

namespace nerivade {

namespace {

// The sonar's system configuration as the serial port dialog reads it.
class ConfigurationSource final : public SystemConfigurationSource {
public:
    explicit ConfigurationSource(SystemConfiguration& configuration) : configuration_(configuration) {}
    std::int32_t ChangeCount() const override { return configuration_.GetChangeCount(); }
    bool LivePayload(std::vector<std::uint8_t>& payload) const override { return configuration_.GetCurrent(payload); }

private:
    SystemConfiguration& configuration_;
};

// The auxiliary sensor selection, kept here until the bathymetry parameter
// store that sends it to the processor takes it over.
class AuxSensorSelection final : public AuxSensorSelectionStore {
public:
    Block AuxSensorBlock() const override
    {
        std::lock_guard<std::mutex> hold(lock_);
        return block_;
    }
    std::int32_t AuxSensorChangeCount() const override
    {
        std::lock_guard<std::mutex> hold(lock_);
        return changeCount_;
    }
    void SetAuxSensorBlock(const Block& block) override
    {
        std::lock_guard<std::mutex> hold(lock_);
        block_ = block;
        ++changeCount_;
    }

private:
    mutable std::mutex lock_;
    Block block_{};
    std::int32_t changeCount_ = 0;
};

// What the dialogs use, alive as long as a factory that can make one.
struct Services {
    explicit Services(NerivadeModules& modules) : configuration(modules.Configuration()), link(NetworkLinks::Instance()) {}
    ConfigurationSource configuration;
    NetworkCommandLink link;
    AuxSensorSelection auxSensors;
    // The control panels' services, with what the configuration dialogs add.
    ConfigPageServices panels;
};

}  // namespace

void RegisterFrameDialogs(MainFrameDialogs& dialogs, NerivadeModules& modules, CMainFrame* frame,
                          const ApplicationState* state)
{
    auto services = std::make_shared<Services>(modules);
    // The control panels and readouts; they share the command link above.
    auto panels = std::shared_ptr<ControlPanelServices>(services, &services->panels);
    panels->sonar = &SonarIF::Instance();
    panels->storage = &StorageSettingsStore::Instance();
    panels->diagnostics = &DiagInterfaceLink::Instance();
    panels->commands = &services->link;
    panels->systemType = [state] { return state ? state->SystemType.load() : 0; };
    panels->general = [&modules] { return &modules.General(); };
    panels->alerts = [] { return StatusSettingsStore::Instance().GetAlertSettings(); };
    panels->displayData = [frame]() -> const CSubBottomData* {
        CSubBottomWindow* window = frame ? frame->GetDisplayWindow() : nullptr;
        return window ? window->Document() : nullptr;
    };
    RegisterControlPanels(dialogs, panels);
    auto config = std::shared_ptr<ConfigPageServices>(services, &services->panels);
    config->status = &StatusSettingsStore::Instance();
    config->links = &NetworkLinks::Instance();
    config->time = &TimeSyncStatistics::Instance();
    config->display = &modules.Display();
    config->displayDocument = [frame]() -> CSubBottomData* {
        CSubBottomWindow* window = frame ? frame->GetDisplayWindow() : nullptr;
        return window ? window->Document() : nullptr;
    };
    config->resetMarkCounters = [&modules] { modules.Navigation().ResetMarkCounters(); };
    config->navigation = &modules.Navigation();
    config->relay = &RemoteSerialRelay::Instance();
    config->reopenCableCounter = [&modules] { modules.CableCounter().RequestReopen(); };
    config->reopenKp = [] { KpInputRequestReopen(); };
    config->reopenMuxMonitor = [frame] {
        if (SerialMuxMonitor* mux = frame ? frame->Host().MuxMonitor() : nullptr)
            mux->RequestReopen();
    };
    config->portAccessMode = [state] { return state ? static_cast<int>(state->portAccessMode) : 2; };
    config->systemConfiguration = [&modules](std::vector<std::uint8_t>& payload) {
        return modules.Configuration().GetCurrent(payload);
    };
    RegisterConfigPages(dialogs, config);
    dialogs.Register("SituationDisplaysAndOptions", [services](int) -> std::unique_ptr<FrameDialog> {
        auto d = std::make_unique<FrameDialogAdapter<SituationDisplaysAndOptions>>(
            std::make_unique<SituationDisplaysAndOptions>(services->auxSensors));
        d->setMainFrame = [](SituationDisplaysAndOptions& s, std::function<void()> closed) { s.SetOwner(std::move(closed)); };
        d->refresh = [](SituationDisplaysAndOptions& s) { s.RefreshIfChanged(); };
        d->reload = [](SituationDisplaysAndOptions& s) { s.LoadValues(); };
        return d;
    });
    dialogs.Register("SonarSerialConfigurationDialog", [services](int) -> std::unique_ptr<FrameDialog> {
        auto d = std::make_unique<FrameDialogAdapter<SonarSerialConfigurationDialog>>(
            std::make_unique<SonarSerialConfigurationDialog>(services->link, services->configuration));
        d->setMainFrame = [](SonarSerialConfigurationDialog& s, std::function<void()> closed) {
            s.SetOwner(std::move(closed));
        };
        d->refresh = [](SonarSerialConfigurationDialog& s) { s.RefreshIfChanged(); };
        return d;
    });
    dialogs.Register("SonarConfigSelection", [](int) -> std::unique_ptr<FrameDialog> {
        auto d = std::make_unique<FrameDialogAdapter<SonarConfigSelection>>(std::make_unique<SonarConfigSelection>());
        d->setMainFrame = [](SonarConfigSelection& s, std::function<void()> closed) { s.SetMainFrame(std::move(closed)); };
        d->refresh = [](SonarConfigSelection& s) { s.Refresh(); };
        return d;
    });
}

}  // namespace nerivade
