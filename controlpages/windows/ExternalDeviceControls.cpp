/*
 * Runs two control strips that edit the sonar's responder settings and ask for a zeroing of the
 * pressure sensor. A handler pulls the controls into the members, changes the settings through
 * EditResponder or EditSubsystem, and for the rate writes the stored value back to the box. The
 * handlers do not update the kept copies, so the next RefreshIfChanged sees the difference,
 * reloads, and sets whether the rate controls are enabled.
 */
#include "controlpages/windows/ExternalDeviceControls.h"

#include "controlpages/PanelNumbers.h"
#include "controlpages/SettingsEdits.h"
#include "controlpages/StepRules.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {
constexpr float kLowestRate = 0.125f;
constexpr float kHighestRate = 5.0f;
}  // namespace

void ZeroPressureSensor(SonarIF& sonar)
{
    // The request is a counter and not a flag, so two presses in a row leave two different values
    // and nothing here has to reset it.
    EditSubsystem(sonar, 1, [](SubsystemSettings& s) {
        ++s.AuxPortResetCount;
        return true;
    });
}

const DialogTemplate ExternalDeviceControlDialog::Template{315, "External Device Controls", 680, 41, kPopupCentred, {
    GroupBox("Responder", 7, 0, 205, 40),
    AutoCheckBox(1219, "On", 16, 12, 30, 10),
    RadioButton(1285, "External Trigger", 58, 9, 70, 10, Style::Group),
    RadioButton(1286, "Internal Trigger", 58, 25, 70, 10),
    Label("Rate:", 140, 25, 20, 8),
    Edit(258, 163, 23, 30, 12, Style::RightAlign),
    Spin(259, 195, 23, 10, 12),
    GroupBox(1290, "", 330, 0, 60, 40, Style::Hidden),
    GroupBox("Pressure Sensor", 220, 0, 96, 40),
    PushButton(1033, "Zero Pressure Sensor", 228, 15, 80, 14),
    DefPushButton(IDOK, "Done", 623, 2, 52, 14),
}};

const DialogTemplate ExternalDeviceControl1Dialog::Template{363, "External Device Controls", 680, 41, kPopupCentred, {
    GroupBox("Pressure Sensor", 8, 0, 96, 40),
    PushButton(1033, "Zero Pressure Sensor", 16, 15, 80, 14),
    DefPushButton(IDOK, "Done", 623, 2, 52, 14),
}};

ExternalDeviceControl1Dialog::ExternalDeviceControl1Dialog(const ControlPanelServices& services)
    : ControlPanel(Template, services)
{
    BindClick(1033, [this] {
        UpdateData(true);
        UpdateData(false);
        ZeroPressureSensor(Sonar());
    });
}

ExternalDeviceControlDialog::ExternalDeviceControlDialog(const ControlPanelServices& services)
    : ControlPanel(Template, services)
{
    BindClick(1219, [this] {
        UpdateData(true);
        UpdateData(false);
        const int on = m_on != 0 ? 1 : 0;
        EditResponder(Sonar(), [&](ResponderSettings& r) {
            r.ResponderParameter = on;
            return true;
        });
    });
    // The stored mode runs opposite to the radio index: External is mode 1 but index 0, Internal
    // is mode 0 but index 1. The clicks pass the mode, not m_trigger.
    auto trigger = [this](int mode) {
        UpdateData(true);
        UpdateData(false);
        EditResponder(Sonar(), [&](ResponderSettings& r) {
            r.TriggerMode = mode;
            return true;
        });
    };
    BindClick(1285, [trigger] { trigger(1); });
    BindClick(1286, [trigger] { trigger(0); });
    BindEdit(258, [this] { OnRateTyped(); });
    BindSpin(259, [this](int d) { OnRateSpin(d); });
    BindClick(1033, [this] {
        UpdateData(true);
        UpdateData(false);
        ZeroPressureSensor(Sonar());
    });
    LoadFromSettings();
}

void ExternalDeviceControlDialog::DoDataExchange(DataExchange& dx)
{
    dx.Check(1219, m_on);
    // m_trigger is the index within the radio group that starts at 1285, so 1286 gives 1.
    dx.Radio(1285, m_trigger);
    dx.Text(258, m_rate);
}

void ExternalDeviceControlDialog::OnRateTyped()
{
    UpdateData(true);
    // When TypedValue yields nothing the settings stay untouched, and the text set below returns
    // the box to the stored rate.
    if (const auto v = TypedValue(258, kLowestRate, kHighestRate)) {
        const float rate = static_cast<float>(*v);
        EditResponder(Sonar(), [&](ResponderSettings& r) {
            if (r.TriggerRate == rate)
                return false;
            r.TriggerRate = rate;
            return true;
        });
    }
    m_rate = FormatNumber("%.2f", Sonar().GetResponderSettings().TriggerRate);
    UpdateData(false);
}

void ExternalDeviceControlDialog::OnRateSpin(int direction)
{
    UpdateData(true);
    UpdateData(false);
    if (direction != 0)
        EditResponder(Sonar(), [&](ResponderSettings& r) {
            r.TriggerRate = StepRate(r.TriggerRate, direction, kLowestRate, kHighestRate);
            return true;
        });
    m_rate = FormatNumber("%.3f", Sonar().GetResponderSettings().TriggerRate);
    UpdateData(false);
}

void ExternalDeviceControlDialog::LoadFromSettings()
{
    ResponderSettings r = Sonar().GetResponderSettings();
    m_on = keptOn_ = r.ResponderParameter;
    m_trigger = r.TriggerMode == 0 ? 1 : 0;
    // A mode outside 0 and 1 shows as External, so the stored mode is set to 1 to agree: mode 7
    // gives m_trigger 0 and is rewritten as 1.
    if (r.TriggerMode != 0 && r.TriggerMode != 1)
        EditResponder(Sonar(), [](ResponderSettings& x) {
            x.TriggerMode = 1;
            return true;
        });
    keptTrigger_ = m_trigger;
    keptRate_ = r.TriggerRate;
    m_rate = FormatNumber("%.3f", keptRate_);
    MarkShowAgain();
}

void ExternalDeviceControlDialog::RefreshIfChanged()
{
    UpdateData(true);
    const ResponderSettings r = Sonar().GetResponderSettings();
    // Because index and mode are opposite, equal numbers mean the trigger has moved: a kept index
    // of 1 (Internal, mode 0) against a stored mode of 1 calls for a reload.
    const bool triggerMoved = (keptTrigger_ == 0 && r.TriggerMode == 0) || (keptTrigger_ == 1 && r.TriggerMode == 1);
    if (triggerMoved || keptRate_ != r.TriggerRate || keptOn_ != r.ResponderParameter)
        LoadFromSettings();
    if (ShowAgainPending()) {
        // The rate box and its spin take input only with the internal trigger. This is settled
        // when a redisplay is pending, which LoadFromSettings asks for.
        const bool internal = keptTrigger_ == 1;
        GetDlgItem(258).EnableWindow(internal);
        GetDlgItem(259).EnableWindow(internal);
        ShowAgain();
    }
}

}  // namespace nerivade
