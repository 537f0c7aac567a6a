/*
 * Runs the control strip pages on which the operator switches side-scan bands on and sets range,
 * mode, pulse or ping rate. Handlers read the controls with UpdateData(true) where they need them
 * and change the live settings through EditSubsystem or EditSubsystems. LoadFromSettings turns the
 * settings into screen text and keeps copies of what it loaded; the periodic RefreshIfChanged
 * compares the live settings with those copies and reloads on a difference, so changes made
 * elsewhere show up too. Settings slots are 1 (low) and 2 (high), while display bits and readings
 * count bands from 0.
 */
#include "controlpages/windows/SideScanTransmitPages.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "controlpages/PanelNumbers.h"
#include "controlpages/SettingsEdits.h"
#include "core/LittleEndian.h"
#include "core/SonarIF.h"
#include "core/app/SonarRange.h"
#include "display/DisplayParameterStore.h"
#include "display/GeneralSettings.h"
#include "display/SystemConfiguration.h"
#include "display/windows/CSubBottomData.h"
#include "display/windows/DisplayWindowHost.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {

// These are settings slots and also index the pages' per-slot members directly, as in
// m_range[slot]. Where a band number from 0 is needed, the code maps them: low to 0, high to 1.
constexpr int kLow = 1, kHigh = 2;
// The display window's slots of these pages.
constexpr int kYardsSlot = 5, kDualModeSlot = 7, kModeSlot = 8, kRateSlot = 9, kBathySlot = 12;
// Calibration lock while a pulse calibration dialog is open.
constexpr int kCalibrating = -1;

bool In(int v, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

// The readout groups of the two-row pages: meters with the high band in the
// upper row, frequencies, and `last` (pulse counts or durations) at x.
std::vector<ControlTemplate> ReadoutGroups(int x, const char* lastTitle, int lastUpper, int lastLower,
                                           const int meterIds[4], const int frequencyIds[4])
{
    // Entries 0 and 1 of the id arrays are the low band and sit in the lower row at y 31; entries
    // 2 and 3 are the high band at y 20. The readings use the same order, so value i can go to id
    // i without a mapping.
    std::vector<ControlTemplate> c{
        GroupBox("Signal Meter", x, 0, 90, 46),
        Label("Port:", x + 6, 9, 34, 8),
        Label("Starboard:", x + 44, 9, 40, 8),
        Label(meterIds[2], "", x + 6, 20, 34, 8),
        Label(meterIds[3], "", x + 44, 20, 34, 8),
        Label(meterIds[0], "", x + 6, 31, 34, 8),
        Label(meterIds[1], "", x + 44, 31, 34, 8),
        GroupBox("Frequencies", x + 96, 0, 124, 46),
        Label(frequencyIds[2], "", x + 100, 20, 24, 8),
        Label("KHz  --   ", x + 126, 20, 32, 8),
        Label(frequencyIds[3], "", x + 160, 20, 24, 8),
        Label("KHz", x + 186, 20, 16, 8),
        Label(frequencyIds[0], "", x + 100, 31, 24, 8),
        Label("KHz  --   ", x + 126, 31, 32, 8),
        Label(frequencyIds[1], "", x + 160, 31, 24, 8),
        Label("KHz", x + 186, 31, 16, 8),
        GroupBox(lastTitle, x + 226, 0, 64, 46),
        Label(lastUpper, "", x + 234, 20, 26, 8),
        Label(lastLower, "", x + 234, 31, 26, 8),
    };
    return c;
}

const int kModeMeters[4] = {267, 268, 265, 266};
const int kModeFrequencies[4] = {271, 272, 269, 270};

}  // namespace

// ---- proppageTransmitIMP -------------------------------------------------

const DialogTemplate proppageTransmitIMP::Template{336, "Towfish Control", 390, 50, kPage, {
    AutoCheckBox(255, "Sonar On", 7, 8, 50, 10),
    Label("Range (Yards):", 62, 9, 50, 8),
    Edit(258, 114, 7, 36, 12, Style::RightAlign),
    Spin(259, 150, 7, 10, 12),
    AutoCheckBox(1478, "Manual Pulse Selection", 7, 30, 88, 10),
    Label("Pulse:", 98, 30, 22, 8),
    DropList(272, 122, 28, 150, 80, Style::Disabled),
    GroupBox("Signal Meter", 280, 0, 100, 46),
    Label("Port:", 286, 20, 40, 8),
    Label(265, "", 330, 20, 40, 8),
    Label("Starboard:", 286, 31, 40, 8),
    Label(266, "", 330, 31, 40, 8),
}};

proppageTransmitIMP::proppageTransmitIMP(const TransmitPageContext& context)
    : ControlStripPage(Template, kYardsSlot, context, 2, 0)
{
    BindClick(255, [this] {
        UpdateData(true);
        ApplySonarOn(kLow, m_on, -1);
        // Reloads so that the box shows what the settings now hold and the kept copies match them;
        // the next refresh then finds no difference from this click.
        LoadFromSettings();
        ShowAgain();
    });
    BindEdit(258, [this] { OnYardsTyped(); });
    BindSpin(259, [this](int d) { OnYardsSpin(d); });
    BindClick(1478, [this] {
        UpdateData(true);
        const int manual = m_manual != 0 ? 1 : 0;
        // Returning false tells EditSubsystem that nothing changed, so clicking to a state already
        // set stores nothing.
        EditSubsystem(Sonar(), kLow, [&](SubsystemSettings& s) {
            if (s.manualPulseOverride == manual)
                return false;
            s.manualPulseOverride = manual;
            return true;
        });
    });
    BindCombo(272, [this] { ChoosePulseOf(272, kLow, pulses_); });
    LoadFromSettings();
    ShowAgain();
}

proppageTransmitIMP::~proppageTransmitIMP()
{
    // Destroyed here rather than in a base destructor, because messages sent while the window
    // closes may still call this class's overrides and handlers, which need its members alive.
    if (HasWindow())
        DestroyWindow();
}

