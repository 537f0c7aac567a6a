/*
 * Fills and serves the control strip pages that switch subsystems on, set ranges, pulses and
 * survey speeds, and show signal readouts. A base class holds the shared steps; its pages bind
 * control ids to handlers and copy between text members and controls. User input goes from control
 * to handler, through a clamp or step rule into the sonar's stored settings, and the text shown is
 * formatted back from what was stored. In the other direction, RefreshIfChanged compares the
 * settings with a kept snapshot or formats new readings, then writes the controls. Controls must
 * be collected before they are rewritten, or pending input is lost. A factory at the end maps slot
 * numbers to pages.
 */
#include "controlpages/windows/TransmitPages.h"

#include "controlpages/windows/SideScanTransmitPages.h"
#include "controlpages/windows/SubBottomTransmitPages.h"

#include <algorithm>
#include <cmath>

#include "controlpages/MultiPulseController.h"
#include "controlpages/PanelNumbers.h"
#include "controlpages/SettingsEdits.h"
#include "controlpages/StepRules.h"
#include "core/SonarIF.h"
#include "core/StatusSettingsStore.h"
#include "display/GeneralSettings.h"
#include "core/app/SonarRange.h"
#include "core/app/ApplicationState.h"
#include "display/windows/CSubBottomData.h"
#include "display/windows/CSubBottomWindow.h"
#include "display/windows/DisplayWindowHost.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {
// Subsystem numbers as GetSettings takes them. The two-band transmitJorvPropPage also uses them
// directly as array indices, and the one-frequency pages work on kLow.
constexpr int kLow = 1, kHigh = 2;
// These are page slots, a separate numbering from the subsystems above: kTransmitSlot and kLow are
// both 1 but must not be exchanged.
constexpr int kTransmitSlot = 1, kReceiveSlot = 14, kReceiveCSlot = 15;
}  // namespace

// ---- What the pages share ------------------------------------------------

ControlStripPage::ControlStripPage(const DialogTemplate& dialogTemplate, int slot, const TransmitPageContext& context,
                                   int meters, int bands)
    : DisplayControlPage(dialogTemplate), readings_(meters, bands), slot_(slot), context_(context)
{
    // The data object is given a plain pointer to this page, which the destructor takes back.
    // Without a data object the page still edits settings but is registered nowhere for readouts.
    if (context_.data != nullptr)
        context_.data->RegisterReadoutPage(slot_, this);
}

// The slot is cleared only while it still points to this page, so destroying an old page does not
// unregister a newer one that has taken the same slot.
ControlStripPage::~ControlStripPage()
{
    // The display window destroys its data object before its pages; a page
    // that goes first leaves its slot.
    if (context_.data != nullptr && context_.data->ReadoutPage(slot_) == this)
        context_.data->RegisterReadoutPage(slot_, nullptr);
}

// A sonar given in the context takes precedence over the process-wide instance. The pages reach
// settings through this accessor, so bypassing it could edit a different sonar from the one being
// shown.
SonarIF& ControlStripPage::Sonar() const { return context_.sonar ? *context_.sonar : SonarIF::Instance(); }

// The handler runs when the field loses focus or the text reaches its length limit, not on each
// keystroke, so a half-typed number is not normally applied.
void ControlStripPage::BindEdit(int id, std::function<void()> handler)
{
    // The first registration copies the handler and the last one moves it. Swapping them would
    // bind an empty function to the first notification.
    On(EN_KILLFOCUS, id, handler);
    On(EN_MAXTEXT, id, std::move(handler));
}

// Leaving the list and cancelling it also call the handler, so it can run with nothing newly
// chosen and has to tolerate repeated calls.
void ControlStripPage::BindCombo(int id, std::function<void()> handler)
{
    On(CBN_KILLFOCUS, id, handler);
    On(CBN_SELENDOK, id, handler);
    On(CBN_SELENDCANCEL, id, std::move(handler));
}

void ControlStripPage::BindClick(int id, std::function<void()> handler) { On(BN_CLICKED, id, std::move(handler)); }

void ControlStripPage::BindSpin(int id, std::function<void(int)> handler)
{
    On(UDN_DELTAPOS, id, [handler = std::move(handler)](Notification& n) {
        // A zero result lets the up-down control go ahead with its own position change; the number
        // in the edit field comes from the handler instead.
        n.result = 0;
        handler(SpinDirection(n.delta));
    });
}

// Writes the members to the controls if MarkShowAgain has asked for it. Without the flag the
// controls stay untouched, which spares text the user is typing during periodic refreshes.
void ControlStripPage::ShowAgain()
{
    if (!showAgain_)
        return;
    if (HasWindow())
        UpdateData(false);
    // The flag is cleared even when there is no window, so a page without one writes nothing here
    // and keeps its values in the members.
    showAgain_ = false;
}

// Stores the switch, stops a running playback when switching on, and then updates the side-scan
// mask and layout. A negative maskBit means the subsystem has no bit in the mask, and the work
// ends before either is touched.
void ControlStripPage::ApplySonarOn(int slot, int on, int maskBit)
{
    const int value = on != 0 ? 1 : 0;
    EditSubsystem(Sonar(), slot, [&](SubsystemSettings& s) {
        s.SonarOn = value;
        return true;
    });
    if (value != 0)
        StopPlayback();
    if (maskBit < 0)
        return;
    // The bit changes before the layout update, so the update runs with the new mask. For example,
    // bit 1 switched on turns mask 1 into 3.
    SetSideScanBit(maskBit, value != 0);
    // The waterfalls follow the subsystems that transmit.
    UpdateSideScanLayout();
}

