#pragma once
// The control panels' rig with what the configuration dialogs add: an alert
// store, a link table and clock statistics of the test's own, given to the
// dialogs as their services; a dialog opened as a modeless window and driven
// by control id.

#include <memory>
#include <string>

#include "configpages/windows/ConfigPageServices.h"
#include "controlpages/windows/tests/PanelTestSupport.h"
#include "core/NetworkLinks.h"
#include "core/StatusSettingsStore.h"
#include "core/TimeSyncStatistics.h"
#include "core/app/ApplicationState.h"
#include "display/DisplayParameterStore.h"
#include "display/GeneralSettings.h"
#include "display/SystemConfiguration.h"
#include "display/windows/CSubBottomData.h"
#include "display/windows/DisplayWindowHost.h"
#include "navigation/NavigationHost.h"
#include "navigation/NavigationInput.h"
#include "recording/ImageCaptureHandler.h"
#include "recording/PrintManager.h"
#include "platform/ui/Dialog.h"

namespace nerivade::test {

// A display window's host with the records its data object reads.
struct DisplayRecords : DisplayWindowHost {
    explicit DisplayRecords(int type) { app.SystemType = type; }
    ApplicationState app;
    GeneralSettings general;
    SystemConfiguration configuration;
    DisplayParameterStore store{general, configuration};
    ApplicationState& App() override { return app; }
    DisplayParameterStore& Store() override { return store; }
};

struct ConfigRig {
    explicit ConfigRig(int type, bool testClock = true)
        : panels(type, testClock), status(&panels.sonar.sonar), records(type)
    {
        // Loaded before the dialogs change it (a first change would load).
        records.general.Load();
        data = std::make_unique<CSubBottomData>(records);
        links.SetSystemType(type);
        links.LoadSettings();
        static_cast<ControlPanelServices&>(services) = panels.services;
        services.status = &status;
        services.links = &links;
        services.time = &time;
        services.general = [this] { return &records.general; };
        services.display = &records.store;
        services.displayDocument = [this] { return data.get(); };
        services.resetMarkCounters = [this] { ++markResets; };
        services.navigation = &navigation;
        services.print = &print;
        services.capture = &capture;
        services.portAccessMode = [this] { return portAccess; };
    }
    template <class Edit>
    void ChangeAlerts(Edit edit)
    {
        AlertSettings a = status.GetAlertSettings();
        edit(a);
        status.SetAlertSettings(a);
    }
    SubsystemSettings Live(int slot) const { return panels.Live(slot); }
    bool NoBoxes() const { return panels.boxes.Boxes().empty(); }

    PanelRig panels;
    StatusSettingsStore status;
    NetworkLinks links;
    TimeSyncStatistics time;
    DisplayRecords records;
    NavigationHost navigationHost;
    NavigationInput navigation{navigationHost, nullptr};
    PrintManager print;
    ImageCaptureHandler capture;
    int portAccess = 2;
    // The display window's data object; tests without a window reset it.
    std::unique_ptr<CSubBottomData> data;
    int markResets = 0;
    ConfigPageServices services;
};

template <class T, class... More>
std::unique_ptr<T> OpenDialog(const ConfigPageServices& services, More... more)
{
    auto dialog = std::make_unique<T>(services, more...);
    dialog->SetMainFrame([] {});
    dialog->Create(nullptr);
    dialog->ShowWindow(platform::ui::SW_SHOW);
    dialog->RefreshIfChanged();
    return dialog;
}

// What a control shows.
inline std::string Shown(platform::ui::Dialog& d, int id) { return d.GetDlgItemText(id); }

}  // namespace nerivade::test