void proppageTransmitIMP::DoDataExchange(DataExchange& dx)
{
    dx.Check(255, m_on);
    dx.Text(258, m_yards);
    dx.Check(1478, m_manual);
    dx.Text(265, m_port);
    dx.Text(266, m_starboard);
}

void proppageTransmitIMP::LoadFromSettings()
{
    const SubsystemSettings s = Sonar().GetSettings(kLow);
    keptOn_ = s.SonarOn;
    // PingRate holds the range in metres here, while this page shows and steps yards; a range of
    // 100 m shows as 109.
    keptYards_ = static_cast<float>(s.PingRate * kYardsPerMetre);
    keptWholeYards_ = static_cast<int>(keptYards_);
    keptManual_ = s.manualPulseOverride;
    keptPulse_ = s.Pulse;
    m_on = s.SonarOn == 1 ? 1 : 0;
    m_manual = s.manualPulseOverride == 1 ? 1 : 0;
    m_yards = FormatNumber("%.0f", keptYards_);
    MarkShowAgain();
}

void proppageTransmitIMP::OnYardsTyped()
{
    UpdateData(true);
    const SubsystemSettings now = Sonar().GetSettings(kLow);
    // Starts as the range in force, so text without a number is replaced by it and no setting
    // changes.
    double shown = now.PingRate * kYardsPerMetre;
    // The wide clamp to 1e9 either way only keeps the conversion from double to float within
    // bounds; the real limits come from SonarRangeClamp. Typed 100 yards end up as about 91.4 m in
    // PingRate.
    if (const auto v = ReadTypedNumber(GetDlgItemText(258))) {
        // The range limits apply to the yards as typed.
        const float yards = SonarRangeClamp(static_cast<float>(ClampTo(*v, -1.0e9, 1.0e9)), 0, SystemType());
        shown = yards;
        EditSubsystem(Sonar(), kLow, [&](SubsystemSettings& s) {
            if (static_cast<float>(s.PingRate * kYardsPerMetre) == yards && s.RangeOrRate == 1)
                return false;
            s.PingRate = static_cast<float>(yards / kYardsPerMetre);
            s.RangeOrRate = 1;
            return true;
        });
    }
    m_yards = FormatNumber("%.0f", shown);
    UpdateData(false);
}

void proppageTransmitIMP::OnYardsSpin(int direction)
{
    UpdateData(true);
    float yards = static_cast<float>(Sonar().GetSettings(kLow).PingRate * kYardsPerMetre);
    // The steps of the table are in yards, so the range is stepped first and turned back into
    // metres for storing. A direction of 0 only rewrites the text.
    if (direction != 0) {
        yards = StepRange(RangeSteps::Steps25To1500, yards, direction);
        EditSubsystem(Sonar(), kLow, [&](SubsystemSettings& s) {
            s.PingRate = static_cast<float>(yards / kYardsPerMetre);
            s.RangeOrRate = 1;
            return true;
        });
    }
    m_yards = FormatNumber("%.0f", yards);
    UpdateData(false);
}

void proppageTransmitIMP::FillPulseList()
{
    // Without a table yet the next refresh tries again.
    if (FillPulseCombo(272, kLow, pulses_))
        listsFilled_ = true;
}

void proppageTransmitIMP::RefreshIfChanged()
{
    // Takes in text the operator is still typing, so that ShowAgain at the end does not write an
    // older value over it.
    if (HasWindow())
        UpdateData(true);
    const SubsystemSettings s = Sonar().GetSettings(kLow);
    // The selected entry belongs to the pulse, so a new pulse needs a refill. This test must run
    // before LoadFromSettings, which overwrites keptPulse_.
    if (s.Pulse != keptPulse_)
        listsFilled_ = false;
    if (s.SonarOn != keptOn_ || static_cast<int>(s.PingRate * kYardsPerMetre) != keptWholeYards_ ||
        s.manualPulseOverride != keptManual_ || s.Pulse != keptPulse_)
        LoadFromSettings();
    if (!listsFilled_ && HasWindow()) {
        FillPulseList();
        MarkShowAgain();
    }
    // The operator picks the pulse only under manual selection.
    listEnabled_ = s.manualPulseOverride == 1;
    if (listEnabled_ != listEnabledApplied_ && HasWindow()) {
        EnableControl(272, listEnabled_);
        listEnabledApplied_ = listEnabled_;
        MarkShowAgain();
    }
    m_port = MeterText(readings_.Meter(0));
    m_starboard = MeterText(readings_.Meter(1));
    MarkShowAgain();
    ShowAgain();
}

// ---- proppageTransmitJorvC -----------------------------------------------

namespace {
// Per check box: its id, its subsystem, its range edit and spin.
struct ModeRow {
    int box, slot, edit, spin;
};
// The array is indexed with HdLow, HdHigh, HsLow and HsHigh, just like m_box, so the row order
// must match those constants. Each slot appears twice, once in either mode group.
constexpr ModeRow kModeRows[4] = {{255, kLow, 258, 259}, {256, kHigh, 260, 261}, {257, kLow, 262, 263},
                                  {270, kHigh, 264, 265}};

std::vector<ControlTemplate> ModeGroup(const char* title, int x, const ModeRow& low, const ModeRow& high)
{
    return {
        GroupBox(title, x, 0, 190, 46),
        AutoCheckBox(low.box, "Low Frequency On", x + 6, 12, 78, 10),
        Label("Range (M):", x + 88, 13, 38, 8),
        Edit(low.edit, x + 128, 11, 36, 12, Style::RightAlign),
        Spin(low.spin, x + 164, 11, 10, 12),
        AutoCheckBox(high.box, "High Frequency On", x + 6, 29, 78, 10),
        Label("Range (M):", x + 88, 30, 38, 8),
        Edit(high.edit, x + 128, 28, 36, 12, Style::RightAlign),
        Spin(high.spin, x + 164, 28, 10, 12),
    };
}

std::vector<ControlTemplate> DualModeControls()
{
    std::vector<ControlTemplate> c = ModeGroup("High Definition Mode", 4, kModeRows[0], kModeRows[1]);
    for (ControlTemplate& t : ModeGroup("High Speed Mode", 200, kModeRows[2], kModeRows[3]))
        c.push_back(std::move(t));
    return c;
}
}  // namespace

