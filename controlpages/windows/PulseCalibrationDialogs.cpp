/*
 * Lets the operator tune and run a power calibration, with one base dialog for the shared controls
 * and two concrete dialogs for one or two pulse lists. The offset, region and convergence live as
 * floats; the strings beside them are only their screen text, which UpdateData moves to and from
 * the controls. Typed offsets and regions go to the sonar at once, while spin steps only note a
 * change that the periodic RefreshIfChanged hands to the pacer. Opening sends
 * SendCalibrationMode(0) and FinishCalibration sends 1, so the two must stay paired.
 */
#include "controlpages/windows/PulseCalibrationDialogs.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "controlpages/PanelNumbers.h"
#include "controlpages/SettingsEdits.h"
#include "core/SonarIF.h"
#include "display/GeneralSettings.h"
#include "display/windows/CSubBottomData.h"
#include "display/windows/CSubBottomWindow.h"
#include "display/windows/DisplayWindowHost.h"
#include "platform/clock/Clock.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {

constexpr const char* kMetres = "% 4.0f";
constexpr const char* kPercent = "% 5.1f";
constexpr int kSettleMs = 50;

// The calibration fields and buttons of both templates, from column x.
std::vector<ControlTemplate> Fields(int x, int buttonsY)
{
    // x moves everything but Done, which stays at 623. With x = 240 the AGC box ends at 240 + 340
    // + 40 = 620, so a larger x would run into Done.
    return {
        Label("Seafloor Offset (M):", x, 7, 68, 8),
        Edit(1060, x + 68, 5, 30, 12, Style::RightAlign),
        Spin(1067, x + 100, 5, 10, 12),
        Label("Region Size (M):", x + 120, 7, 56, 8),
        Edit(1061, x + 176, 5, 30, 12, Style::RightAlign),
        Spin(1070, x + 208, 5, 10, 12),
        Label("Convergence (%):", x + 228, 7, 60, 8),
        Edit(1062, x + 288, 5, 30, 12, Style::RightAlign),
        Spin(1071, x + 320, 5, 10, 12),
        AutoCheckBox(1069, "AGC On", x + 340, 6, 40, 10),
        PushButton(1034, "Reset Power", x, buttonsY, 70, 14),
        PushButton(1063, "Calibrate Power", x + 76, buttonsY, 70, 14),
        PushButton(1033, "Accept Calibration", x + 152, buttonsY, 76, 14),
        PushButton(1035, "Use Last Accepted  ", x + 234, buttonsY, 76, 14),
        PushButton(1068, "Use Factory Settings", x + 316, buttonsY, 80, 14),
        DefPushButton(IDOK, "Done", 623, 2, 52, 14),
    };
}

std::vector<ControlTemplate> Join(std::vector<ControlTemplate> a, const std::vector<ControlTemplate>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

// ---------------------------------------------------------------------------
// What both dialogs share.

PulseCalibrationDialog::PulseCalibrationDialog(const DialogTemplate& dialogTemplate,
                                               const ControlPanelServices& services)
    : ControlPanel(dialogTemplate, services)
{
    BindClick(1069, [this] { OnAgc(); });
    BindEdit(1060, [this] { OnOffsetTyped(); });
    BindEdit(1061, [this] { OnRegionTyped(); });
    BindEdit(1062, [this] { OnConvergenceTyped(); });
    // Offset and region are paced, since the sonar is to follow each of them. Convergence is not,
    // because it is only read when Calibrate Power is clicked.
    BindSpin(1067, [this](int d) { Step(offset_, d, 0.0f, OffsetMax, kMetres, m_offset, true); });
    BindSpin(1070, [this](int d) { Step(region_, d, RegionMin, RegionMax, kMetres, m_region, true); });
    BindSpin(1071, [this](int d) { Step(convergence_, d, 1.0f, ConvergenceMax, kPercent, m_convergence, false); });
    BindClick(1034, [] {
        if (MultiPulseController* c = Controller()) {
            (void)c->SendPowerCalibration(0);
            (void)c->SendPowerReset(0);
        }
    });
    // The percentage goes out as a whole number: 12.5 gives (12.5 + 0.05) * 10 = 125.5, cut to
    // 125, and 100 gives 1000. Without the 0.05 a float just below its decimal value would lose a
    // tenth.
    BindClick(1063, [this] {
        // Tenths of a per cent, half up.
        if (MultiPulseController* c = Controller())
            (void)c->SendPowerCalibration(static_cast<int>(std::trunc((static_cast<double>(convergence_) + 0.05) * 10.0)));
    });
    // Accepting comes first, then source 1 is selected, the same source as Use Last Accepted; the
    // factory button selects 0.
    BindClick(1033, [] {
        if (MultiPulseController* c = Controller()) {
            (void)c->SendAcceptCalibration();
            (void)c->SendCalibrationSource(1);
        }
    });
    BindClick(1035, [] {
        if (MultiPulseController* c = Controller())
            (void)c->SendCalibrationSource(1);
    });
    BindClick(1068, [] {
        if (MultiPulseController* c = Controller())
            (void)c->SendCalibrationSource(0);
    });
}

void PulseCalibrationDialog::Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs)); }