// Changes one bit and leaves the others as they are: clearing bit 0 of mask 3 leaves 2. The atomic
// fetch operations keep a simultaneous change of another bit from being lost, which a separate
// read and write would not.
void ControlStripPage::SetSideScanBit(int bit, bool on)
{
    if (context_.data == nullptr)
        return;
    std::atomic<int>& mask = context_.data->Host().App().SideScanOnMask;
    if (on)
        mask.fetch_or(1 << bit);
    else
        mask.fetch_and(~(1 << bit));
}

// Replaces the whole mask, unlike SetSideScanBit, so bits set earlier for other subsystems are
// overwritten.
void ControlStripPage::SetSideScanMask(int value)
{
    if (context_.data != nullptr)
        context_.data->Host().App().SideScanOnMask = value;
}

void ControlStripPage::UpdateSideScanLayout()
{
    if (context_.owner != nullptr)
        context_.owner->UpdateSideScanLayout();
}

// Turns the text of an edit field into a stored setting and returns the text the field should show
// next. The number passes through the rule before it is stored. Because the result is formatted
// from the settings, input that yields no number simply brings back the stored value.
std::string ControlStripPage::ApplyTyped(int editId, int slot, const RecordField& field,
                                         const std::function<float(double)>& rule)
{
    if (const auto v = ReadTypedNumber(GetDlgItemText(editId))) {
        // The wide clamp comes before the rule so that a huge typed number is already bounded when
        // a rule converts it to float.
        const float value = rule(ClampTo(*v, -1.0e9, 1.0e9));
        EditSubsystem(Sonar(), slot, [&](SubsystemSettings& s) {
            float& stored = s.*field.member;
            // An equal value still counts as a change if the record is in the other range-or-rate
            // mode. A negative field.rangeOrRate means the mode is neither compared nor written.
            if (stored == value && (field.rangeOrRate < 0 || s.RangeOrRate == field.rangeOrRate))
                return false;
            stored = value;
            if (field.rangeOrRate >= 0)
                s.RangeOrRate = field.rangeOrRate;
            return true;
        });
    }
    return FormatNumber(field.format, Sonar().GetSettings(slot).*field.member);
}

namespace {
// On the range pages the range in metres is kept in PingRate, and RangeOrRate is set to 1 along
// with it. The format shows whole metres.
const RecordField kRangeField{&SubsystemSettings::PingRate, 1, "%.0f"};
}  // namespace

// Clamps to fixed limits given by the caller: with 5 and 250, a typed 600 is stored as 250 and a
// typed 2 as 5.
std::string ControlStripPage::ApplyTypedRange(int editId, int slot, float low, float high)
{
    return ApplyTyped(editId, slot, kRangeField,
                      [low, high](double v) { return static_cast<float>(ClampTo(v, low, high)); });
}

std::string ControlStripPage::ApplyTypedRangeClamp(int editId, int slot, int clampIndex)
{
    // The system type is read once and captured by value, so the clamp rule does not depend on the
    // page.
    const int type = SystemType();
    return ApplyTyped(editId, slot, kRangeField,
                      [clampIndex, type](double v) { return SonarRangeClamp(static_cast<float>(v), clampIndex, type); });
}

// Moves a stored field one step and returns its text. The step starts from the stored record, not
// from the text in the edit field, so a typed number that has not been applied yet does not
// influence it.
std::string ControlStripPage::ApplyStep(int slot, int direction, const RecordField& field, const RangeStep& step)
{
    // Direction 0 stores nothing but still returns the current text, so the caller can assign the
    // result without a check.
    if (direction != 0) {
        EditSubsystem(Sonar(), slot, [&](SubsystemSettings& s) {
            s.*field.member = step(s, direction);
            if (field.rangeOrRate >= 0)
                s.RangeOrRate = field.rangeOrRate;
            return true;
        });
    }
    return FormatNumber(field.format, Sonar().GetSettings(slot).*field.member);
}

std::string ControlStripPage::ApplyRangeStep(int slot, int direction, const RangeStep& step)
{
    return ApplyStep(slot, direction, kRangeField, step);
}

// Rebuilds the pulse list and keeps its entries in the order of the combo rows, because
// ChoosePulseOf later hands the selected row number together with these entries to the choice
// rule. If the control or the pulse table is missing, it returns false and leaves kept as it was.
bool ControlStripPage::FillPulseCombo(int id, int slot, std::vector<PulseChoice>& kept, std::optional<int> vehicle)
{
    ComboBoxCtrl list = GetComboBox(id);
    const auto table = Sonar().GetPulseTable(slot);
    if (!list.Exists() || !table)
        return false;
    // The namespace is spelled out because the member function FillPulseList would otherwise hide
    // the free function.
    const PulseListFill f = nerivade::FillPulseList(table.get(), Sonar().GetSettings(slot).Pulse, vehicle);
    kept = f.entries;
    list.ResetContent();
    // InsertString with an explicit index does not sort, which keeps row i and kept[i] together.
    for (std::size_t i = 0; i < kept.size(); ++i)
        list.InsertString(static_cast<int>(i), kept[i].text);
    list.SetCurSel(f.selected);
    return true;
}

