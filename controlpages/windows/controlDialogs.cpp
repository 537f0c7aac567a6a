/*
 * Edits pulse count, power, AGC and gain of settings slot 1 and shows the gain the sonar reports.
 * Typed values, the AGC check and gain steps are stored by their handlers, while power steps wait
 * in own_ until RefreshIfChanged stores them. That refresh also asks for the gain at intervals,
 * rebuilds the pulse list when the stored count differs from the one shown, and reloads the
 * members when the settings have moved away from the kept copies.
 */
#include "controlpages/windows/controlDialogs.h"

#include <algorithm>

#include "controlpages/PanelNumbers.h"
#include "controlpages/SettingsEdits.h"
#include "core/SonarCommandLink.h"
#include "platform/clock/Clock.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {
constexpr int kSlot = 1;
constexpr std::uint32_t kGainQueryMs = 2000;
}  // namespace

const DialogTemplate controlDialogs::Template{144, "Advanced Sonar Controls", 680, 41, kPopupCentred, {
    Label("Maximum Number of Pulses:", 8, 16, 94, 8),
    DropList(1173, 104, 14, 44, 80),
    Label("Power Level  (%):", 162, 15, 60, 8),
    Edit(1070, 225, 13, 30, 12, Style::RightAlign),
    Spin(259, 257, 13, 10, 12),
    AutoCheckBox(1069, "AGC On", 292, 15, 50, 10),
    Label(1078, "", 346, 16, 40, 8),
    Label("Gain Level:", 410, 15, 40, 8),
    Edit(1071, 451, 13, 30, 12, Style::RightAlign),
    Spin(260, 483, 13, 10, 12),
    DefPushButton(IDOK, "Done", 623, 2, 52, 14),
}};

controlDialogs::controlDialogs(const ControlPanelServices& services)
    : ControlPanel(Template, services), own_(Sonar().GetSettings(kSlot).PulsePower[0])
{
    BindCombo(1173, [this] { OnPulses(); });
    BindEdit(1070, [this] { OnPowerTyped(); });
    BindSpin(259, [this](int d) { OnPowerSpin(d); });
    BindClick(1069, [this] { OnAgc(); });
    BindEdit(1071, [this] { OnGainTyped(); });
    BindSpin(260, [this](int d) { OnGainSpin(d); });
    LoadFromSettings();
}

bool controlDialogs::OnInitDialog()
{
    ControlPanel::OnInitDialog();
    return true;
}

void controlDialogs::DoDataExchange(DataExchange& dx)
{
    dx.Check(1069, m_agc);
    dx.Text(1070, m_power);
    dx.Text(1071, m_gain);
    dx.Text(1078, m_reportedGain);
}

void controlDialogs::LoadFromSettings()
{
    const SubsystemSettings s = Sonar().GetSettings(kSlot);
    keptLevel_ = s.PulsePower[0];
    // Element 0 stands for both here, since the AGC and gain handlers write elements 0 and 1
    // together.
    m_agc = s.AGC[0];
    keptGain_ = s.ADCGain[0];
    m_power = FormatNumber("%3.0f", keptLevel_);
    m_gain = FormatNumber("%3.0f", keptGain_);
    MarkShowAgain();
}

void controlDialogs::ShowReportedGain()
{
    // The reported gain is in thousandths: 1500 shows as 1.500, padded to seven characters.
    m_reportedGain = FormatNumber("%7.3f", reportedGain_ / 1000.0);
    MarkShowAgain();
}

void controlDialogs::FillPulsesList()
{
    ComboBoxCtrl list = GetComboBox(1173);
    // Leaves listFilled_ false, so the next refresh tries again.
    if (!list.Exists())
        return;
    list.ResetContent();
    const char* items[] = {" AUTO", "     1", "     2", "     3", "     4"};
    for (int i = 0; i < 5; ++i) {
        list.InsertString(i, items[i]);
        list.SetItemData(i, i);
    }
    int pulses = Sonar().GetSettings(kSlot).PulseClassLimitB;
    // The unsigned cast turns negative values into large ones, so one comparison catches both -1
    // and 5. Storing the 0 keeps the setting equal to shownPulses_; otherwise the list would be
    // rebuilt at each refresh.
    if (static_cast<unsigned>(pulses) > 4u) {
        pulses = 0;
        EditSubsystem(Sonar(), kSlot, [](SubsystemSettings& s) {
            s.PulseClassLimitB = 0;
            return true;
        });
    }
    list.SetCurSel(pulses);
    shownPulses_ = pulses;
    listFilled_ = true;
}

