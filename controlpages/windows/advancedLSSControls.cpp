/*
 * Runs two panels that set transmit power as a number, the second with an added list for the high
 * frequency. Typed levels are applied in the edit handler, while spin steps collect in a
 * DeferredPowerLevel and reach the sonar settings from RefreshIfChanged. That method must
 * therefore be called regularly, or stepped levels are never stored.
 */
#include "controlpages/windows/advancedLSSControls.h"

#include "controlpages/PanelNumbers.h"
#include "core/SonarIF.h"
#include "platform/clock/Clock.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {
// Chooses the slot for the panel's whole life: type 17 gives slot 0, while a type not listed, such
// as 18, gives slot 1.
bool SubBottomType(int t) { return t == 5 || t == 17 || t == 19 || t == 48 || t == 49; }
}  // namespace

const DialogTemplate advancedLSSControls::Template{293, "Advanced Sonar Controls", 680, 41, kPopupCentred, {
    Label("Power Level  (%):", 6, 15, 60, 8),
    Edit(1070, 69, 13, 30, 12, Style::RightAlign),
    Spin(259, 101, 13, 10, 12),
    Label(1262, "Direct Path (Meters):", 130, 15, 74, 8, Style::Hidden),
    Edit(1263, 206, 13, 30, 12, Style::RightAlign | Style::Hidden),
    Spin(1264, 238, 13, 10, 12, Style::Hidden),
    DefPushButton(IDOK, "Done", 623, 2, 52, 14),
}};

// own_ is read from the slot just chosen, which relies on slot_ being declared before own_ in the
// class.
advancedLSSControls::advancedLSSControls(const ControlPanelServices& services)
    : ControlPanel(Template, services), slot_(SubBottomType(services.SystemType()) ? 0 : 1),
      own_(Sonar().GetSettings(slot_).PulsePower[0])
{
    BindEdit(1070, [this] {
        UpdateData(true);
        m_power = ApplyTypedPower(1070, slot_, own_);
        UpdateData(false);
    });
    // Shows the stepped level at once though it is not stored yet; the tick count lets the refresh
    // judge when the steps have ended.
    BindSpin(259, [this](int d) {
        UpdateData(true);
        m_power = FormatNumber("%3.0f", own_.Step(d, platform::clock::TickCount()));
        UpdateData(false);
    });
    LoadFromSettings();
}

void advancedLSSControls::DoDataExchange(DataExchange& dx) { dx.Text(1070, m_power); }

void advancedLSSControls::LoadFromSettings()
{
    kept_ = Sonar().GetSettings(slot_).PulsePower[0];
    m_power = FormatNumber("%3.0f", kept_);
    MarkShowAgain();
}

void advancedLSSControls::RefreshIfChanged()
{
    // Comes before the comparison so that a level stored now is picked up in the same refresh.
    // While a step is still waiting, kept_ equals the stored level, so no reload puts the old
    // number over the stepped one.
    if (DeferredStore(slot_, own_, platform::clock::TickCount()))
        Sonar().Update();
    if (kept_ != Sonar().GetSettings(slot_).PulsePower[0])
        LoadFromSettings();
    ShowAgain();
}

const DialogTemplate advancedSLMPDFControls::Template{423, "Advanced Sonar Controls", 680, 41, kPopupCentred, {
    Label("High:", 8, 5, 20, 8),
    Label("Power Level:", 32, 5, 46, 8),
    ComboBox(1097, 80, 3, 48, 60),
    Label("Low:", 8, 26, 20, 8),
    Label("Power Level  (%):", 30, 26, 60, 8),
    Edit(1070, 93, 24, 30, 12, Style::RightAlign),
    Spin(259, 125, 24, 10, 12),
    DefPushButton(IDOK, "Done", 623, 2, 52, 14),
}};

// The two levels take different paths: the high one is stored as soon as it is chosen, the low one
// is typed or stepped through ownLow_ on slot 1.
advancedSLMPDFControls::advancedSLMPDFControls(const ControlPanelServices& services)
    : ControlPanel(Template, services), ownLow_(Sonar().GetSettings(1).PulsePower[0])
{
    BindCombo(1097, [this] {
        UpdateData(true);
        if (const auto level = PowerListChoice(1097)) {
            StorePowerLevel(2, *level, true);
            // Keeps the choice as already known, so the next refresh doesn't reload for it when
            // the stored level is the same.
            keptHigh_ = *level;
        }
        UpdateData(false);
    });
    BindEdit(1070, [this] {
        UpdateData(true);
        m_low = ApplyTypedPower(1070, 1, ownLow_);
        UpdateData(false);
    });
    BindSpin(259, [this](int d) {
        UpdateData(true);
        m_low = FormatNumber("%3.0f", ownLow_.Step(d, platform::clock::TickCount()));
        UpdateData(false);
    });
    LoadFromSettings();
}

void advancedSLMPDFControls::DoDataExchange(DataExchange& dx) { dx.Text(1070, m_low); }

void advancedSLMPDFControls::LoadFromSettings()
{
    keptLow_ = Sonar().GetSettings(1).PulsePower[0];
    keptHigh_ = Sonar().GetSettings(2).PulsePower[0];
    m_low = FormatNumber("%3.0f", keptLow_);
    MarkShowAgain();
}

void advancedSLMPDFControls::RefreshIfChanged()
{
    if (DeferredStore(1, ownLow_, platform::clock::TickCount()))
        Sonar().Update();
    if (keptLow_ != Sonar().GetSettings(1).PulsePower[0] || keptHigh_ != Sonar().GetSettings(2).PulsePower[0])
        LoadFromSettings();
    // The high list is refilled only when a showing is pending; the low level needs no such step,
    // as its text travels through DoDataExchange.
    if (ShowAgainPending()) {
        FillPowerList(1097, Sonar().GetSettings(2).PulsePower[0]);
        ShowAgain();
    }
}

}  // namespace nerivade
