/*
 * Common ground of the control panels: binds handlers to control notifications, moves pending
 * members to the controls, and reads and stores power levels. A typed level goes through
 * TypedValue and StorePowerLevel into the subsystem settings, and the text to show is read back
 * from there. A stepped level waits in a DeferredPowerLevel until DeferredStore finds it due.
 */
#include "controlpages/windows/ControlPanel.h"

#include "controlpages/DeferredPowerLevel.h"
#include "controlpages/PanelNumbers.h"
#include "controlpages/SettingsEdits.h"
#include "core/SonarIF.h"

namespace nerivade {

using namespace platform::ui;

ControlPanel::ControlPanel(const DialogTemplate& dialogTemplate, const ControlPanelServices& services)
    : MainFrameDialog(dialogTemplate), services_(services)
{
}

void ControlPanel::SetMainFrame(std::function<void()> clearOpenFlag)
{
    // Copied before the move below, because ClearOpenFlag needs its own callable while the base
    // class takes the other.
    clearOpenFlag_ = clearOpenFlag;
    MainFrameDialog::SetMainFrame(std::move(clearOpenFlag));
}

SonarIF& ControlPanel::Sonar() const { return services_.sonar ? *services_.sonar : SonarIF::Instance(); }

void ControlPanel::BindEdit(int id, std::function<void()> handler)
{
    On(EN_KILLFOCUS, id, handler);
    On(EN_MAXTEXT, id, std::move(handler));
}

void ControlPanel::BindCombo(int id, std::function<void()> handler)
{
    On(CBN_KILLFOCUS, id, handler);
    On(CBN_SELENDOK, id, handler);
    On(CBN_SELENDCANCEL, id, std::move(handler));
}

void ControlPanel::BindClick(int id, std::function<void()> handler) { On(BN_CLICKED, id, std::move(handler)); }

void ControlPanel::BindSpin(int id, std::function<void(int)> handler)
{
    On(UDN_DELTAPOS, id, [handler = std::move(handler)](Notification& n) {
        n.result = 0;
        handler(SpinDirection(n.delta));
    });
}

void ControlPanel::ShowAgain()
{
    if (!showAgain_)
        return;
    if (HasWindow())
        UpdateData(false);
    showAgain_ = false;
}

void ControlPanel::FillPowerList(int id, float level)
{
    ComboBoxCtrl list = GetComboBox(id);
    if (!list.Exists())
        return;
    list.ResetContent();
    list.InsertString(0, " FULL");
    list.SetItemData(0, 100);
    list.InsertString(1, " OFF");
    list.SetItemData(1, 0);
    // Just two choices exist, so a level of 99 or less, say 50, selects " OFF".
    list.SetCurSel(level > 99.0f ? 0 : 1);
}

std::optional<float> ControlPanel::PowerListChoice(int id)
{
    ComboBoxCtrl list = GetComboBox(id);
    const int sel = list.Exists() ? list.GetCurSel() : -1;
    // An index of -1 means nothing is selected, or that the panel has no such list.
    if (sel < 0)
        return std::nullopt;
    return static_cast<float>(list.GetItemData(sel));
}

std::optional<double> ControlPanel::TypedValue(int id, double low, double high)
{
    const auto v = ReadTypedNumber(GetDlgItemText(id));
    if (!v)
        return std::nullopt;
    return ClampTo(*v, low, high);
}

bool ControlPanel::StorePowerLevel(int slot, float level, bool always)
{
    return EditSubsystem(Sonar(), slot, [&](SubsystemSettings& s) {
        if (!always && s.PulsePower[0] == level)
            return false;
        // Channels 0 and 1 are written together, but channel 0 alone decides whether the level
        // differs.
        s.PulsePower[0] = s.PulsePower[1] = level;
        return true;
    });
}

std::string ControlPanel::ApplyTypedPower(int editId, int slot, DeferredPowerLevel& own)
{
    // Typing 150 stores 100. Text without a number stores nothing, and the returned text puts the
    // current level back in the edit.
    if (const auto v = TypedValue(editId, 0, 100)) {
        const float level = static_cast<float>(*v);
        StorePowerLevel(slot, level);
        own.Typed(level);
    }
    return FormatNumber("%3.0f", Sonar().GetSettings(slot).PulsePower[0]);
}

bool ControlPanel::DeferredStore(int slot, DeferredPowerLevel& own, std::uint32_t now)
{
    SubsystemSettings s = Sonar().GetSettings(slot);
    const auto due = own.Due(s.PulsePower[0], now);
    if (!due)
        return false;
    // This edits a local copy, so the level takes effect only through SetSettings.
    s.PulsePower[0] = s.PulsePower[1] = *due;
    Sonar().SetSettings(s, slot);
    return true;
}

void ControlPanel::ClearOpenFlag()
{
    if (clearOpenFlag_)
        clearOpenFlag_();
}

void ControlPanel::CloseAndClearFlag()
{
    ClearOpenFlag();
    ShowWindow(SW_HIDE);
}

}  // namespace nerivade