const DialogTemplate proppageTransmitJorvC::Template{306, "Towfish Control", 396, 50, kPage, DualModeControls()};

proppageTransmitJorvC::proppageTransmitJorvC(const TransmitPageContext& context)
    : ControlStripPage(Template, kDualModeSlot, context, 4, 0)
{
    BindClick(255, [this] { OnHighDefinition(kLow); });
    BindClick(256, [this] { OnHighDefinition(kHigh); });
    BindClick(257, [this] { OnHighSpeed(kLow); });
    BindClick(270, [this] { OnHighSpeed(kHigh); });
    for (const ModeRow& r : kModeRows) {
        BindEdit(r.edit, [this, r] { OnRangeTyped(r.slot, r.edit); });
        BindSpin(r.spin, [this, r](int d) { OnRangeSpin(r.slot, d); });
    }
    LoadFromSettings();
    ShowAgain();
}

proppageTransmitJorvC::~proppageTransmitJorvC()
{
    if (HasWindow())
        DestroyWindow();
}

void proppageTransmitJorvC::DoDataExchange(DataExchange& dx)
{
    for (int b = 0; b < 4; ++b)
        dx.Check(kModeRows[b].box, m_box[b]);
    // Both groups' edits of a slot share one string. Writing shows the range in both edits, but
    // reading keeps the text of the later row, which is why OnRangeTyped passes on the id of the
    // edit that was typed in.
    for (const ModeRow& r : kModeRows)
        dx.Text(r.edit, m_range[r.slot]);
}

// Looks at the current system configuration, whose first four bytes are a little-endian code; 17
// and 30 allow both bands in high speed mode. Without display data, a configuration or four bytes
// the answer is no, which is the more restrictive one.
bool proppageTransmitJorvC::ConfigurationAllowsDualHighSpeed() const
{
    if (Context().data == nullptr)
        return false;
    std::vector<std::uint8_t> payload;
    if (!Context().data->Host().Store().Configuration().GetCurrent(payload) || payload.size() < 4)
        return false;
    const std::int32_t code = LeReadI32(payload, 0);
    return code == 17 || code == 30;
}

void proppageTransmitJorvC::LoadFromSettings()
{
    // OnHighSpeed decides by this loaded copy, so a click is judged by the state the page was last
    // showing.
    dualHighSpeedLoaded_ = dualHighSpeed_;
    for (int slot : {kLow, kHigh}) {
        const SubsystemSettings s = Sonar().GetSettings(slot);
        keptRange_[slot] = s.PingRate;
        keptMulti_[slot] = s.PulseClassLimitB;
        keptMode_[slot] = s.PulseMode;
        if (slot == kLow)
            keptLock_ = s.PulseReselect;
        m_range[slot] = FormatNumber("%.0f", s.PingRate);
        const int on = s.SonarOn == 1 ? 1 : 0;
        const int hd = slot == kLow ? HdLow : HdHigh, hs = slot == kLow ? HsLow : HsHigh;
        // A band's on state goes to the box of the group it runs in and the other box is cleared,
        // so at most one box per band is ticked after a load. SonarOn 1 with PulseMode 1 gives the
        // high speed box 1 and the high definition box 0.
        m_box[hd] = s.PulseMode == 0 ? on : 0;
        m_box[hs] = s.PulseMode == 0 ? 0 : on;
    }
    std::copy(std::begin(m_box), std::end(m_box), std::begin(loadedBox_));
    MarkShowAgain();
}

void proppageTransmitJorvC::OnHighDefinition(int slot)
{
    UpdateData(true);
    const int other = slot == kLow ? kHigh : kLow;
    const int on = m_box[slot == kLow ? HdLow : HdHigh] != 0 ? 1 : 0;
    const int bit = slot == kLow ? 0 : 1;
    bool otherOn = false;
    // High definition may run on both bands, so the other band is left alone unless it was in high
    // speed mode.
    EditSubsystems(Sonar(), slot, other, [&](SubsystemSettings& s, SubsystemSettings& o) {
        s.SonarOn = on;
        s.PulseMode = 0;
        s.PulseClassLimitB = 1;
        if (o.PulseMode != 0) {
            // The other frequency ran in high speed mode: it stops.
            o.PulseMode = 0;
            o.PulseClassLimitB = 1;
            o.SonarOn = 0;
            // With the other band stopped, the whole mask is replaced: low on gives 1, high on
            // gives 2, off gives 0. In the other branch only this band's bit changes.
            SetSideScanMask(on != 0 ? 1 << bit : 0);
        } else {
            SetSideScanBit(bit, on != 0);
        }
        otherOn = o.SonarOn == 1;
        return true;
    });
    if (on != 0) {
        StopPlayback();
        UpdateSideScanLayout();
    } else if (otherOn) {
        UpdateSideScanLayout();
    }
    // The next refresh reloads the groups and sets what may be changed.
}

void proppageTransmitJorvC::OnHighSpeed(int slot)
{
    UpdateData(true);
    const int other = slot == kLow ? kHigh : kLow;
    const int on = m_box[slot == kLow ? HsLow : HsHigh] != 0 ? 1 : 0;
    const int bit = slot == kLow ? 0 : 1, otherBit = 1 - bit;
    EditSubsystems(Sonar(), slot, other, [&](SubsystemSettings& s, SubsystemSettings& o) {
        s.SonarOn = on;
        if (on != 0) {
            // High speed goes with PulseClassLimitB 3 and PulseMode 1. Unticking puts 1 and 0
            // back, which is the high definition pair, so a stopped band counts as high definition
            // afterwards.
            s.PulseClassLimitB = 3;
            s.PulseMode = 1;
            // Both frequencies run in high speed mode only where the system allows it.
            if (!(dualHighSpeedLoaded_ && o.PulseMode != 0)) {
                // Reached when dual high speed is not allowed, and also when the other band is in
                // high definition mode, since this page does not mix the modes. Ticking low then
                // clears bit 1 and sets bit 0.
                o.SonarOn = 0;
                SetSideScanBit(otherBit, false);
            }
            SetSideScanBit(bit, true);
        } else {
            s.PulseClassLimitB = 1;
            s.PulseMode = 0;
            SetSideScanBit(bit, false);
        }
        return true;
    });
    if (on != 0) {
        StopPlayback();
        UpdateSideScanLayout();
    }
    // The next refresh reloads the groups and sets what may be changed.
}