CSubBottomWindow* PulseCalibrationDialog::DisplayWindow() const
{
    return Services().displayWindow ? Services().displayWindow() : nullptr;
}

void PulseCalibrationDialog::DoDataExchange(DataExchange& dx)
{
    dx.Text(1060, m_offset);
    dx.Text(1061, m_region);
    dx.Text(1062, m_convergence);
    dx.Check(1069, m_agc);
}

void PulseCalibrationDialog::SetMainFrame(std::function<void()> clearOpenFlag)
{
    ControlPanel::SetMainFrame(std::move(clearOpenFlag));
    if (DisplayWindow() != nullptr)
        LoadFromSettings();
    ApplyCalibrationViewing();
}

void PulseCalibrationDialog::SetCalibrationViewing(bool low, bool high)
{
    CSubBottomWindow* window = DisplayWindow();
    CSubBottomData* data = window ? window->Document() : nullptr;
    if (data == nullptr)
        return;
    if (low) {
        data->speedCorrectLow = 0;
        data->slantRangeLow = 0;
        data->lines[CSubBottomData::LowPort] = data->lines[CSubBottomData::LowStarboard] = 2;
    }
    if (high) {
        data->speedCorrectHigh = 0;
        data->slantRangeHigh = 0;
        data->lines[CSubBottomData::HighPort] = data->lines[CSubBottomData::HighStarboard] = 2;
    }
    data->TouchSettings();
}

// The handler keeps a reference to row, so the row must live as long as the dialog; both dialogs
// pass their own members. The calibration flag has to be set before the first Fill, which picks
// the list builder by it.
void PulseCalibrationDialog::BindPulseList(PulseListRow& row)
{
    row.calibration = true;
    row.applied = false;  // the template's lists start enabled
    BindCombo(row.listId, [this, &row] {
        UpdateData(true);
        row.Choose(*this, Sonar());
        UpdateData(false);
    });
}

// Turns a distance into the echo's travel time there and back: the factor 2000 is 2 for both ways
// times 1000 for milliseconds. At 1500 m/s, 75 m gives 75 / 1500 * 2000 = 100 ms.
float PulseCalibrationDialog::TwoWayMs(float metres) const
{
    float speed = 1500.0f;
    if (Services().general)
        if (GeneralSettings* g = Services().general())
            speed = g->GetWaterSoundSpeed();
    // Written as a negated test so that NaN also falls back to 1500, as zero and negative speeds
    // do; the division below needs a positive speed.
    if (!(speed > 0.0f))
        speed = 1500.0f;
    return metres / speed * 2000.0f;
}

void PulseCalibrationDialog::ShowValues()
{
    m_offset = FormatNumber(kMetres, offset_);
    m_region = FormatNumber(kMetres, region_);
    m_convergence = FormatNumber(kPercent, convergence_);
}