void controlDialogs::OnPulses()
{
    const int sel = GetComboBox(1173).GetCurSel();
    // With nothing selected the index is negative, and no setting is touched.
    if (sel < 0 || sel > 4)
        return;
    EditSubsystem(Sonar(), kSlot, [&](SubsystemSettings& s) {
        // A fixed count also clears PulseClassLimitA; AUTO leaves it as it is.
        if (sel != 0)
            s.PulseClassLimitA = 0;
        s.PulseClassLimitB = sel;
        return true;
    });
}

void controlDialogs::OnPowerTyped()
{
    UpdateData(true);
    m_power = ApplyTypedPower(1070, kSlot, own_);
    UpdateData(false);
}

void controlDialogs::OnPowerSpin(int direction)
{
    UpdateData(true);
    m_power = FormatNumber("%3.0f", own_.Step(direction, platform::clock::TickCount()));
    UpdateData(false);
}

void controlDialogs::OnAgc()
{
    UpdateData(true);
    const int on = m_agc != 0 ? 1 : 0;
    EditSubsystem(Sonar(), kSlot, [&](SubsystemSettings& s) {
        s.AGC[0] = s.AGC[1] = on;
        return true;
    });
    UpdateData(false);
}

void controlDialogs::OnGainTyped()
{
    UpdateData(true);
    if (const auto v = TypedValue(1071, 1, 500)) {
        const float gain = static_cast<float>(*v);
        EditSubsystem(Sonar(), kSlot, [&](SubsystemSettings& s) {
            // An unchanged gain is reported as no edit.
            if (s.ADCGain[0] == gain)
                return false;
            s.ADCGain[0] = s.ADCGain[1] = gain;
            return true;
        });
    }
    // Read back from the settings, so a rejected entry such as 600 is replaced by the gain still
    // in force.
    m_gain = FormatNumber("%3.0f", Sonar().GetSettings(kSlot).ADCGain[0]);
    UpdateData(false);
}

void controlDialogs::OnGainSpin(int direction)
{
    UpdateData(true);
    if (direction != 0)
        EditSubsystem(Sonar(), kSlot, [&](SubsystemSettings& s) {
            // The clamp holds the ends: 500 plus 1 stays 500, and 1 minus 1 stays 1.
            s.ADCGain[0] = s.ADCGain[1] = std::clamp(s.ADCGain[0] + static_cast<float>(direction), 1.0f, 500.0f);
            return true;
        });
    m_gain = FormatNumber("%3.0f", Sonar().GetSettings(kSlot).ADCGain[0]);
    UpdateData(false);
}

void controlDialogs::RefreshIfChanged()
{
    const std::uint32_t now = platform::clock::TickCount();
    // The first refresh asks at once. The unsigned difference survives the wrap of the tick
    // counter: from 0xFFFFFF00 to 0x00000800 it gives 2304, which is over 2000.
    if (!queried_ || static_cast<std::uint32_t>(now - lastGainQuery_) > kGainQueryMs) {
        queried_ = true;
        lastGainQuery_ = now;
        if (SonarCommandLink* link = Services().commands) {
            link->SendCommand(nullptr, 0, 140, 0, 1, 20);
            link->SendCommand(nullptr, 0, 140, 1, 1, 20);
        }
    }
    SubsystemSettings s = Sonar().GetSettings(kSlot);
    if (!listFilled_ || s.PulseClassLimitB != shownPulses_)
        FillPulsesList();
    if (DeferredStore(kSlot, own_, now))
        Sonar().Update();
    const int gain = Sonar().GetChannelScale(kSlot, 0);
    // Read again because the list fill and the deferred store above may both have changed the
    // settings; the earlier copy would delay the reload by one refresh.
    s = Sonar().GetSettings(kSlot);
    if (m_agc != s.AGC[0] || keptLevel_ != s.PulsePower[0] || keptGain_ != s.ADCGain[0])
        LoadFromSettings();
    if (gain != reportedGain_) {
        reportedGain_ = gain;
        ShowReportedGain();
    }
    ShowAgain();
}

}  // namespace nerivade