// Stores the pulse selected in the combo and reports whether the edit was stored. kept must be the
// list that filled this combo, or the row number would pick the wrong pulse.
bool ControlStripPage::ChoosePulseOf(int id, int slot, const std::vector<PulseChoice>& kept)
{
    // Collects the controls first so that the write-back at the end does not replace other fields
    // with old member values.
    UpdateData(true);
    const int sel = GetComboBox(id).GetCurSel();
    bool stored = false;
    if (const auto name = ChoosePulse(kept, sel, Sonar().GetSettings(slot).Pulse)) {
        stored = EditSubsystem(Sonar(), slot, [&](SubsystemSettings& s) {
            s.Pulse = *name;
            return true;
        });
    }
    UpdateData(false);
    return stored;
}

// Fills the speed list and selects the stored entry, returning its index or -1 if the combo does
// not exist. The index itself is the stored value, so the order of items matters. items must not
// be empty, since its size minus one is the upper limit.
int ControlStripPage::FillSurveySpeed(int id, int slot, const std::vector<const char*>& items)
{
    ComboBoxCtrl list = GetComboBox(id);
    if (!list.Exists())
        return -1;
    list.ResetContent();
    for (std::size_t i = 0; i < items.size(); ++i)
        list.InsertString(static_cast<int>(i), items[i]);
    const auto last = static_cast<std::uint32_t>(items.size() - 1);
    // Filling can also change the settings: a value outside the list is reset to 0. The unsigned
    // comparison catches negatives as well; with five items the limit is 4, and -1 becomes
    // 4294967295, which is above it.
    EditSubsystem(Sonar(), slot, [&](SubsystemSettings& s) {
        if (static_cast<std::uint32_t>(s.PulseClassLimitA) <= last)
            return false;
        s.PulseClassLimitA = 0;
        return true;
    });
    const int shown = Sonar().GetSettings(slot).PulseClassLimitA;
    list.SetCurSel(shown);
    return shown;
}

// Writes the selected row to the given subsystems. A missing selection, or a row at or beyond
// items, changes nothing.
void ControlStripPage::ChooseSurveySpeed(int id, std::initializer_list<int> slots, int items)
{
    const int sel = GetComboBox(id).GetCurSel();
    if (sel < 0 || sel >= items)
        return;
    bool changed = false;
    for (int slot : slots) {
        SubsystemSettings s = Sonar().GetSettings(slot);
        // Subsystems that already hold the value are skipped, so the extra notifications from
        // BindCombo cause no further writes.
        if (s.PulseClassLimitA == sel)
            continue;
        s.PulseClassLimitA = sel;
        Sonar().SetSettings(s, slot);
        changed = true;
    }
    // One Update follows after the last slot is written, rather than one per slot, and none at all
    // if nothing changed.
    if (changed)
        Sonar().Update();
}

std::string ControlStripPage::MeterText(int value) { return FormatNumber("%5.0f   ", value); }
std::string ControlStripPage::FrequencyText(float kHz) { return FormatNumber("%5.1f ", kHz); }
// Truncation comes before formatting because %.0f would round: 2.9 ms is shown as 2, not 3.
std::string ControlStripPage::DurationText(float ms) { return FormatNumber("%3.0f ", std::trunc(ms)); }

// Lays the bands out as start and end pairs: band 0 goes to texts 0 and 1, band 1 to texts 2 and
// 3. The caller's id table must follow the same order.
void ControlStripPage::FormatFrequencyPairs(std::string (&texts)[4]) const
{
    for (int band = 0; band < 2; ++band) {
        texts[2 * band] = FrequencyText(readings_.Start(band));
        texts[2 * band + 1] = FrequencyText(readings_.End(band));
    }
}

void ControlStripPage::LoadOnAndRange(int slot, int& keptOn, float& keptRange, int& on, std::string& range)
{
    const SubsystemSettings s = Sonar().GetSettings(slot);
    // The raw switch value is kept for comparison, while the check box is ticked for exactly 1.
    // Keeping the ticked state instead would make another nonzero value look changed at each
    // refresh.
    keptOn = s.SonarOn;
    keptRange = s.PingRate;
    on = s.SonarOn == 1 ? 1 : 0;
    range = FormatNumber("%.0f", s.PingRate);
}

// Playback is stopped through the owner's disk page. With no owner, or no such page, there is
// nothing to stop.
void ControlStripPage::StopPlayback()
{
    if (DisplayControlPage* disk = OwnerPage(CSubBottomWindow::kDisk))
        disk->OnStop();
}

DisplayControlPage* ControlStripPage::OwnerPage(int slot) const
{
    return context_.owner != nullptr ? context_.owner->Page(slot) : nullptr;
}