void proppageTransmitJorvC::OnRangeTyped(int slot, int editId)
{
    UpdateData(true);
    m_range[slot] = ApplyTypedRangeClamp(editId, slot, 0);
    UpdateData(false);
}

void proppageTransmitJorvC::OnRangeSpin(int slot, int direction)
{
    UpdateData(true);
    m_range[slot] = ApplyRangeStep(slot, direction, [](const SubsystemSettings& s, int d) {
        return StepRange(RangeSteps::Steps5To1000, s.PingRate, d);
    });
    UpdateData(false);
}

void proppageTransmitJorvC::RefreshIfChanged()
{
    if (HasWindow())
        UpdateData(true);
    // Set before the comparison, because a changed configuration must also count as a difference
    // and renew the enabled states.
    dualHighSpeed_ = ConfigurationAllowsDualHighSpeed();
    const SubsystemSettings low = Sonar().GetSettings(kLow), high = Sonar().GetSettings(kHigh);
    // A band's two boxes are added because a load ticks at most one, so the sum must equal
    // SonarOn. A click makes m_box differ from loadedBox_, and that is how the mode handlers,
    // which do not reload, get their result shown here.
    const bool same = m_box[HdLow] + m_box[HsLow] == low.SonarOn && m_box[HdHigh] + m_box[HsHigh] == high.SonarOn &&
                      std::equal(std::begin(m_box), std::end(m_box), std::begin(loadedBox_)) &&
                      low.PingRate == keptRange_[kLow] && high.PingRate == keptRange_[kHigh] &&
                      low.PulseClassLimitB == keptMulti_[kLow] && high.PulseClassLimitB == keptMulti_[kHigh] &&
                      low.PulseMode == keptMode_[kLow] && high.PulseMode == keptMode_[kHigh] &&
                      low.PulseReselect == keptLock_ && dualHighSpeed_ == dualHighSpeedLoaded_;
    if (!same) {
        LoadFromSettings();
        SetEnabledStates();
    }
    ShowAgain();
}

// Goes from the strictest case to the general one, and the first three return: calibration lock,
// nothing on, both in high definition. With another order a later rule could open rows that the
// lock has to keep closed.
void proppageTransmitJorvC::SetEnabledStates()
{
    const SubsystemSettings low = Sonar().GetSettings(kLow), high = Sonar().GetSettings(kHigh);
    auto row = [this](const ModeRow& r, bool box, bool range) {
        EnableControl(r.box, box);
        EnableControl(r.edit, range);
        EnableControl(r.spin, range);
    };
    if (low.PulseReselect == kCalibrating) {
        for (const ModeRow& r : kModeRows)
            row(r, false, false);
        return;
    }
    const bool anyOn = std::any_of(std::begin(m_box), std::end(m_box), [](int b) { return b != 0; });
    if (!anyOn) {
        for (const ModeRow& r : kModeRows)
            row(r, true, true);
        return;
    }
    if (low.PulseMode == 0 && high.PulseMode == 0) {
        row(kModeRows[HdLow], true, true);
        row(kModeRows[HdHigh], true, true);
        // The boxes stay open so that the mode can be switched, but the ranges of this group wait
        // until that mode runs.
        row(kModeRows[HsLow], true, false);
        row(kModeRows[HsHigh], true, false);
        return;
    }
    row(kModeRows[HdLow], true, false);
    row(kModeRows[HdHigh], true, false);
    // Without dual high speed only one of the two rows opens, and the high band's PulseMode
    // decides which. With low running in high speed and high at PulseMode 0, lowRow is true and
    // highRow false; with dual both are true.
    const bool highRow = dualHighSpeed_ || high.PulseMode != 0;
    const bool lowRow = dualHighSpeed_ || high.PulseMode == 0;
    row(kModeRows[HsLow], lowRow, lowRow);
    row(kModeRows[HsHigh], highRow, highRow);
}

// ---- transmitDulvMPPropPage ----------------------------------------------

namespace {
std::vector<ControlTemplate> ModePageControls()
{
    std::vector<ControlTemplate> c{
        Label("High:", 7, 9, 24, 8),
        AutoCheckBox(256, "Sonar On", 33, 8, 50, 10),
        Label("Range (M):", 88, 9, 40, 8),
        Edit(260, 130, 7, 36, 12, Style::RightAlign),
        Spin(261, 166, 7, 10, 12),
        Label("Low:", 7, 29, 24, 8),
        AutoCheckBox(255, "Sonar On", 33, 28, 50, 10),
        Label("Range (M):", 88, 29, 40, 8),
        Edit(258, 130, 27, 36, 12, Style::RightAlign),
        Spin(259, 166, 27, 10, 12),
        GroupBox("Mode", 182, 0, 136, 46),
        RadioButton(1287, "High Definition", 188, 10, 64, 10, Style::Group),
        RadioButton(1290, "High Speed", 254, 10, 60, 10),
        Label(1292, "Survey Speed (Knots):", 188, 30, 74, 8),
        DropList(273, 262, 28, 52, 80),
    };
    for (ControlTemplate& t : ReadoutGroups(324, "Number of Pulses", 274, 275, kModeMeters, kModeFrequencies))
        c.push_back(std::move(t));
    return c;
}
}  // namespace

const DialogTemplate transmitDulvMPPropPage::Template{305, "Towfish Control", 620, 50, kPage, ModePageControls()};

