/*
 * Fills a pulse combo box from the sonar's pulse table, writes the operator's choice back as the
 * slot's pulse name, and enables or disables the list when its wanted state changes.
 */
#include "controlpages/windows/PulseListRow.h"

#include "controlpages/SettingsEdits.h"
#include "controlpages/windows/ControlPanel.h"

namespace nerivade {

bool PulseListRow::Fill(ControlPanel& panel, SonarIF& sonar)
{
    const SubsystemSettings s = sonar.GetSettings(slot);
    const auto table = sonar.GetPulseTable(slot);
    platform::ui::ComboBoxCtrl list = panel.GetComboBox(listId);
    if (!list.Exists() || !table)
        return false;
    list.ResetContent();
    const PulseListFill fill =
        calibration ? FillCalibrationPulseList(table.get(), s.Pulse) : FillPulseList(table.get(), s.Pulse);
    // List row i is entries[i], so Choose can turn the selected index back into a pulse.
    entries = fill.entries;
    for (std::size_t i = 0; i < entries.size(); ++i)
        list.InsertString(static_cast<int>(i), entries[i].text);
    if (fill.selected >= 0)
        list.SetCurSel(fill.selected);
    current = s.Pulse;
    return true;
}

void PulseListRow::Choose(ControlPanel& panel, SonarIF& sonar)
{
    const int sel = panel.GetComboBox(listId).GetCurSel();
    EditSubsystem(sonar, slot, [&](SubsystemSettings& s) {
        // No name means nothing to store, and returning false leaves the settings as they are.
        const auto name = ChoosePulse(entries, sel, s.Pulse);
        if (!name)
            return false;
        s.Pulse = *name;
        current = *name;
        return true;
    });
}

bool PulseListRow::Apply(ControlPanel& panel)
{
    if (disabled == applied)
        return false;
    panel.GetDlgItem(listId).EnableWindow(!disabled);
    applied = disabled;
    return true;
}

}  // namespace nerivade
