/*
 * Connects the frame's dialogs to the stores, links and worker modules they work on.
 * RegisterFrameDialogs makes one shared Services object, fills in the pointers and callbacks for
 * the control panels and configuration pages, and registers factories with the frame. Service
 * pointers and factories share ownership of that object, whereas the modules, the frame and the
 * state are held by plain reference or pointer and must outlive them. What can change or appear
 * later, such as the display window, is fetched by callbacks at the time of use.
 */
#include "nerivade/windows/FrameDialogFactories.h"

#include <memory>

#include "bathymetry/BathyParameterStore.h"
#include "bathymetry/BathyStatusMailbox.h"
#include "bathymetry/windows/BathyWindowFactories.h"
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
#include "display/GeneralSettings.h"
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
    // Both queries go to the live configuration and nothing is cached here, so the referenced
    // object must outlive this one.
    std::int32_t ChangeCount() const override { return configuration_.GetChangeCount(); }
    bool LivePayload(std::vector<std::uint8_t>& payload) const override { return configuration_.GetCurrent(payload); }

private:
    SystemConfiguration& configuration_;
};

// The auxiliary sensor selection lives in the bathymetry parameter store,
// which sends it to the processing program.
class AuxSensorSelection final : public AuxSensorSelectionStore {
public:
    Block AuxSensorBlock() const override { return BathyParameterStore::Instance().AuxSensorBlock().bytes; }
    std::int32_t AuxSensorChangeCount() const override
    {
        return static_cast<std::int32_t>(BathyParameterStore::Instance().AuxSensorChangeCount());
    }
    void SetAuxSensorBlock(const Block& block) override
    {
        // The store's block type wraps the same bytes; the dialog's interface knows only the plain
        // Block.
        BathyAuxSensorBlock b;
        b.bytes = block;
        BathyParameterStore::Instance().SetAuxSensorBlock(b);
    }
};