transmitDulvMPPropPage::transmitDulvMPPropPage(const TransmitPageContext& context)
    : ControlStripPage(Template, kModeSlot, context, 4, 2)
{
    BindClick(255, [this] { OnSonarOn(kLow); });
    BindClick(256, [this] { OnSonarOn(kHigh); });
    BindEdit(258, [this] {
        UpdateData(true);
        m_range[kLow] = ApplyTypedRangeClamp(258, kLow, 0);
        UpdateData(false);
    });
    BindEdit(260, [this] {
        UpdateData(true);
        m_range[kHigh] = ApplyTypedRangeClamp(260, kHigh, 0);
        UpdateData(false);
    });
    for (auto [spin, slot] : {std::pair{259, kLow}, std::pair{261, kHigh}}) {
        BindSpin(spin, [this, slot](int d) {
            UpdateData(true);
            m_range[slot] = ApplyRangeStep(slot, d, [](const SubsystemSettings& s, int dir) {
                return StepRange(RangeSteps::Steps5To1000, s.PingRate, dir);
            });
            UpdateData(false);
        });
    }
    BindClick(1287, [this] { OnHighDefinition(); });
    BindClick(1290, [this] { OnHighSpeed(); });
    BindCombo(273, [this] { ChooseSurveySpeed(273, {kLow, kHigh}, 4); });
    LoadFromSettings();
    ShowAgain();
}

transmitDulvMPPropPage::~transmitDulvMPPropPage()
{
    if (HasWindow())
        DestroyWindow();
}

// Picks the slot whose mode stands for the page. OnHighSpeed puts the multi-pulse mode on the low
// band for types 34 and 47 and sets the high one to single, so reading the high slot there would
// show High Definition.
int transmitDulvMPPropPage::ModeSource() const { return In(SystemType(), {34, 47}) ? kLow : kHigh; }

void transmitDulvMPPropPage::DoDataExchange(DataExchange& dx)
{
    dx.Check(255, m_on[kLow]);
    dx.Check(256, m_on[kHigh]);
    dx.Text(258, m_range[kLow]);
    dx.Text(260, m_range[kHigh]);
    // Index 0 is control 1287, High Definition, and 1 is 1290; LoadFromSettings maps PulseMode to
    // the same 0 and 1.
    dx.Radio(1287, m_mode);
    for (int i = 0; i < 4; ++i) {
        dx.Text(kModeMeters[i], m_meters[i]);
        dx.Text(kModeFrequencies[i], m_frequencies[i]);
    }
    dx.Text(275, m_pulses[0]);
    dx.Text(274, m_pulses[1]);
}

void transmitDulvMPPropPage::LoadFromSettings()
{
    for (int slot : {kLow, kHigh})
        LoadOnAndRange(slot, keptOn_[slot], keptRange_[slot], m_on[slot], m_range[slot]);
    const SubsystemSettings m = Sonar().GetSettings(ModeSource());
    keptMulti_ = m.PulseClassLimitB;
    keptMode_ = m.PulseMode;
    keptLock_ = m.PulseReselect;
    m_mode = m.PulseMode == 0 ? 0 : 1;
    MarkShowAgain();
}

// Fills the survey speed list and, on types 26 and 34, renames the mode buttons. A negative result
// leaves listFilled_ as it was, so a list not yet filled is tried again; shownSpeed_ is kept to
// notice a speed changed elsewhere.
void transmitDulvMPPropPage::FillPulseList()
{
    if (In(SystemType(), {26, 34}) && HasWindow()) {
        SetDlgItemText(1287, "Monopulse");
        SetDlgItemText(1290, "Multipulse");
    }
    const int shown = FillSurveySpeed(273, kHigh, {"   Not Used ", "    Under 3 ", "      3 - 6 ", "      Over 6 "});
    if (shown < 0)
        return;
    shownSpeed_ = shown;
    listFilled_ = true;
}

void transmitDulvMPPropPage::OnSonarOn(int slot)
{
    UpdateData(true);
    // The band's pulse count restarts with the next ping.
    readings_.SetPulseCount(0, slot == kLow ? 0 : 1);
    ApplySonarOn(slot, m_on[slot], slot == kLow ? 0 : 1);
    LoadFromSettings();
    ShowAgain();
}

// Leaves SonarOn as it is on both bands and does not reload; the next refresh sees the changed
// mode and updates the page.
void transmitDulvMPPropPage::OnHighDefinition()
{
    EditSubsystems(Sonar(), kLow, kHigh, [](SubsystemSettings& low, SubsystemSettings& high) {
        for (SubsystemSettings* s : {&low, &high}) {
            s->PulseClassLimitB = 1;
            s->PulseMode = 0;
        }
        return true;
    });
}

// Which band carries several pulses depends on the type: the high one on 26, the low one on 34 and
// 47, both on the others. The band set to single is also switched off, its pulse count zeroed and
// its display bit cleared, while a band set to multi keeps its SonarOn.
void transmitDulvMPPropPage::OnHighSpeed()
{
    const int type = SystemType();
    EditSubsystems(Sonar(), kLow, kHigh, [&](SubsystemSettings& low, SubsystemSettings& high) {
        auto single = [](SubsystemSettings& s) {
            s.PulseClassLimitB = 1;
            s.PulseMode = 0;
            s.SonarOn = 0;
        };
        auto multi = [](SubsystemSettings& s) {
            s.PulseClassLimitB = 3;
            s.PulseMode = 1;
        };
        if (type == 26) {
            // Only the high frequency runs several pulses: the low one stops.
            single(low);
            readings_.SetPulseCount(0, 0);
            SetSideScanBit(0, false);
            multi(high);
        } else if (type == 34 || type == 47) {
            single(high);
            readings_.SetPulseCount(0, 1);
            SetSideScanBit(1, false);
            multi(low);
        } else {
            multi(low);
            multi(high);
        }
        return true;
    });
}