// Has no effect before the window exists and remembers nothing, so the call has to be repeated
// once the controls are there. EnableControl works the same way.
void ControlStripPage::ShowControl(int id, bool show)
{
    if (HasWindow())
        GetDlgItem(id).ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void ControlStripPage::EnableControl(int id, bool enable)
{
    if (HasWindow())
        GetDlgItem(id).EnableWindow(enable);
}

// Returns -1 when there is no data object to take the type from.
int ControlStripPage::FishType() const
{
    return context_.data != nullptr ? context_.data->Host().General().FishType : -1;
}

// A callback in the context replaces the shared status store as the source.
ChannelStatus ControlStripPage::PingStatistics() const
{
    return context_.channelStatus ? context_.channelStatus() : StatusSettingsStore::Instance().GetChannelStatus();
}

// ---- proppageTransmit ----------------------------------------------------

const DialogTemplate proppageTransmit::Template{209, "Transmit", 400, 50, kPage, {
    Label("High:", 7, 9, 24, 8),
    AutoCheckBox(266, "Sonar On", 33, 8, 50, 10),
    Label("Range (M):", 88, 9, 40, 8),
    Edit(269, 130, 7, 36, 12, Style::RightAlign),
    Spin(270, 166, 7, 10, 12),
    Label("Pulse:", 186, 9, 24, 8),
    DropList(273, 212, 7, 150, 80),
    Label("Low:", 7, 29, 24, 8),
    AutoCheckBox(255, "Sonar On", 33, 28, 50, 10),
    Label("Range (M):", 88, 29, 40, 8),
    Edit(258, 130, 27, 36, 12, Style::RightAlign),
    Spin(259, 166, 27, 10, 12),
    Label("Pulse:", 186, 29, 24, 8),
    DropList(272, 212, 27, 150, 80),
}};

// Each band has its own switch, range field, spin and pulse list, and the handlers receive the
// subsystem number so that both bands share the same code.
proppageTransmit::proppageTransmit(const TransmitPageContext& context)
    : ControlStripPage(Template, kTransmitSlot, context, 0, 0)
{
    BindClick(266, [this] { OnSonarOn(kHigh); });
    BindEdit(269, [this] { OnRangeTyped(kHigh); });
    BindSpin(270, [this](int d) { OnRangeSpin(kHigh, d); });
    BindCombo(273, [this] { OnPulse(kHigh); });
    BindClick(255, [this] { OnSonarOn(kLow); });
    BindEdit(258, [this] { OnRangeTyped(kLow); });
    BindSpin(259, [this](int d) { OnRangeSpin(kLow, d); });
    BindCombo(272, [this] { OnPulse(kLow); });
    LoadFromSettings();
    // The controls do not exist yet; the first activation shows the values.
    ShowAgain();
}

// The window goes while this object is still a complete page, so messages raised by its
// destruction do not meet members that are already gone.
proppageTransmit::~proppageTransmit()
{
    if (HasWindow())
        DestroyWindow();
}

bool proppageTransmit::OnInitDialog()
{
    ControlStripPage::OnInitDialog();
    // The lists can be filled only now, because the combo boxes come into being with the dialog.
    FillPulseList();
    return true;
}

// The pulse lists are not exchanged here; their selection is set by LoadFromSettings or
// FillPulseCombo and read by ChoosePulseOf.
void proppageTransmit::DoDataExchange(DataExchange& dx)
{
    dx.Check(266, m_highOn);
    dx.Text(269, m_highRange);
    dx.Check(255, m_lowOn);
    dx.Text(258, m_lowRange);
}

// Takes a snapshot of both subsystems for Differs and prepares the members for display. A field
// added to the snapshot has to be compared in Differs too, or changes to it go unnoticed.
void proppageTransmit::LoadFromSettings()
{
    auto keep = [this](int slot, Kept& k, int& on, std::string& range) {
        const SubsystemSettings s = Sonar().GetSettings(slot);
        k.on = s.SonarOn;
        k.range = s.PingRate;
        k.rangeOrRate = s.RangeOrRate;
        k.pulse = s.Pulse;
        k.frequency = s.Frequency;
        on = s.SonarOn == 1 ? 1 : 0;
        range = FormatNumber("%.0f", s.PingRate);
    };
    keep(kLow, low_, m_lowOn, m_lowRange);
    keep(kHigh, high_, m_highOn, m_highRange);
    auto select = [this](int id, const std::vector<PulseChoice>& entries, const std::string& pulse) {
        // The constructor also calls this method, before there is a window, so the combo may not
        // exist yet.
        ComboBoxCtrl list = GetComboBox(id);
        if (!list.Exists())
            return;
        // If the stored pulse is not in the list, the selection stays -1 and the combo shows none.
        // If a name matches twice, the later entry wins.
        int sel = -1;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (SamePulseName(entries[i].name, pulse))
                sel = static_cast<int>(i);
        list.SetCurSel(sel);
    };
    select(272, lowPulses_, low_.pulse);
    select(273, highPulses_, high_.pulse);
    MarkShowAgain();
}

// Exact float comparison is right here, since the kept range is a plain copy of the stored one and
// differs only after a real change.
bool proppageTransmit::Differs() const
{
    auto differs = [this](int slot, const Kept& k) {
        const SubsystemSettings s = Sonar().GetSettings(slot);
        return s.SonarOn != k.on || s.PingRate != k.range || s.RangeOrRate != k.rangeOrRate ||
               !SamePulseName(s.Pulse, k.pulse) || s.Frequency != k.frequency;
    };
    return differs(kLow, low_) || differs(kHigh, high_);
}

void proppageTransmit::RefreshIfChanged()
{
    // Uncommitted text is collected first. If the settings have not changed, no reload sets the
    // flag and the field is left alone; if they have, the stored values replace it.
    if (HasWindow())
        UpdateData(true);
    if (Differs())
        LoadFromSettings();
    ShowAgain();
}

void proppageTransmit::FillPulseList()
{
    FillPulseCombo(272, kLow, lowPulses_);
    FillPulseCombo(273, kHigh, highPulses_);
}

// The low band uses mask bit 0 and the high band bit 1. The check box must be collected before its
// member is read.
void proppageTransmit::OnSonarOn(int slot)
{
    UpdateData(true);
    ApplySonarOn(slot, slot == kLow ? m_lowOn : m_highOn, slot == kLow ? 0 : 1);
    // Reloading renews the snapshot, so the next refresh does not take this page's own edit for a
    // change made elsewhere.
    LoadFromSettings();
    ShowAgain();
}

// Applies the typed range without renewing the snapshot; a changed range is therefore picked up by
// the next RefreshIfChanged, which reloads the page.
void proppageTransmit::OnRangeTyped(int slot)
{
    UpdateData(true);
    if (slot == kLow) {
        m_lowRange = ApplyTypedRange(258, kLow, 5.0f, 1500.0f);
    } else {
        // The upper limit of the high band depends on its frequency choice: a typed 400 is stored
        // as 400 when Frequency is nonzero and as 250 when it is 0.
        const bool extended = Sonar().GetSettings(kHigh).Frequency != 0;
        m_highRange = ApplyTypedRange(269, kHigh, 5.0f, extended ? 500.0f : 250.0f);
    }
    UpdateData(false);
}

void proppageTransmit::OnRangeSpin(int slot, int direction)
{
    UpdateData(true);
    if (slot == kLow) {
        m_lowRange = ApplyRangeStep(kLow, direction, [](const SubsystemSettings& s, int d) {
            return StepRange(RangeSteps::Steps25To1500, s.PingRate, d, true);
        });
    } else {
        // The frequency choice of the high band extends the steps to 500 m.
        m_highRange = ApplyRangeStep(kHigh, direction, [](const SubsystemSettings& s, int d) {
            return StepRange(RangeSteps::Steps25To250Or500, s.PingRate, d, true, s.Frequency != 0);
        });
    }
    UpdateData(false);
}

// The reload happens whether or not a pulse was stored, which sets the selection back to the pulse
// the settings really hold.
void proppageTransmit::OnPulse(int slot)
{
    ChoosePulseOf(slot == kLow ? 272 : 273, slot, slot == kLow ? lowPulses_ : highPulses_);
    LoadFromSettings();
    ShowAgain();
}

}  // namespace nerivade

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