// The auxiliary sensors dialog with the processor's sensor statistics: the
// link's reader leaves them in their box while the dialog exists, and the
// dialog takes them on its refresh.
class SituationWithStatistics final : public SituationDisplaysAndOptions {
public:
    explicit SituationWithStatistics(AuxSensorSelectionStore& store) : SituationDisplaysAndOptions(store)
    {
        // The open state belongs to the one shared mailbox and not to this dialog, so the opening
        // here and the closing in the destructor must stay paired.
        BathyStatusMailbox::SensorStatistics().SetOpen(true);
    }
    ~SituationWithStatistics() override { BathyStatusMailbox::SensorStatistics().SetOpen(false); }
    void TakeStatistics()
    {
        // When the box holds nothing, the statistics set earlier are left alone.
        if (const auto block = BathyStatusMailbox::SensorStatistics().Take())
            SetSensorStatistics(*block);
    }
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
    // Loaded on each call, so the panels follow the type in the state; without a state they see 0.
    panels->systemType = [state] { return state ? state->SystemType.load() : 0; };
    panels->general = [&modules] { return &modules.General(); };
    // The pair is cable out first, then cable speed. They are two separate loads, so both need not
    // stem from the same update.
    panels->cable = [&modules] {
        const GeneralSettings& g = modules.General();
        return std::pair<float, float>{g.CurrentCableOut.load(), g.CurrentCableSpeed.load()};
    };
    panels->alerts = [] { return StatusSettingsStore::Instance().GetAlertSettings(); };
    // Registration runs before the display window is created, and shut-down removes the window
    // before the frame. The window is therefore looked up on each call, and null is a normal
    // answer.
    panels->displayData = [frame]() -> const CSubBottomData* {
        CSubBottomWindow* window = frame ? frame->GetDisplayWindow() : nullptr;
        return window ? window->Document() : nullptr;
    };
    panels->displayWindow = [frame] { return frame ? frame->GetDisplayWindow() : nullptr; };
    RegisterControlPanels(dialogs, panels);
    // This aliasing shared_ptr points at the member but owns the whole Services, as `panels` does,
    // so the command link lives as long as either is held. Both address the same object: the
    // fields set through `panels` are already filled in here.
    auto config = std::shared_ptr<ConfigPageServices>(services, &services->panels);
    config->status = &StatusSettingsStore::Instance();
    config->links = &NetworkLinks::Instance();
    config->time = &TimeSyncStatistics::Instance();
    config->display = &modules.Display();
    // Same lookup as displayData, but the configuration pages get a document they may change.
    config->displayDocument = [frame]() -> CSubBottomData* {
        CSubBottomWindow* window = frame ? frame->GetDisplayWindow() : nullptr;
        return window ? window->Document() : nullptr;
    };
    config->resetMarkCounters = [&modules] { modules.Navigation().ResetMarkCounters(); };
    config->navigation = &modules.Navigation();
    config->relay = &RemoteSerialRelay::Instance();
    config->reopenCableCounter = [&modules] { modules.CableCounter().RequestReopen(); };
    config->reopenKp = [] { KpInputRequestReopen(); };
    // Asked for through the frame's host on each call, because there may be no monitor; the
    // request is then dropped.
    config->reopenMuxMonitor = [frame] {
        if (SerialMuxMonitor* mux = frame ? frame->Host().MuxMonitor() : nullptr)
            mux->RequestReopen();
    };
    // InitInstance also stores 2, so a missing state gives the same answer as a normal start.
    config->portAccessMode = [state] { return state ? static_cast<int>(state->portAccessMode) : 2; };
    config->systemConfiguration = [&modules](std::vector<std::uint8_t>& payload) {
        return modules.Configuration().GetCurrent(payload);
    };
    RegisterConfigPages(dialogs, config);
    // The captured `services` keeps the sensor selection alive, to which the dialog holds only a
    // reference; a dialog must therefore not outlive every holder of it.
    dialogs.Register("SituationDisplaysAndOptions", [services](int) -> std::unique_ptr<FrameDialog> {
        auto d = std::make_unique<FrameDialogAdapter<SituationWithStatistics>>(
            std::make_unique<SituationWithStatistics>(services->auxSensors));
        d->setMainFrame = [](SituationWithStatistics& s, std::function<void()> closed) { s.SetOwner(std::move(closed)); };
        // Waiting statistics are moved into the dialog before it checks for changes, so one
        // refresh handles both.
        d->refresh = [](SituationWithStatistics& s) {
            s.TakeStatistics();
            s.RefreshIfChanged();
        };
        d->reload = [](SituationWithStatistics& s) { s.LoadValues(); };
        return d;
    });
    // The dialog is built on references to the shared command link and configuration source, which
    // the captured `services` keeps alive.
    dialogs.Register("SonarSerialConfigurationDialog", [services](int) -> std::unique_ptr<FrameDialog> {
        auto d = std::make_unique<FrameDialogAdapter<SonarSerialConfigurationDialog>>(
            std::make_unique<SonarSerialConfigurationDialog>(services->link, services->configuration));
        d->setMainFrame = [](SonarSerialConfigurationDialog& s, std::function<void()> closed) {
            s.SetOwner(std::move(closed));
        };
        d->refresh = [](SonarSerialConfigurationDialog& s) { s.RefreshIfChanged(); };
        return d;
    });
    // A local object: RegisterBathymetryWindows has to copy what its factories need later. The
    // pointers in it lead to the process-wide store and to the modules, not to this function's
    // locals.
    BathyDialogServices bathymetry;
    bathymetry.parameters = &BathyParameterStore::Instance();
    bathymetry.display = &modules.Display();
    bathymetry.recordState = [] { return StorageSettingsStore::Instance().GetSettings().RecordMode; };
    // Only the exact value 1 counts as on.
    bathymetry.sonarOn = [](int index) { return SonarIF::Instance().GetSettings(index).SonarOn == 1; };
    RegisterBathymetryWindows(dialogs, bathymetry);
    // Captures nothing, since this dialog is constructed without any of the shared services.
    dialogs.Register("SonarConfigSelection", [](int) -> std::unique_ptr<FrameDialog> {
        auto d = std::make_unique<FrameDialogAdapter<SonarConfigSelection>>(std::make_unique<SonarConfigSelection>());
        d->setMainFrame = [](SonarConfigSelection& s, std::function<void()> closed) { s.SetMainFrame(std::move(closed)); };
        d->refresh = [](SonarConfigSelection& s) { s.Refresh(); };
        return d;
    });
}

}  // namespace nerivade