void transmitDulvMPPropPage::EnableRows(bool enable)
{
    for (int id : {258, 260, 259, 261, 255, 256, 1287, 1290})
        EnableControl(id, enable);
}

void transmitDulvMPPropPage::RefreshIfChanged()
{
    if (HasWindow())
        UpdateData(true);
    const int type = SystemType();
    // Runs until the list is filled and again when the stored speed differs from the one shown.
    // Type 47 has the list and its label hidden and disabled here instead.
    if (!listFilled_ || Sonar().GetSettings(kHigh).PulseClassLimitA != shownSpeed_) {
        FillPulseList();
        ShowControl(273, type != 47);
        ShowControl(1292, type != 47);
        if (type == 47) {
            EnableControl(273, false);
            EnableControl(1292, false);
        }
    }
    const SubsystemSettings m = Sonar().GetSettings(ModeSource());
    if (type != 47) {
        // The speed limits the pulse choice of the multi-pulse modes.
        EnableControl(273, m.PulseClassLimitB > 1);
        EnableControl(1292, m.PulseClassLimitB > 1);
    }
    bool same = m.PulseClassLimitB == keptMulti_ && m.PulseMode == keptMode_ && m.PulseReselect == keptLock_;
    for (int slot : {kLow, kHigh}) {
        const SubsystemSettings s = Sonar().GetSettings(slot);
        same = same && s.SonarOn == keptOn_[slot] && s.PingRate == keptRange_[slot];
    }
    if (!same) {
        LoadFromSettings();
        if (keptLock_ == kCalibrating) {
            EnableRows(false);
        } else {
            // All rows open first and the type's rule below closes some again; in the reverse
            // order that rule would be undone.
            EnableRows(true);
            // Both frequencies follow the mode of the one that sets it.
            for (int slot : {kLow, kHigh}) {
                // Only the two mode fields are copied, so a stopped band stays stopped. The test
                // avoids storing settings that already agree.
                EditSubsystem(Sonar(), slot, [this](SubsystemSettings& s) {
                    if (s.PulseClassLimitB == keptMulti_ && s.PulseMode == keptMode_)
                        return false;
                    s.PulseClassLimitB = keptMulti_;
                    s.PulseMode = keptMode_;
                    return true;
                });
            }
            const bool single = keptMode_ == 0;
            if (type == 26) {
                // In multi-pulse mode type 26 runs the high band alone, so the low band's box and
                // range open only in single mode. Types 34 and 47 do the same with the high band's
                // controls.
                for (int id : {255, 258, 259})
                    EnableControl(id, single);
            } else if (type == 34 || type == 47) {
                for (int id : {256, 260, 261})
                    EnableControl(id, single);
            }
        }
    }
    // Readings change without a setting changing, so they are fetched and shown on each refresh.
    for (int i = 0; i < 4; ++i)
        m_meters[i] = MeterText(readings_.Meter(i));
    FormatFrequencyPairs(m_frequencies);
    m_pulses[0] = FormatNumber("%1.0f", readings_.Pulses(0));
    m_pulses[1] = FormatNumber("%1.0f", readings_.Pulses(1));
    MarkShowAgain();
    ShowAgain();
}

// ---- The ping rate slider ------------------------------------------------

int PingRateSliderPage::PercentOf(float factor)
{
    // Converts a range factor into the rate shown, rounded to the nearest whole per cent: 1.25
    // gives 100 / 1.25 = 80, and 4.2 gives 23.8, shown as 24. Zero, negative and NaN factors give
    // 0 and do not reach the division.
    if (!(factor > 0.0f))
        return 0;
    return static_cast<int>(100.0 / factor + 0.5);
}

void PingRateSliderPage::BindSlider(int id, int slot)
{
    // A position p becomes the factor 1 + p * 0.05: 0 gives 1.0 or 100 %, 5 gives 1.25 or 80 %,
    // and 64 gives 4.2 or 24 %. Moving towards 64 therefore lowers the rate. The clamp keeps a
    // position outside the slider's range from producing a factor below 1 or above 4.2.
    On(WM_HSCROLL, id, [this, slot](Notification& n) {
        const int p = std::clamp(n.pos, 0, 64);
        const float factor = static_cast<float>(p * 5 + 100) / 100.0f;
        EditSubsystem(Sonar(), slot, [&](SubsystemSettings& s) {
            // Exact comparison works because equal positions give the very same float, so repeated
            // scroll messages at one position store nothing.
            if (s.RangeFactor == factor)
                return false;
            s.RangeFactor = factor;
            return true;
        });
    });
    On(NM_RELEASEDCAPTURE, id, [](Notification& n) { n.result = 0; });
}

void PingRateSliderPage::SetUpSlider(int id)
{
    SliderCtrl slider = GetSlider(id);
    if (!slider.Exists())
        return;
    // The range must agree with the clamp in BindSlider. A page step of 5 moves the factor by
    // 0.25, a line step of 2 by 0.10.
    slider.SetRange(0, 64);
    slider.SetPageSize(5);
    slider.SetLineSize(2);
    slider.SetPos(0);
    slider.ShowWindow(SW_SHOW);
}

// ---- transmitRulmPropPage ------------------------------------------------

const DialogTemplate transmitRulmPropPage::Template{387, "Sonar Control", 520, 50, kPage, {
    AutoCheckBox(255, "Sonar On", 7, 8, 50, 10),
    Label("Range (M):", 62, 9, 40, 8),
    Edit(258, 104, 7, 36, 12, Style::RightAlign),
    Spin(259, 140, 7, 10, 12),
    Label("Ping Rate (%):", 7, 30, 50, 8),
    Slider(1484, 58, 28, 72, 14, Style::Hidden),
    Label(1486, "", 132, 30, 18, 8),
    GroupBox("Signal Meter", 156, 0, 90, 46),
    Label("Port:", 162, 12, 34, 8),
    Label("Starboard:", 200, 12, 40, 8),
    Label(267, "", 162, 26, 34, 8),
    Label(268, "", 200, 26, 34, 8),
    GroupBox("Frequencies", 252, 0, 124, 46),
    Label(271, "", 256, 26, 24, 8),
    Label("KHz  --   ", 282, 26, 32, 8),
    Label(272, "", 316, 26, 24, 8),
    Label("KHz", 342, 26, 16, 8),
    GroupBox(1481, "Number of Pulses", 382, 0, 66, 46, Style::Hidden),
    Label(275, "", 408, 26, 20, 8),
    GroupBox("Duration", 454, 0, 60, 46),
    Label(1496, "", 460, 26, 24, 8),
    Label("ms", 486, 26, 14, 8),
}};