// ---- transmitJorvPropPage ------------------------------------------------

const DialogTemplate transmitJorvPropPage::Template{300, "Towfish Control", 470, 50, kPage, {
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
    GroupBox("Signal Meter", 186, 0, 130, 46),
    Label("Port:", 226, 9, 30, 8),
    Label("Starboard:", 266, 9, 40, 8),
    Label(265, "", 226, 20, 34, 8),
    Label(266, "", 266, 20, 34, 8),
    Label(267, "", 226, 31, 34, 8),
    Label(268, "", 266, 31, 34, 8),
    GroupBox("Frequencies", 322, 0, 140, 46),
    Label(269, "", 328, 20, 24, 8),
    Label("KHz  --   ", 354, 20, 32, 8),
    Label(270, "", 388, 20, 24, 8),
    Label("KHz", 414, 20, 16, 8),
    Label(271, "", 328, 31, 24, 8),
    Label("KHz  --   ", 354, 31, 32, 8),
    Label(272, "", 388, 31, 24, 8),
    Label("KHz", 414, 31, 16, 8),
}};

// The base receives page slot 6 and sizes the readings for four meters and two bands, matching the
// four-entry loops in DoDataExchange.
transmitJorvPropPage::transmitJorvPropPage(const TransmitPageContext& context)
    : ControlStripPage(Template, 6, context, 4, 2)
{
    BindClick(256, [this] { OnSonarOn(kHigh); });
    BindEdit(260, [this] { OnRangeTyped(kHigh); });
    BindSpin(261, [this](int d) { OnRangeSpin(kHigh, d); });
    BindClick(255, [this] { OnSonarOn(kLow); });
    BindEdit(258, [this] { OnRangeTyped(kLow); });
    BindSpin(259, [this](int d) { OnRangeSpin(kLow, d); });
    LoadFromSettings();
    ShowAgain();
}

transmitJorvPropPage::~transmitJorvPropPage()
{
    if (HasWindow())
        DestroyWindow();
}

void transmitJorvPropPage::DoDataExchange(DataExchange& dx)
{
    // These arrays are indexed by subsystem number, so entries 1 and 2 are the ones used.
    dx.Check(256, m_on[kHigh]);
    dx.Text(260, m_range[kHigh]);
    dx.Check(255, m_on[kLow]);
    dx.Text(258, m_range[kLow]);
    // The low band's meters (0, 1) in the lower row, the high band's above.
    const int meterIds[4] = {267, 268, 265, 266}, frequencyIds[4] = {271, 272, 269, 270};
    for (int i = 0; i < 4; ++i) {
        dx.Text(meterIds[i], m_meters[i]);
        dx.Text(frequencyIds[i], m_frequencies[i]);
    }
}

void transmitJorvPropPage::LoadFromSettings()
{
    for (int slot : {kLow, kHigh})
        LoadOnAndRange(slot, keptOn_[slot], keptRange_[slot], m_on[slot], m_range[slot]);
    MarkShowAgain();
}

// Reloads when a switch or range moved elsewhere, then formats the readings. As the readings may
// differ each time, the controls are rewritten on every call, unlike on proppageTransmit.
void transmitJorvPropPage::RefreshIfChanged()
{
    // This must come first: it saves half-typed input from the rewrite below, and it also reads
    // the old readout texts back, which the loop then replaces.
    if (HasWindow())
        UpdateData(true);
    for (int slot : {kLow, kHigh}) {
        const SubsystemSettings s = Sonar().GetSettings(slot);
        if (s.SonarOn != keptOn_[slot] || s.PingRate != keptRange_[slot]) {
            // One reload covers both bands, so the loop can stop at the first difference.
            LoadFromSettings();
            break;
        }
    }
    for (int i = 0; i < 4; ++i)
        m_meters[i] = MeterText(readings_.Meter(i));
    FormatFrequencyPairs(m_frequencies);
    MarkShowAgain();
    ShowAgain();
}