// Only AGC comes from the settings; the three numbers are the dialog's own and are just formatted
// again. CalibratedSlot is pure virtual here, so this must not be called from the base
// constructor.
void PulseCalibrationDialog::LoadFromSettings()
{
    const SubsystemSettings s = Sonar().GetSettings(CalibratedSlot());
    m_agc = s.AGC[0] == 1 ? 1 : 0;
    ShowValues();
    MarkShowAgain();
}

void PulseCalibrationDialog::RefreshIfChanged()
{
    if (!listsFilled_)
        listsFilled_ = FillLists();
    // The pacer gets the present values in milliseconds on every refresh, so a step noted by Step
    // is sent from here.
    if (MultiPulseController* c = Controller())
        (void)pacer_.Service(*c, TwoWayMs(offset_), TwoWayMs(region_), platform::clock::TickCount64());
    // The setting is reduced to 0 or 1 before the comparison because m_agc holds only those; a raw
    // value such as 2 would otherwise reload on each refresh.
    if ((Sonar().GetSettings(CalibratedSlot()).AGC[0] == 1 ? 1 : 0) != m_agc)
        LoadFromSettings();
    FollowFrequency();
    ShowAgain();
}

void PulseCalibrationDialog::OnAgc()
{
    UpdateData(true);
    UpdateData(false);
    const int on = m_agc;
    EditSubsystem(Sonar(), CalibratedSlot(), [on](SubsystemSettings& s) {
        s.AGC[0] = s.AGC[1] = on;
        return true;
    });
}

// Works from the stored float, not from the edit's text, and clamps after adding: 349.5 m plus 1
// is 350.5 and becomes 350. A paced value is not sent here, only its time is noted, so a run of
// quick clicks does not send a command each.
void PulseCalibrationDialog::Step(float& value, int direction, float low, float high, const char* format,
                                  std::string& text, bool paced)
{
    UpdateData(true);
    UpdateData(false);
    value = static_cast<float>(ClampTo(static_cast<double>(value) + direction, low, high));
    if (paced)
        pacer_.NoteChange(platform::clock::TickCount64());
    text = FormatNumber(format, value);
    UpdateData(false);
}

// Sends at once and tells the pacer only when the controller returned 0, so that a failed send is
// not taken for done. With no controller the new offset is still kept. Typing 150 at 1500 m/s
// sends 200 ms.
void PulseCalibrationDialog::OnOffsetTyped()
{
    UpdateData(true);
    // Text without a number keeps the value in force and sends nothing.
    if (const auto v = TypedValue(1060, 0.0, OffsetMax)) {
        offset_ = static_cast<float>(*v);
        const float ms = TwoWayMs(offset_);
        if (MultiPulseController* c = Controller(); c && c->SetSeafloorOffsetTime(ms) == 0)
            pacer_.NoteOffsetSent(ms);
    }
    m_offset = FormatNumber(kMetres, offset_);
    UpdateData(false);
}

void PulseCalibrationDialog::OnRegionTyped()
{
    UpdateData(true);
    // The region is 1 to 300 m, as its spin steps it: a region of 0 would
    // show while the sonar keeps the old one.
    if (const auto v = TypedValue(1061, RegionMin, RegionMax)) {
        region_ = static_cast<float>(*v);
        const float ms = TwoWayMs(region_);
        if (MultiPulseController* c = Controller(); c && c->SetRegionTime(ms) == 0)
            pacer_.NoteRegionSent(ms);
    }
    m_region = FormatNumber(kMetres, region_);
    UpdateData(false);
}

void PulseCalibrationDialog::OnConvergenceTyped()
{
    UpdateData(true);
    if (const auto v = TypedValue(1062, ConvergenceMin, ConvergenceMax))
        convergence_ = static_cast<float>(*v);
    m_convergence = FormatNumber(kPercent, convergence_);
    UpdateData(false);
}

void PulseCalibrationDialog::Finish()
{
    // Done runs it, and so does the frame's command that closes the dialog
    // (also after Done, before the frame destroyed the dialog): once.
    if (finished_)
        return;
    // Set before the work, so a second call arriving while FinishCalibration runs returns too.
    finished_ = true;
    FinishCalibration();
}