transmitRulmPropPage::transmitRulmPropPage(const TransmitPageContext& context)
    : PingRateSliderPage(Template, kRateSlot, context, 2, 1)
{
    BindClick(255, [this] {
        UpdateData(true);
        readings_.SetPulseCount(0, 0);
        ApplySonarOn(kLow, m_on, 0);
        LoadFromSettings();
        ShowAgain();
    });
    BindEdit(258, [this] {
        UpdateData(true);
        m_range = ApplyTypedRangeClamp(258, kLow, 0);
        UpdateData(false);
    });
    BindSpin(259, [this](int d) {
        UpdateData(true);
        // The spin reaches 1000 m although a typed range stops at the type's limit.
        m_range = ApplyRangeStep(kLow, d, [](const SubsystemSettings& s, int dir) {
            return StepRange(RangeSteps::Steps5To1000, s.PingRate, dir);
        });
        UpdateData(false);
    });
    BindSlider(1484, kLow);
    LoadFromSettings();
    ShowAgain();
}

transmitRulmPropPage::~transmitRulmPropPage()
{
    if (HasWindow())
        DestroyWindow();
}

void transmitRulmPropPage::DoDataExchange(DataExchange& dx)
{
    dx.Check(255, m_on);
    dx.Text(258, m_range);
    dx.Text(1486, m_percent);
    dx.Text(267, m_meters[0]);
    dx.Text(268, m_meters[1]);
    dx.Text(271, m_start);
    dx.Text(272, m_end);
    dx.Text(275, m_pulses);
    dx.Text(1496, m_duration);
}

void transmitRulmPropPage::LoadFromSettings()
{
    const SubsystemSettings s = Sonar().GetSettings(kLow);
    keptOn_ = s.SonarOn;
    keptRange_ = s.PingRate;
    keptMulti_ = s.PulseClassLimitB;
    keptMode_ = s.PulseMode;
    keptLock_ = s.PulseReselect;
    // Kept as the whole per cent, the same form the refresh compares, so a factor change too small
    // to alter the shown number causes no reload.
    keptPercent_ = PercentOf(s.RangeFactor);
    m_on = s.SonarOn == 1 ? 1 : 0;
    m_range = FormatNumber("%.0f", s.PingRate);
    m_percent = FormatNumber("%.0f", keptPercent_);
    MarkShowAgain();
}

void transmitRulmPropPage::RefreshIfChanged()
{
    if (HasWindow())
        UpdateData(true);
    // Waits for the window, since the slider can only be set up once the controls exist, and runs
    // once so as not to reset the slider later.
    if (firstRefresh_ && HasWindow()) {
        firstRefresh_ = false;
        SetUpSlider(1484);
        if (SystemType() == 27)
            ShowControl(1481, true);
    }
    const SubsystemSettings s = Sonar().GetSettings(kLow);
    if (s.SonarOn != keptOn_ || s.PingRate != keptRange_ || s.PulseClassLimitB != keptMulti_ ||
        s.PulseMode != keptMode_ || s.PulseReselect != keptLock_ || PercentOf(s.RangeFactor) != keptPercent_) {
        LoadFromSettings();
        // Done only on a change, which suffices because the lock is one of the compared values:
        // taking or releasing it leads here.
        const bool unlocked = keptLock_ != kCalibrating;
        for (int id : {255, 258, 259})
            EnableControl(id, unlocked);
    }
    m_meters[0] = MeterText(readings_.Meter(0));
    m_meters[1] = MeterText(readings_.Meter(1));
    m_start = FrequencyText(readings_.Start(0));
    m_end = FrequencyText(readings_.End(0));
    // The group box for the count is shown only on type 27, so the text stays empty elsewhere.
    m_pulses = SystemType() == 27 ? FormatNumber("%1.0f", readings_.Pulses(0)) : std::string();
    m_duration = DurationText(readings_.Duration(0));
    MarkShowAgain();
    ShowAgain();
}

// ---- transmitSibbPropPage ------------------------------------------------

namespace {
const int kBathyMeters[4] = {267, 268, 269, 270};
const int kBathyFrequencies[4] = {271, 272, 273, 274};
// The rows: Sonar On, range, spin, slider, its label and its per cent text.
struct BathyRow {
    int slot, box, edit, spin, slider, label, percent;
};
constexpr BathyRow kUpper{kHigh, 1597, 1598, 1599, 1485, 1604, 1487};
constexpr BathyRow kLower{kLow, 1595, 1594, 1596, 1600, 1605, 1603};

// The two type sets do not overlap, so a system has one ping rate slider at most, in the high
// band's row or in the low band's.
bool UpperRateTypes(int type) { return In(type, {42, 44, 46, 51, 53}); }
bool LowerRateTypes(int type) { return In(type, {27, 33, 41, 43, 45, 50, 52}); }

std::vector<ControlTemplate> BathyControls()
{
    std::vector<ControlTemplate> c;
    for (const BathyRow& r : {kUpper, kLower}) {
        const int y = r.slot == kHigh ? 7 : 28;
        c.push_back(AutoCheckBox(r.box, "Sonar On", 7, y + 1, 46, 10));
        c.push_back(Label("Range (M):", 56, y + 2, 38, 8));
        c.push_back(Edit(r.edit, 96, y, 36, 12, Style::RightAlign));
        c.push_back(Spin(r.spin, 132, y, 10, 12));
        // Slider, label and per cent text start hidden in both rows; the first refresh shows those
        // of the row that applies.
        c.push_back(Label(r.label, "Ping Rate (%):", 148, y + 2, 50, 8, Style::Hidden));
        c.push_back(Slider(r.slider, 198, y, 64, 14, Style::Hidden));
        c.push_back(Label(r.percent, "", 264, y + 2, 16, 8, Style::Hidden));
    }
    for (ControlTemplate& t : ReadoutGroups(284, "Duration", 1602, 1497, kBathyMeters, kBathyFrequencies))
        c.push_back(std::move(t));
    return c;
}
}  // namespace

