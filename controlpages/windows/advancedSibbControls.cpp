/*
 * Edits transmit level, pulse override and pulse for two settings slots through two Row records,
 * which join control ids to a slot: the high row uses slot 2, the low row slot 1. The handlers
 * store straight into the settings. RefreshIfChanged compares both slots with the kept values,
 * reloads the rows, refills and applies the pulse lists, and repaints when something marked the
 * panel.
 */
#include "controlpages/windows/advancedSibbControls.h"

#include "controlpages/SettingsEdits.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

const DialogTemplate advancedSibbControls::Template{415, "Advanced Sonar Controls", 680, 41, kPopupCentred, {
    Label("High:", 8, 5, 20, 8),
    Label("Transmit Level:", 32, 5, 60, 8),
    ComboBox(1097, 95, 3, 48, 60),
    Label("Pulse:", 270, 6, 24, 8),
    DropList(1608, 296, 4, 250, 120, Style::Disabled),
    AutoCheckBox(1609, "Override", 557, 5, 50, 10),
    Label("Low:", 8, 27, 20, 8),
    Label("Transmit Level:", 32, 27, 60, 8),
    ComboBox(1098, 95, 25, 48, 60),
    Label("Pulse:", 270, 27, 24, 8),
    DropList(273, 296, 25, 250, 120, Style::Disabled),
    AutoCheckBox(1483, "Override", 557, 26, 50, 10),
    DefPushButton(IDOK, "Done", 623, 2, 52, 14),
}};

advancedSibbControls::advancedSibbControls(const ControlPanelServices& services)
    : ControlPanel(Template, services), rows_{Row(1097, 1609, 1608, 2), Row(1098, 1483, 273, 1)}
{
    // The handlers keep references to the rows. These stay valid because std::array holds its
    // elements inside the panel itself, so the panel must not be moved or copied while the
    // bindings live.
    for (Row& row : rows_) {
        BindCombo(row.levelId, [this, &row] {
            UpdateData(true);
            if (const auto level = PowerListChoice(row.levelId))
                StorePowerLevel(row.list.slot, *level, true);
            UpdateData(false);
        });
        BindClick(row.overrideId, [this, &row] { OnOverride(row); });
        BindCombo(row.list.listId, [this, &row] { row.list.Choose(*this, Sonar()); });
    }
    LoadFromSettings();
}

void advancedSibbControls::DoDataExchange(DataExchange& dx)
{
    for (Row& row : rows_)
        dx.Check(row.overrideId, row.check);
}

void advancedSibbControls::OnOverride(Row& row)
{
    UpdateData(true);
    UpdateData(false);
    // The stored value now differs from keptOverride, so the next refresh reloads the rows, and
    // that is where the pulse list becomes enabled or disabled.
    const int on = row.check != 0 ? 1 : 0;
    EditSubsystem(Sonar(), row.list.slot, [&](SubsystemSettings& s) {
        s.manualPulseOverride = on;
        return true;
    });
}

void advancedSibbControls::LoadFromSettings()
{
    for (Row& row : rows_) {
        const SubsystemSettings s = Sonar().GetSettings(row.list.slot);
        row.keptLevel = s.PulsePower[0];
        row.check = s.manualPulseOverride == 1 ? 1 : 0;
        // The raw value is kept as well as the folded check: a stored 2 shows as unchecked, yet
        // compares equal at the next refresh and causes no further reload.
        row.keptOverride = s.manualPulseOverride;
        row.list.disabled = row.check == 0;
    }
    MarkShowAgain();
}

void advancedSibbControls::FillLists()
{
    bool lowFilled = false;
    // Both lists are filled; the low row comes last, so its result is the one kept.
    for (Row& row : rows_)
        lowFilled = row.list.Fill(*this, Sonar());
    listsFilled_ = lowFilled;
}

void advancedSibbControls::RefreshIfChanged()
{
    const SubsystemSettings s1 = Sonar().GetSettings(1);
    const SubsystemSettings s2 = Sonar().GetSettings(2);
    Row& high = rows_[0];
    Row& low = rows_[1];
    if (low.keptLevel != s1.PulsePower[0] || high.keptLevel != s2.PulsePower[0] ||
        low.keptOverride != s1.manualPulseOverride || high.keptOverride != s2.manualPulseOverride)
        LoadFromSettings();
    // Tested before the fill, so a pulse changed elsewhere appears in the lists within the same
    // refresh.
    if (!SamePulseName(low.list.current, s1.Pulse) || !SamePulseName(high.list.current, s2.Pulse))
        listsFilled_ = false;
    if (!listsFilled_) {
        FillLists();
        MarkShowAgain();
    }
    for (Row& row : rows_)
        if (row.list.Apply(*this))
            MarkShowAgain();
    if (ShowAgainPending()) {
        FillPowerList(high.levelId, s2.PulsePower[0]);
        FillPowerList(low.levelId, s1.PulsePower[0]);
        ShowAgain();
    }
}

}  // namespace nerivade