void transmitJorvPropPage::OnSonarOn(int slot)
{
    UpdateData(true);
    ApplySonarOn(slot, m_on[slot], slot == kLow ? 0 : 1);
    LoadFromSettings();
    ShowAgain();
}

void transmitJorvPropPage::OnRangeTyped(int slot)
{
    UpdateData(true);
    // The high band of the types without the long-range high frequency
    // takes the high-frequency limits.
    const int type = SystemType();
    const bool longHigh = type == 20 || type == 32 || (type >= 37 && type <= 40);
    // The low band uses clamp index 0 for any type. For the high band, type 38 gives index 0,
    // while type 28 gives index 1.
    const int index = slot == kHigh && !longHigh ? 1 : 0;
    m_range[slot] = ApplyTypedRangeClamp(slot == kLow ? 258 : 260, slot, index);
    UpdateData(false);
}

void transmitJorvPropPage::OnRangeSpin(int slot, int direction)
{
    UpdateData(true);
    // Type 28 has a shorter step table for its high band; other types, and the low band, use the
    // longer one.
    const RangeSteps table = slot == kHigh && SystemType() == 28 ? RangeSteps::Steps5To250 : RangeSteps::Steps5To1000;
    m_range[slot] = ApplyRangeStep(slot, direction, [table](const SubsystemSettings& s, int d) {
        return StepRange(table, s.PingRate, d);
    });
    UpdateData(false);
}

// ---- The one-frequency towfish pages -------------------------------------

namespace {
// Builds the row common to the one-frequency pages and appends the page's own controls. Ids 255,
// 258, 259, 265 and 266 are bound or exchanged by SingleFrequencyPage, so the added controls must
// use others. The list is taken by value so its entries can be moved.
std::vector<ControlTemplate> SingleRow(std::vector<ControlTemplate> more)
{
    std::vector<ControlTemplate> c{
        AutoCheckBox(255, "Sonar On", 7, 8, 50, 10),
        Label("Range (M):", 62, 9, 40, 8),
        Edit(258, 104, 7, 36, 12, Style::RightAlign),
        Spin(259, 140, 7, 10, 12),
        GroupBox("Signal Meter", 160, 0, 100, 46),
        Label("Port:", 166, 20, 40, 8),
        Label(265, "", 210, 20, 40, 8),
        Label("Starboard:", 166, 31, 40, 8),
        Label(266, "", 210, 31, 40, 8),
    };
    for (ControlTemplate& m : more)
        c.push_back(std::move(m));
    return c;
}
}  // namespace

const DialogTemplate proppageTransmitJorvDF::Template{382, "Towfish Control", 270, 50, kPage, SingleRow({})};
const DialogTemplate proppageTransmitMP::Template{139, "Towfish Control", 400, 50, kPage, SingleRow({
    Label("Survey Speed (Knots):", 7, 30, 76, 8),
    DropList(272, 84, 28, 66, 80),
    GroupBox("Number of Pulses", 266, 0, 70, 46),
    Label(1174, "", 278, 24, 50, 8),
})};

const DialogTemplate proppageTransmitSAS::Template{298, "Towfish Control", 270, 50, kPage, SingleRow({
    Label("Pulse:", 7, 30, 24, 8),
    DropList(272, 32, 28, 118, 80),
})};

// Binds the shared controls to subsystem kLow. The step table and mask bit are captured by value
// because the handlers outlive the constructor's parameters. Loading is left to the constructors
// of the derived pages.
SingleFrequencyPage::SingleFrequencyPage(const DialogTemplate& dialogTemplate, int slot,
                                         const TransmitPageContext& context, RangeSteps steps, int maskBit,
                                         int meters)
    : ControlStripPage(dialogTemplate, slot, context, meters, 1)
{
    BindClick(255, [this, maskBit] {
        UpdateData(true);
        ApplySonarOn(kLow, m_on, maskBit);
        LoadFromSettings();
        ShowAgain();
    });
    BindEdit(258, [this] {
        UpdateData(true);
        m_range = ApplyTypedRangeClamp(258, kLow, 0);
        UpdateData(false);
    });
    BindSpin(259, [this, steps](int d) {
        UpdateData(true);
        m_range = ApplyRangeStep(kLow, d, [steps](const SubsystemSettings& s, int dir) {
            return StepRange(steps, s.PingRate, dir);
        });
        UpdateData(false);
    });
}

SingleFrequencyPage::~SingleFrequencyPage()
{
    if (HasWindow())
        DestroyWindow();
}

void SingleFrequencyPage::DoDataExchange(DataExchange& dx)
{
    dx.Check(255, m_on);
    dx.Text(258, m_range);
    dx.Text(265, m_port);
    dx.Text(266, m_starboard);
}

void SingleFrequencyPage::LoadFromSettings()
{
    LoadOnAndRange(kLow, keptOn_, keptRange_, m_on, m_range);
    MarkShowAgain();
}

// Works in the order collect, compare, format, show. The meter texts are set after the controls
// are collected, since collecting would put the old readings back into the members.
void SingleFrequencyPage::RefreshIfChanged()
{
    if (HasWindow())
        UpdateData(true);
    const SubsystemSettings s = Sonar().GetSettings(kLow);
    if (s.SonarOn != keptOn_ || s.PingRate != keptRange_)
        LoadFromSettings();
    m_port = MeterText(readings_.Meter(0));
    m_starboard = MeterText(readings_.Meter(1));
    MarkShowAgain();
    ShowAgain();
}

proppageTransmitJorvDF::proppageTransmitJorvDF(const TransmitPageContext& context)
    : SingleFrequencyPage(Template, 11, context)
{
    LoadFromSettings();
    ShowAgain();
}

