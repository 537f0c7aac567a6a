/*
 * Ties one strip of sonar controls to settings slot 1. A handler edits the stored settings
 * directly, and RefreshIfChanged compares them with the kept copies and reloads the members
 * through LoadFromSettings when something differs. LoadFromSettings fills members and marks the
 * panel; the window follows at ShowAgain, just before which the refresh fills the power list.
 */
#include "controlpages/windows/advancedRulmControls.h"

#include "controlpages/SettingsEdits.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {
constexpr int kSlot = 1;
}

const DialogTemplate advancedRulmControls::Template{187, "Advanced Sonar Controls", 680, 41, kPopupCentred, {
    Label("Transmit Level:", 6, 16, 54, 8),
    ComboBox(1098, 61, 14, 48, 60),
    GroupBox(1480, "Mode", 132, 0, 150, 32, Style::Hidden),
    RadioButton(1287, "Single Pulse", 138, 15, 60, 10, Style::Hidden | Style::Group),
    RadioButton(1290, "Dual Pulse", 212, 15, 60, 10, Style::Hidden),
    Label("Pulse:", 284, 16, 22, 8),
    DropList(272, 308, 14, 250, 120, Style::Disabled),
    AutoCheckBox(1482, "Override", 569, 15, 50, 10),
    DefPushButton(IDOK, "Done", 623, 2, 52, 14),
}};

advancedRulmControls::advancedRulmControls(const ControlPanelServices& services) : ControlPanel(Template, services)
{
    BindCombo(1098, [this] {
        UpdateData(true);
        if (const auto level = PowerListChoice(1098))
            StorePowerLevel(kSlot, *level, true);
        UpdateData(false);
    });
    BindClick(1287, [this] { OnMode(0); });
    BindClick(1290, [this] { OnMode(1); });
    BindCombo(272, [this] { list_.Choose(*this, Sonar()); });
    BindClick(1482, [this] {
        UpdateData(true);
        // The pulse list is not enabled here. Storing 1 over a kept 0 makes keptOverride_ differ,
        // so the next refresh reloads, clears list_.disabled and applies it.
        const int on = m_override != 0 ? 1 : 0;
        EditSubsystem(Sonar(), kSlot, [&](SubsystemSettings& s) {
            s.manualPulseOverride = on;
            return true;
        });
    });
    LoadFromSettings();
}

void advancedRulmControls::DoDataExchange(DataExchange& dx)
{
    dx.Radio(1287, m_mode);
    dx.Check(1482, m_override);
}

void advancedRulmControls::OnMode(int mode)
{
    UpdateData(true);
    EditSubsystem(Sonar(), kSlot, [&](SubsystemSettings& s) {
        s.PulseClassLimitB = mode == 0 ? 1 : 2;
        s.PulseMode = mode;
        return true;
    });
    // Agrees with the PulseMode just stored, so the next refresh finds no mode difference to
    // reload for.
    m_mode = mode;
    MarkShowAgain();
    ShowAgain();
}

void advancedRulmControls::LoadFromSettings()
{
    const SubsystemSettings s = Sonar().GetSettings(kSlot);
    // Values other than 1 count as single pulse. RefreshIfChanged folds PulseMode the same way, so
    // a stored 2 compares equal instead of causing a reload at each refresh.
    m_mode = s.PulseMode == 1 ? 1 : 0;
    keptAutoPulse_ = s.PulseReselect;
    m_override = s.manualPulseOverride == 1 ? 1 : 0;
    // Kept raw beside the folded m_override, for the same reason: the refresh compares it with the
    // raw setting.
    keptOverride_ = s.manualPulseOverride;
    list_.disabled = m_override == 0;
    keptLevel_ = s.PulsePower[0];
    MarkShowAgain();
}

void advancedRulmControls::RefreshIfChanged()
{
    const SubsystemSettings s = Sonar().GetSettings(kSlot);
    if (Services().SystemType() == 27 && !modeShown_) {
        modeShown_ = true;
        for (int id : {1480, 1287, 1290})
            GetDlgItem(id).ShowWindow(SW_SHOW);
    }
    if (keptLevel_ != s.PulsePower[0] || keptAutoPulse_ != s.PulseReselect || m_mode != (s.PulseMode == 1 ? 1 : 0) ||
        keptOverride_ != s.manualPulseOverride) {
        LoadFromSettings();
        for (int id : {1287, 1290})
            GetDlgItem(id).EnableWindow(keptAutoPulse_ != -1);
    }
    if (!listFilled_)
        listFilled_ = list_.Fill(*this, Sonar());
    // Tested after the fill, so a pulse changed elsewhere has the list filled at the next refresh.
    if (!SamePulseName(list_.current, s.Pulse))
        listFilled_ = false;
    if (list_.Apply(*this))
        MarkShowAgain();
    if (ShowAgainPending()) {
        FillPowerList(1098, s.PulsePower[0]);
        ShowAgain();
    }
}

}  // namespace nerivade