// ---------------------------------------------------------------------------
// One pulse list: the low frequency, or the high one on type 26.

const DialogTemplate multiPulseCalibration::Template{
    141, "Pulse Calibration", 680, 44, kPopupCentred,
    Join({Label("Pulse:", 6, 7, 22, 8), DropList(273, 30, 5, 150, 80)}, Fields(190, 25))};

// slot_ must stay declared before list_, since members are initialised in declaration order and
// list_ takes its value. Type 26 gives slot 2, any other type slot 1.
multiPulseCalibration::multiPulseCalibration(const ControlPanelServices& services)
    : PulseCalibrationDialog(Template, services), slot_(services.SystemType() == 26 ? 2 : 1), list_(273, slot_)
{
    BindPulseList(list_);
    if (MultiPulseController* c = Controller()) {
        c->RequestStatusAndMode();
        if (services.SystemType() == 26)
            c->SelectSubsystem(21);
    }
    Settle();
    LoadFromSettings();
}

bool multiPulseCalibration::OnInitDialog()
{
    const bool focus = PulseCalibrationDialog::OnInitDialog();
    if (MultiPulseController* c = Controller())
        (void)c->SendCalibrationMode(0);
    return focus;
}

bool multiPulseCalibration::FillLists() { return list_.Fill(*this, Sonar()); }

void multiPulseCalibration::ApplyCalibrationViewing()
{
    const bool high = Services().SystemType() == 26;
    SetCalibrationViewing(!high, high);
}

void multiPulseCalibration::FinishCalibration()
{
    if (MultiPulseController* c = Controller())
        (void)c->SendCalibrationMode(1);
    SonarIF& sonar = Sonar();
    // Writing 1 replaces the -1 in PulseReselect on which transmit pages disable their rows. Type
    // 26 frees slot 2 as well as slot 1, and Update follows once after the writes.
    const auto release = [&sonar](int slot) {
        SubsystemSettings s = sonar.GetSettings(slot);
        s.PulseReselect = 1;
        sonar.SetSettings(s, slot);
    };
    if (Services().SystemType() == 26)
        release(2);
    release(1);
    sonar.Update();
}

// ---------------------------------------------------------------------------
// Two frequencies: "High" calibrates subsystem 2 (controller subsystem 21),
// "Low" subsystem 1 (20).

const DialogTemplate PulseCalibrationJorv::Template{
    311, "Pulse Calibration", 680, 44, kPopupCentred,
    Join({GroupBox("Frequency", 6, 1, 44, 38), RadioButton(1219, "High", 12, 12, 34, 10, Style::Group),
          RadioButton(1218, "Low", 12, 25, 34, 10), Label("Pulse:", 56, 7, 22, 8), DropList(1217, 80, 5, 150, 80),
          DropList(274, 80, 25, 150, 80)},
         Fields(240, 25))};

PulseCalibrationJorv::PulseCalibrationJorv(const ControlPanelServices& services)
    : PulseCalibrationDialog(Template, services)
{
    BindPulseList(high_);
    BindPulseList(low_);
    BindClick(1219, [this] { Choose(High); });
    BindClick(1218, [this] { Choose(Low); });
    // Starts on the high frequency only if its PulseMode is 1, otherwise on the low one, and
    // leaves exactly one band on. With both modes at 0 the low band gets PulseMode 1, is switched
    // on, and code_ becomes 20.
    EditSubsystems(Sonar(), 1, 2, [this](SubsystemSettings& low, SubsystemSettings& high) {
        if (high.PulseMode == 1) {
            high.SonarOn = 1;
            low.SonarOn = 0;
            chosen_ = High;
            code_ = 21;
        } else {
            if (low.PulseMode == 0 && high.PulseMode == 0)
                low.PulseMode = 1;
            low.SonarOn = 1;
            high.SonarOn = 0;
            chosen_ = Low;
            code_ = 20;
        }
        return true;
    });
    m_frequency = chosen_;
    if (MultiPulseController* c = Controller())
        c->SelectSubsystem(code_);
    // Slot 1 serves for either frequency because FinishCalibration stores the same offset and
    // region in both slots. They must be set before LoadFromSettings, which formats them.
    const SubsystemSettings low = Sonar().GetSettings(1);
    offset_ = low.CalibrationOffset;
    region_ = low.CalibrationRegion;
    convergence_ = 100.0f;
    Settle();
    LoadFromSettings();
}