proppageTransmitMP::proppageTransmitMP(const TransmitPageContext& context) : SingleFrequencyPage(Template, 2, context)
{
    BindCombo(272, [this] { OnSurveySpeed(); });
    LoadFromSettings();
    ShowAgain();
}

// The base destructor makes the same check, but by then this class's members are gone; destroying
// the window here avoids that.
proppageTransmitMP::~proppageTransmitMP()
{
    if (HasWindow())
        DestroyWindow();
}

bool proppageTransmitMP::OnInitDialog()
{
    SingleFrequencyPage::OnInitDialog();
    FillPulseList();
    return true;
}

// The base call exchanges the shared row, and this page adds its pulse count.
void proppageTransmitMP::DoDataExchange(DataExchange& dx)
{
    SingleFrequencyPage::DoDataExchange(dx);
    dx.Text(1174, m_pulses);
}

// Despite its name, this fills the survey speed list. If the combo does not exist yet, listFilled_
// stays as it was, so RefreshIfChanged tries again.
void proppageTransmitMP::FillPulseList()
{
    const int shown = FillSurveySpeed(272, kLow,
                                      {"   Not Used ", "    Under 2 ", "      2 - 4 ", "      4 - 8 ", "    Over 8  "});
    if (shown < 0)
        return;
    shownSpeed_ = shown;
    listFilled_ = true;
}

void proppageTransmitMP::RefreshIfChanged()
{
    const SubsystemSettings s = Sonar().GetSettings(kLow);
    // Refills when the first attempt found no combo or when the speed was changed elsewhere;
    // refilling also selects the new entry.
    if (!listFilled_ || s.PulseClassLimitA != shownSpeed_)
        FillPulseList();
    // The speed limits the automatic pulse choice of the single-pulse mode only.
    EnableControl(272, Sonar().GetSettings(kLow).PulseClassLimitB == 0);
    SingleFrequencyPage::RefreshIfChanged();
    // After the base has collected the controls, which would take the old text back.
    const int pulses = readings_.Pulses(0);
    // A count of 0 leaves the label blank, while 2 is shown as "2 Pulses".
    m_pulses = pulses == 0 ? std::string() : FormatNumber("%1.0f Pulses", pulses);
    // The base has already written the controls at this point, so the label is set directly
    // instead of waiting for the next refresh.
    if (HasWindow())
        SetDlgItemText(1174, m_pulses);
}

void proppageTransmitMP::OnSurveySpeed()
{
    // The 5 must match the number of entries in FillPulseList, or valid rows would be ignored or
    // rows without an entry accepted.
    ChooseSurveySpeed(272, {kLow}, 5);
}

// Mask bit -1 means the switch leaves the side-scan mask and layout alone. The readings are sized
// for 13 meters, of which the shared refresh shows the first two.
proppageTransmitSAS::proppageTransmitSAS(const TransmitPageContext& context)
    : SingleFrequencyPage(Template, 4, context, RangeSteps::Steps25To1500, -1, 13)
{
    // A new pulse: the sonar's calibration status and mode are asked again.
    BindCombo(272, [this] {
        // The request follows only if a pulse was really stored, so merely leaving the list does
        // not trigger it. The controller may not exist and is checked first.
        if (ChoosePulseOf(272, kLow, pulses_))
            if (MultiPulseController* calibration = MultiPulseController::Instance())
                calibration->RequestStatusAndMode();
    });
    LoadFromSettings();
    ShowAgain();
}

proppageTransmitSAS::~proppageTransmitSAS()
{
    if (HasWindow())
        DestroyWindow();
}

bool proppageTransmitSAS::OnInitDialog()
{
    SingleFrequencyPage::OnInitDialog();
    FillPulseList();
    return true;
}

void proppageTransmitSAS::FillPulseList() { FillPulseCombo(272, kLow, pulses_); }

// ---- The receive pages ----------------------------------------------------

namespace {

// The rows and groups both receive pages share; x0 moves them right of the
// sub-bottom group of proppageReceiveC.
std::vector<ControlTemplate> SignalRows(int x0)
{
    // Horizontal positions are relative to x0: with 160, the three groups start at 160, 316 and
    // 442. The ids do not depend on x0, so one DoDataExchange serves both layouts.
    return {
        GroupBox("Signal Meter", x0, 2, 150, 44),
        Label("Port:", x0 + 60, 11, 30, 8),
        Label("Starboard:", x0 + 100, 11, 40, 8),
        Label("High Frequency:", x0 + 4, 22, 56, 8),
        Label(267, "", x0 + 60, 22, 34, 8),
        Label(268, "", x0 + 100, 22, 34, 8),
        Label("Low Frequency:", x0 + 4, 33, 56, 8),
        Label(265, "", x0 + 60, 33, 34, 8),
        Label(266, "", x0 + 100, 33, 34, 8),
        GroupBox("Frequencies", x0 + 156, 2, 120, 44),
        Label(269, "", x0 + 160, 22, 24, 8),
        Label("KHz  --   ", x0 + 184, 22, 32, 8),
        Label(270, "", x0 + 216, 22, 24, 8),
        Label("KHz", x0 + 240, 22, 16, 8),
        Label(271, "", x0 + 160, 33, 24, 8),
        Label("KHz  --   ", x0 + 184, 33, 32, 8),
        Label(272, "", x0 + 216, 33, 24, 8),
        Label("KHz", x0 + 240, 33, 16, 8),
        GroupBox("Number of Pulses", x0 + 282, 2, 70, 44),
        Label(274, "", x0 + 310, 22, 20, 8),
        Label(275, "", x0 + 310, 33, 20, 8),
    };
}

std::vector<ControlTemplate> SubBottomGroup()
{
    std::vector<ControlTemplate> c{
        GroupBox("Sub-Bottom", 4, 2, 150, 44),
        Label("Signal Meter:", 8, 12, 56, 8),
        Label(273, "", 66, 12, 34, 8),
        Label("Frequencies:", 8, 23, 56, 8),
        Label(277, "", 66, 23, 24, 8),
        Label("KHz  --   ", 90, 23, 32, 8),
        Label(278, "", 122, 23, 24, 8),
        Label("Number of Pulses:", 8, 34, 64, 8),
        Label(276, "", 76, 34, 20, 8),
    };
    // The sub-bottom box ends at 4 + 150 = 154, so the shared rows start at 160 to stay clear of
    // it.
    for (ControlTemplate& r : SignalRows(160))
        c.push_back(std::move(r));
    return c;
}

}  // namespace

