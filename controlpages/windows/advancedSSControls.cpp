/*
 * Edits the power of settings slots 2 (High) and 1 (Low), and the fish power and trigger polarity
 * behind a diagnostic link. Typed powers go through ApplyTypedPower at once, while spin steps
 * gather in ownHigh_ and ownLow_ until RefreshIfChanged stores them with DeferredStore. The same
 * refresh polls the link, shows or hides its controls with the link state, enables them from the
 * status block, and reloads the members when the link, the enabled state or a power changed.
 */
#include "controlpages/windows/advancedSSControls.h"

#include <algorithm>

#include "controlpages/PanelNumbers.h"
#include "core/LittleEndian.h"
#include "core/SonarIF.h"
#include "platform/clock/Clock.h"
#include "recording/DiagInterfaceLink.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

const DialogTemplate advancedSSControls::Template{176, "Advanced Sonar Controls", 680, 41, kPopupCentred, {
    Label("High:", 8, 5, 20, 8),
    Label("Power Level  (%):", 30, 5, 60, 8),
    Edit(1113, 93, 3, 30, 12, Style::RightAlign),
    Spin(1114, 125, 3, 10, 12),
    Label("Low:", 8, 26, 20, 8),
    Label("Power Level  (%):", 30, 26, 60, 8),
    Edit(1070, 93, 24, 30, 12, Style::RightAlign),
    Spin(259, 125, 24, 10, 12),
    AutoCheckBox(1219, "Fish Power On", 164, 26, 60, 10, Style::Disabled),
    GroupBox(1222, "Trigger", 240, 0, 60, 40, Style::Hidden),
    RadioButton(1220, "Positive", 245, 13, 50, 10, Style::Disabled | Style::Group),
    RadioButton(1221, "Negative", 245, 27, 50, 10, Style::Disabled),
    DefPushButton(IDOK, "Done", 623, 2, 52, 14),
}};

advancedSSControls::advancedSSControls(const ControlPanelServices& services)
    : ControlPanel(Template, services), ownLow_(Sonar().GetSettings(1).PulsePower[0]),
      ownHigh_(Sonar().GetSettings(2).PulsePower[0])
{
    BindEdit(1113, [this] {
        UpdateData(true);
        m_high = ApplyTypedPower(1113, 2, ownHigh_);
        UpdateData(false);
    });
    BindEdit(1070, [this] {
        UpdateData(true);
        m_low = ApplyTypedPower(1070, 1, ownLow_);
        UpdateData(false);
    });
    BindSpin(1114, [this](int d) {
        UpdateData(true);
        // Step changes the panel's own level and notes the time of the click; the text shows that
        // level before the settings hold it. DeferredStore later compares the same clock to decide
        // when to store.
        m_high = FormatNumber("%3.0f", ownHigh_.Step(d, platform::clock::TickCount()));
        UpdateData(false);
    });
    BindSpin(259, [this](int d) {
        UpdateData(true);
        m_low = FormatNumber("%3.0f", ownLow_.Step(d, platform::clock::TickCount()));
        UpdateData(false);
    });
    BindClick(1219, [this] { OnFishPower(); });
    BindClick(1220, [this] { OnPolarity(1); });
    BindClick(1221, [this] { OnPolarity(-1); });
    LoadFromSettings();
}

// A link supplied with the services takes precedence over the shared instance.
DiagInterfaceLink& advancedSSControls::Link() const
{
    return Services().diagnostics ? *Services().diagnostics : DiagInterfaceLink::Instance();
}

void advancedSSControls::DoDataExchange(DataExchange& dx)
{
    dx.Text(1113, m_high);
    dx.Text(1070, m_low);
    dx.Check(1219, m_fishPower);
    dx.Radio(1220, m_polarity);
}

void advancedSSControls::OnFishPower()
{
    UpdateData(true);
    if (m_fishPower == 0 || m_fishPower == 1)
        Link().SetFishPower(m_fishPower);
    UpdateData(false);
}

void advancedSSControls::OnPolarity(int value)
{
    UpdateData(true);
    // The link takes 1 and -1, while m_polarity is the index of the radio button, 0 or 1.
    // LoadFromSettings translates back: -1 selects index 1, "Negative".
    Link().SetTriggerPolarity(value);
    UpdateData(false);
}

void advancedSSControls::LoadFromSettings()
{
    keptLow_ = Sonar().GetSettings(1).PulsePower[0];
    keptHigh_ = Sonar().GetSettings(2).PulsePower[0];
    m_low = FormatNumber("%3.0f", keptLow_);
    m_high = FormatNumber("%3.0f", keptHigh_);
    const std::int32_t power = Link().FishPower();
    // A value other than 0 or 1 leaves the check as it was; the polarity below is treated alike.
    if (power == 0 || power == 1)
        m_fishPower = power;
    const std::int32_t polarity = Link().TriggerPolarity();
    if (polarity == -1)
        m_polarity = 1;
    else if (polarity == 1)
        m_polarity = 0;
    MarkShowAgain();
}

void advancedSSControls::ShowDiagnosticControls(bool show, bool enable)
{
    for (int id : {1219, 1220, 1221, 1222}) {
        Control c = GetDlgItem(id);
        c.EnableWindow(enable);
        c.ShowWindow(show ? SW_SHOW : SW_HIDE);
    }
}

void advancedSSControls::RefreshIfChanged()
{
    const std::uint32_t now = platform::clock::TickCount();
    std::int32_t state = 0, failures = 0;
    Link().GetLinkState(state, failures);
    std::uint8_t status[DiagInterfaceLink::StatusBytes] = {};
    Link().GetStatus(status);

    // Both calls are made before the test, because a direct || would skip the high level whenever
    // the low one was stored. One Update then serves both.
    const bool low = DeferredStore(1, ownLow_, now);
    const bool high = DeferredStore(2, ownHigh_, now);
    if (low || high)
        Sonar().Update();

    bool reload = false;
    if (state != lastLinkState_) {
        lastLinkState_ = state;
        reload = true;
        // Forgets the enabled state, so the first answered block under the new link state is
        // applied even if it says the same as the last one.
        statusEnable_ = -1;
        if (state != 0) {
            for (int id : {1219, 1220, 1221, 1222})
                GetDlgItem(id).ShowWindow(SW_SHOW);
        } else {
            ShowDiagnosticControls(false, false);
        }
    }
    // The enabled states follow the status as it arrives: a block of zeros is
    // no answer yet, so they stay until the first answer and change with it.
    const bool answered = std::any_of(std::begin(status), std::end(status), [](std::uint8_t b) { return b != 0; });
    if (state != 0 && answered) {
        // Bytes 4 to 7 form a little-endian signed number whose sign alone matters here: FF FF FF
        // FF reads as -1 and means off, 01 00 00 00 reads as 1 and means on.
        const bool fishOff = LeReadI32(std::span<const std::uint8_t>(status, sizeof status), 4) < 0;
        const int enable = fishOff ? 0 : 1;
        // Acting on the change alone sends the power-off once, not at each refresh while the
        // status stays negative.
        if (enable != statusEnable_) {
            statusEnable_ = enable;
            if (fishOff)
                Link().SetFishPower(0);
            for (int id : {1219, 1220, 1221, 1222})
                GetDlgItem(id).EnableWindow(!fishOff);
            reload = true;
        }
    }
    if (reload || keptLow_ != Sonar().GetSettings(1).PulsePower[0] || keptHigh_ != Sonar().GetSettings(2).PulsePower[0])
        LoadFromSettings();
    ShowAgain();
}

}  // namespace nerivade
