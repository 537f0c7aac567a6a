/*
 * Offers one transmit power list per frequency, with the high list on subsystem slot 2 and the low
 * list on slot 1. A choice is stored at once through OnLevel, and RefreshIfChanged compares the
 * sonar's levels with the kept pair to pick up changes, including the panel's own.
 */
#include "controlpages/windows/advancedHeskControls.h"

#include "core/SonarIF.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

const DialogTemplate advancedHeskControls::Template{391, "Advanced Sonar Controls", 680, 41, kPopupCentred, {
    Label("High:", 8, 5, 20, 8),
    Label("Power Level:", 32, 5, 46, 8),
    ComboBox(1097, 80, 3, 48, 60),
    Label("Low:", 8, 27, 20, 8),
    Label("Power Level:", 32, 27, 46, 8),
    ComboBox(1098, 80, 25, 48, 60),
    DefPushButton(IDOK, "Done", 623, 2, 52, 14),
}};

advancedHeskControls::advancedHeskControls(const ControlPanelServices& services) : ControlPanel(Template, services)
{
    BindCombo(1097, [this] { OnLevel(1097, 2); });
    BindCombo(1098, [this] { OnLevel(1098, 1); });
    LoadFromSettings();
}

void advancedHeskControls::OnLevel(int listId, int slot)
{
    UpdateData(true);
    // With no choice from the list, the stored level stays as it is.
    if (const auto level = PowerListChoice(listId))
        StorePowerLevel(slot, *level, true);
    UpdateData(false);
}

void advancedHeskControls::LoadFromSettings()
{
    keptLow_ = Sonar().GetSettings(1).PulsePower[0];
    keptHigh_ = Sonar().GetSettings(2).PulsePower[0];
    MarkShowAgain();
}

void advancedHeskControls::RefreshIfChanged()
{
    if (keptLow_ != Sonar().GetSettings(1).PulsePower[0] || keptHigh_ != Sonar().GetSettings(2).PulsePower[0])
        LoadFromSettings();
    // The constructor only marks the panel, so the lists get their items here, on a refresh with a
    // showing pending.
    if (ShowAgainPending()) {
        FillPowerList(1097, Sonar().GetSettings(2).PulsePower[0]);
        FillPowerList(1098, Sonar().GetSettings(1).PulsePower[0]);
        ShowAgain();
    }
}

}  // namespace nerivade