const DialogTemplate transmitSibbPropPage::Template{413, "Sonar Control", 580, 50, kPage, BathyControls()};

transmitSibbPropPage::transmitSibbPropPage(const TransmitPageContext& context)
    : PingRateSliderPage(Template, kBathySlot, context, 4, 2)
{
    for (const BathyRow& r : {kUpper, kLower}) {
        BindClick(r.box, [this, r] { OnSonarOn(r.slot); });
        BindEdit(r.edit, [this, r] {
            UpdateData(true);
            m_range[r.slot] = ApplyTypedRangeClamp(r.edit, r.slot, 0);
            UpdateData(false);
        });
        BindSpin(r.spin, [this, r](int d) {
            UpdateData(true);
            m_range[r.slot] = ApplyRangeStep(r.slot, d, [](const SubsystemSettings& s, int dir) {
                return StepRange(RangeSteps::Steps5To1000, s.PingRate, dir);
            });
            UpdateData(false);
        });
    }
    // Slot 0 means the type has no slider, and then neither slider gets a handler.
    if (const int slot = SliderSubsystem(); slot != 0)
        BindSlider(slot == kHigh ? kUpper.slider : kLower.slider, slot);
    LoadFromSettings();
    ShowAgain();
}

transmitSibbPropPage::~transmitSibbPropPage()
{
    if (HasWindow())
        DestroyWindow();
}

int transmitSibbPropPage::SliderSubsystem() const
{
    if (UpperRateTypes(SystemType()))
        return kHigh;
    return LowerRateTypes(SystemType()) ? kLow : 0;
}

void transmitSibbPropPage::DoDataExchange(DataExchange& dx)
{
    for (const BathyRow& r : {kUpper, kLower}) {
        dx.Check(r.box, m_on[r.slot]);
        dx.Text(r.edit, m_range[r.slot]);
        // Both rows share one string, which is enough because the page shows at most one of the
        // two per cent labels.
        dx.Text(r.percent, m_percent);
    }
    for (int i = 0; i < 4; ++i) {
        dx.Text(kBathyMeters[i], m_meters[i]);
        dx.Text(kBathyFrequencies[i], m_frequencies[i]);
    }
    dx.Text(1497, m_durations[0]);
    dx.Text(1602, m_durations[1]);
}

void transmitSibbPropPage::LoadFromSettings()
{
    for (int slot : {kLow, kHigh})
        LoadOnAndRange(slot, keptOn_[slot], keptRange_[slot], m_on[slot], m_range[slot]);
    if (const int slot = SliderSubsystem(); slot != 0) {
        keptPercent_ = PercentOf(Sonar().GetSettings(slot).RangeFactor);
        m_percent = FormatNumber("%.0f", keptPercent_);
    }
    MarkShowAgain();
}

void transmitSibbPropPage::OnSonarOn(int slot)
{
    UpdateData(true);
    ApplySonarOn(slot, m_on[slot], slot == kLow ? 0 : 1);
    const int type = SystemType();
    // A bathymetric frequency switched on starts its bottom track afresh.
    const bool reset = m_on[slot] != 0 && ((slot == kHigh && UpperRateTypes(type)) ||
                                           (slot == kLow && In(type, {41, 43, 45, 50, 52})));
    // Resets the track on channel 2 for the high band or 3 for the low one. Types 27 and 33 have a
    // low slider but are not in the reset list, so switching on there skips this.
    if (reset && Context().data != nullptr) {
        DisplayWindowHost& host = Context().data->Host();
        const int channel = slot == kHigh ? 2 : 3;
        DisplayParameterStore& store = host.Store();
        // The reference p is used only between lock and unlock, and the change is marked inside
        // that span, so the three writes go out together.
        DisplayProcessingParameters& p = store.LockChannelParameters(channel);
        p.TrackEnable = 0;
        p.TrackReset = 1;
        p.MarkChanged(host.General().GetChangeCount());
        store.UnlockChannelParameters(channel);
    }
    LoadFromSettings();
    ShowAgain();
}

void transmitSibbPropPage::RefreshIfChanged()
{
    if (HasWindow())
        UpdateData(true);
    const int slider = SliderSubsystem();
    if (firstRefresh_ && HasWindow()) {
        firstRefresh_ = false;
        if (slider != 0) {
            const BathyRow& r = slider == kHigh ? kUpper : kLower;
            SetUpSlider(r.slider);
            ShowControl(r.label, true);
            ShowControl(r.percent, true);
        }
    }
    bool same = true;
    for (int slot : {kLow, kHigh}) {
        const SubsystemSettings s = Sonar().GetSettings(slot);
        same = same && s.SonarOn == keptOn_[slot] && s.PingRate == keptRange_[slot];
    }
    const int percent = slider != 0 ? PercentOf(Sonar().GetSettings(slider).RangeFactor) : 0;
    // The percentage counts only where a slider exists; elsewhere percent is a plain 0 that must
    // not be compared with the kept value.
    if (!same || (slider != 0 && percent != keptPercent_))
        LoadFromSettings();
    for (int i = 0; i < 4; ++i)
        m_meters[i] = MeterText(readings_.Meter(i));
    FormatFrequencyPairs(m_frequencies);
    m_durations[0] = DurationText(readings_.Duration(0));
    m_durations[1] = DurationText(readings_.Duration(1));
    MarkShowAgain();
    ShowAgain();
}

}  // namespace nerivade
