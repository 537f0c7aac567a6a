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
#include "platform/ui/Dialog.h"

namespace nerivade::test {

struct ConfigRig {
    explicit ConfigRig(int type, bool testClock = true) : panels(type, testClock), status(&panels.sonar.sonar)
    {
        links.SetSystemType(type);
        links.LoadSettings();
        static_cast<ControlPanelServices&>(services) = panels.services;
        services.status = &status;
        services.links = &links;
        services.time = &time;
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
    ConfigPageServices services;
};

template <class T>
std::unique_ptr<T> OpenDialog(const ConfigPageServices& services)
{
    auto dialog = std::make_unique<T>(services);
    dialog->SetMainFrame([] {});
    dialog->Create(nullptr);
    dialog->ShowWindow(platform::ui::SW_SHOW);
    dialog->RefreshIfChanged();
    return dialog;
}

// What a control shows.
inline std::string Shown(platform::ui::Dialog& d, int id) { return d.GetDlgItemText(id); }

}  // namespace nerivade::test