bool PulseCalibrationJorv::OnInitDialog()
{
    const bool focus = PulseCalibrationDialog::OnInitDialog();
    // SendCalibrationMode carries no subsystem, so each one is set first; code_ is put back
    // afterwards so that later commands reach the chosen frequency.
    if (MultiPulseController* c = Controller()) {
        for (int subsystem : {20, 21}) {
            c->SetSubsystem(subsystem);
            (void)c->SendCalibrationMode(0);
        }
        c->SetSubsystem(code_);
    }
    return focus;
}

void PulseCalibrationJorv::DoDataExchange(DataExchange& dx)
{
    PulseCalibrationDialog::DoDataExchange(dx);
    // The index counts from control 1219, so 0 is High and 1 is Low, as the class constants say;
    // the template order has to agree.
    dx.Radio(1219, m_frequency);
}

bool PulseCalibrationJorv::FillLists()
{
    // Both lists and tables are tested before either is filled. Otherwise the low list would be
    // refilled on each refresh while the high one is missing.
    if (!GetComboBox(274).Exists() || !GetComboBox(1217).Exists() || !Sonar().GetPulseTable(1) ||
        !Sonar().GetPulseTable(2))
        return false;
    return low_.Fill(*this, Sonar()) && high_.Fill(*this, Sonar());
}

void PulseCalibrationJorv::FollowFrequency()
{
    low_.disabled = chosen_ != Low;
    high_.disabled = chosen_ != High;
    low_.Apply(*this);
    high_.Apply(*this);
}

void PulseCalibrationJorv::Choose(int frequency)
{
    UpdateData(true);
    // Clicking the frequency already chosen skips the settings and the display but still selects
    // its subsystem again below.
    if (chosen_ != frequency) {
        const bool high = frequency == High;
        EditSubsystems(Sonar(), 1, 2, [high](SubsystemSettings& low, SubsystemSettings& hi) {
            low.SonarOn = high ? 0 : 1;
            low.PulseMode = high ? 0 : 1;
            low.PulseClassLimitB = 3;
            hi.SonarOn = high ? 1 : 0;
            hi.PulseMode = high ? 1 : 0;
            hi.PulseClassLimitB = 1;
            return true;
        });
        // The display shows the calibrated frequency alone.
        if (CSubBottomWindow* window = DisplayWindow()) {
            // Bit 0 of the mask stands for the low frequency and bit 1 for the high one, so High
            // gives 2 and Low 1.
            if (CSubBottomData* data = window->Document())
                data->Host().App().SideScanOnMask = high ? 2 : 1;
            window->UpdateSideScanLayout();
        }
        chosen_ = frequency;
    }
    m_frequency = chosen_;
    code_ = frequency == High ? 21 : 20;
    if (MultiPulseController* c = Controller())
        c->SelectSubsystem(code_);
    UpdateData(false);
}

void PulseCalibrationJorv::ApplyCalibrationViewing() { SetCalibrationViewing(true, true); }

void PulseCalibrationJorv::FinishCalibration()
{
    // Both slots get the same values whichever frequency was chosen, and both bands are left off.
    EditSubsystems(Sonar(), 1, 2, [this](SubsystemSettings& low, SubsystemSettings& high) {
        for (SubsystemSettings* s : {&low, &high}) {
            s->CalibrationOffset = offset_;
            s->CalibrationRegion = region_;
            s->PulseReselect = 1;
            s->SonarOn = 0;
        }
        return true;
    });
    if (MultiPulseController* c = Controller())
        for (int subsystem : {20, 21}) {
            c->SetSubsystem(subsystem);
            (void)c->SendCalibrationMode(1);
        }
}

}  // namespace nerivade