const DialogTemplate proppageReceive::Template{210, "Signal", 400, 50, kPage, SignalRows(4)};
const DialogTemplate proppageReceiveC::Template{381, "Signal", 560, 50, kPage, SubBottomGroup()};

proppageReceive::proppageReceive(const TransmitPageContext& context)
    : proppageReceive(Template, kReceiveSlot, context, 4, 2)
{
}

// The text vectors take their sizes from the same counts as the readings. DoDataExchange uses
// fixed indices, so a derived page must pass at least four meters and two bands.
proppageReceive::proppageReceive(const DialogTemplate& dialogTemplate, int slot, const TransmitPageContext& context,
                                 int meters, int bands)
    : ControlStripPage(dialogTemplate, slot, context, meters, bands),
      m_meters(static_cast<std::size_t>(meters)), m_start(static_cast<std::size_t>(bands)),
      m_end(static_cast<std::size_t>(bands)), m_pulses(static_cast<std::size_t>(bands))
{
}

bool proppageReceive::OnInitDialog()
{
    ControlStripPage::OnInitDialog();
    return true;
}

// Band 0 and meters 0 and 1 belong to the low-frequency row, band 1 and meters 2 and 3 to the
// high-frequency row above it. That is why ids 271, 272 and 275 come with index 0.
void proppageReceive::DoDataExchange(DataExchange& dx)
{
    for (int i = 0; i < 4; ++i)
        dx.Text(265 + i, m_meters[static_cast<std::size_t>(i)]);
    dx.Text(271, m_start[0]);
    dx.Text(272, m_end[0]);
    dx.Text(269, m_start[1]);
    dx.Text(270, m_end[1]);
    dx.Text(275, m_pulses[0]);
    dx.Text(274, m_pulses[1]);
}

void proppageReceive::FormatReadouts()
{
    // The loops run over the vector sizes, so the extra meter and band of proppageReceiveC are
    // formatted without an override.
    for (std::size_t i = 0; i < m_meters.size(); ++i)
        m_meters[i] = MeterText(readings_.Meter(static_cast<int>(i)));
    for (std::size_t b = 0; b < m_start.size(); ++b) {
        m_start[b] = FrequencyText(readings_.Start(static_cast<int>(b)));
        m_end[b] = FrequencyText(readings_.End(static_cast<int>(b)));
        m_pulses[b] = FormatNumber("%1.0f", readings_.Pulses(static_cast<int>(b)));
    }
}

// This page has readouts and no input fields, so nothing needs collecting before the controls are
// written.
void proppageReceive::RefreshIfChanged()
{
    FormatReadouts();
    if (HasWindow())
        UpdateData(false);
}

// One more meter and one more band than the base page; they hold the sub-bottom values.
proppageReceiveC::proppageReceiveC(const TransmitPageContext& context)
    : proppageReceive(Template, kReceiveCSlot, context, 5, 3)
{
}

void proppageReceiveC::DoDataExchange(DataExchange& dx)
{
    // The base exchanges the rows both pages share; meter 4 and band 2 are added here.
    proppageReceive::DoDataExchange(dx);
    dx.Text(273, m_meters[4]);
    dx.Text(277, m_start[2]);
    dx.Text(278, m_end[2]);
    dx.Text(276, m_pulses[2]);
}

// Creates the page for a slot, or returns null for a number with no page. The object comes from
// new and is not released here, so the caller has to take charge of it. The pages defined above
// pass the same number to their base as readout slot, so a changed case needs the matching change
// in the constructor.
DisplayControlPage* CreateTransmitOrReceivePage(int slot, const TransmitPageContext& context)
{
    switch (slot) {
    case kTransmitSlot:
        return new proppageTransmit(context);
    case 2:
        return new proppageTransmitMP(context);
    case 3:
        return new proppageTransmitSB(context);
    case 4:
        return new proppageTransmitSAS(context);
    case 5:
        return new proppageTransmitIMP(context);
    case 6:
        return new transmitJorvPropPage(context);
    case 7:
        return new proppageTransmitJorvC(context);
    case 8:
        return new transmitDulvMPPropPage(context);
    case 9:
        return new transmitRulmPropPage(context);
    case 10:
        return new proppageTransmitGEO(context);
    case 11:
        return new proppageTransmitJorvDF(context);
    case 12:
        return new transmitSibbPropPage(context);
    case 13:
        return new proppageTransmitSBPP(context);
    case kReceiveSlot:
        return new proppageReceive(context);
    case kReceiveCSlot:
        return new proppageReceiveC(context);
    default:
        return nullptr;
    }
}

}  // namespace nerivade
