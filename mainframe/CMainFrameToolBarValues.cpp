// The main frame's tool bars as they follow the sonar: which bar is shown,
// hiding and showing them all, the values in their boxes, and the entries
// typed into the range, delay and rate boxes.
#include <cmath>
#include <cstdio>

#include "core/SonarIF.h"
#include "core/SubsystemSettings.h"
#include "core/app/ApplicationState.h"
#include "core/app/SonarRange.h"
#include "display/DisplayParameterStore.h"
#include "display/GeneralSettings.h"
#include "display/windows/CSubBottomWindow.h"
#include "mainframe/CMainFrame.h"
#include "mainframe/MainFrameDialogs.h"
#include "mainframe/MainFrameHost.h"
#include "mainframe/MainFrameToolBars.h"
#include "mainframe/ToolBarSteps.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ToolBar.h"

namespace nerivade {

namespace {

// Both ends count: In(t, 37, 46) holds for 37 and for 46.
bool In(int t, int a, int b) { return t >= a && t <= b; }

template <class... Args>
std::string Format(const char* format, Args... args)
{
    char text[64];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// Boxes of the first and second display channel.
constexpr int kGain1[] = {1073, 1077, 1211};
constexpr int kTvg1[] = {1074, 1078, 1213};
// Boxes of display record 3 on the dual types. The four lists share no id, so the order in which
// SelectDualToolBar tests them does not matter.
constexpr int kGain2[] = {1122, 1123, 1212};
constexpr int kTvg2[] = {1120, 1121, 1214};

bool Contains(std::span<const int> list, int id) { return std::find(list.begin(), list.end(), id) != list.end(); }

// Both flags default to false, so without a store the boxes count as open to typing.
struct AutoFlags {
    bool normalize = false;
    bool tvg = false;
};

// Copies the two flags out and releases the lock at once, so no box is touched while the record is
// held.
AutoFlags ReadAutoFlags(DisplayParameterStore* store, int record)
{
    if (!store)
        return {};
    const DisplayProcessingParameters& p = store->LockChannelParameters(record);
    // Exactly 1 means automatic; another non-zero value counts as off.
    const AutoFlags flags{p.AutoNormalizeOn == 1, p.AutoTvgOn == 1};
    store->UnlockChannelParameters(record);
    return flags;
}

// An exact comparison, with no tolerance. A value that is not a number differs even from itself
// and so counts as changed each time.
bool Differs(float a, float b) { return !(a == b); }

}  // namespace

// Reads the type afresh on each call; the longer methods take it once into a local so that a whole
// pass works with one type.
int CMainFrame::Type() const { return host_.State().SystemType.load(); }
// May be null, and so may General(); the callers test the result before using it.
DisplayParameterStore* CMainFrame::Store() const { return host_.DisplayStore(); }
GeneralSettings* CMainFrame::General() const { return host_.General(); }

// Indexes count from 0, so index 1 is m_wndToolBar2. A bar that is missing or already in the
// wanted state is left alone, which lets the periodic update call this freely without the frame
// laying out its bars each time.
void CMainFrame::ShowBar(int index, bool show)
{
    platform::ui::ToolBar* bars[] = {m_wndToolBar1, m_wndToolBar2, m_wndToolBar3, m_wndToolBar4};
    if (index >= 0 && index < 4 && bars[index] && bars[index]->IsVisible() != show)
        ShowControlBar(bars[index], show);
}

bool CMainFrame::BarVisible(int index) const
{
    const platform::ui::ToolBar* bars[] = {m_wndToolBar1, m_wndToolBar2, m_wndToolBar3, m_wndToolBar4};
    return index >= 0 && index < 4 && bars[index] && bars[index]->IsVisible();
}

// BarVisible gives false for a hidden bar and for a missing one; this tells them apart, which
// SelectDualToolBar needs in order not to wait for a bar that does not exist.
bool CMainFrame::BarExists(int index) const
{
    const platform::ui::ToolBar* bars[] = {m_wndToolBar1, m_wndToolBar2, m_wndToolBar3, m_wndToolBar4};
    return index >= 0 && index < 4 && bars[index];
}

// Gives the edit boxes on a bar for the present system type. The reference points into a cache
// that is refilled when the type changes, so use it at once and do not keep it.
const std::vector<int>& CMainFrame::BarBoxes(int index) const
{
    // Static, because the method returns a reference and an empty local list would be gone on
    // return.
    static const std::vector<int> none;
    if (!toolBars_ || index < 0 || index > 3)
        return none;
    // The hidden copy of a one-bar layout has no boxes of its own.
    const ToolBarLayout layout = toolBars_->Layout();
    if (index == 0 && (layout == ToolBarLayout::Playback || layout == ToolBarLayout::Interface))
        return none;
    // The bars' plans are fixed per system type: read once, not on every update.
    const int type = Type();
    // The cache belongs to one type and is refilled for all four bars together; barBoxesType_ says
    // which type it holds.
    if (type != barBoxesType_) {
        const std::array<ToolBarPlan, 4> plans = ToolBarPlansFor(type);
        for (std::size_t i = 0; i < plans.size(); ++i)
            barBoxes_[i] = ToolBarEdits(plans[i].contents);
        barBoxesType_ = type;
    }
    return barBoxes_[static_cast<std::size_t>(index)];
}

void CMainFrame::ShowBox(int id, bool show)
{
    platform::ui::EditCtrl box(this, id);
    if (box.Exists()) {
        box.ShowWindow(show ? platform::ui::SW_SHOW : platform::ui::SW_HIDE);
        // A box changed from outside SelectDualToolBar makes the remembered selection worthless,
        // so it is forgotten and the next update applies the bars and boxes anew.
        if (!selectingDual_)
            dualBoxes_.reset();
    }
}

void CMainFrame::EnableBox(int id, bool enable)
{
    platform::ui::EditCtrl box(this, id);
    // Acts only on a real change. The update calls this for the same boxes each time, and without
    // the test it would discard the remembered dual selection on every pass.
    if (box.Exists() && box.IsWindowEnabled() != enable) {
        box.EnableWindow(enable);
        if (!selectingDual_)
            dualBoxes_.reset();
    }
}

// Takes its ids from BarBoxes, so for bar 0 of the Playback and Interface layouts it changes
// nothing.
void CMainFrame::ShowBoxes(int barIndex, bool show)
{
    for (int id : BarBoxes(barIndex))
        ShowBox(id, show);
}

// Writes just the text. The remembered values that decide when a box is rewritten are the caller's
// to keep in step.
void CMainFrame::SetBoxes(std::initializer_list<int> boxes, const std::string& text)
{
    for (int id : boxes)
        platform::ui::EditCtrl(this, id).SetWindowText(text);
}

// Shows the one bar of four that fits the on and off state of both side-scan subsystems and hides
// the others, then opens or locks the gain and TVG boxes by the automatic flags of records 2 and
// 3.
void CMainFrame::SelectDualToolBar()
{
    // While the bars are hidden the update must not bring them back, so the selection is skipped
    // altogether.
    if (!m_bToolbarsShown || !toolBars_)
        return;
    SonarIF& sonar = SonarIF::Instance();
    const int a = sonar.GetSettings(1).SonarOn;
    const int b = sonar.GetSettings(2).SonarOn;
    const AutoFlags first = ReadAutoFlags(Store(), 2);
    const AutoFlags second = ReadAutoFlags(Store(), 3);
    // Bar 2 both off, bar 3 only the second on, bar 4 only the first on, bar 1 otherwise.
    const int shown = a == 0 && b == 0 ? 1 : a == 0 && b == 1 ? 2 : a == 1 && b == 0 ? 3 : 0;
    // Called on every update: when the bars and boxes are as the same
    // selection left them, there is nothing to show, hide or enable.
    const std::array<int, 7> key{Type(), static_cast<int>(toolBars_->Layout()), shown, first.normalize, first.tvg,
                                 second.normalize, second.tvg};
    // An empty dualBoxes_ equals no key, so after a reset the selection is applied again.
    bool applied = dualBoxes_ == key;
    // The key alone is not enough, as a bar may have been shown or hidden in another way since;
    // each existing bar is checked for being visible exactly when it is the chosen one.
    for (int i = 0; i < 4 && applied; ++i)
        applied = BarVisible(i) == (i == shown) || !BarExists(i);
    if (!applied) {
        // Tells ShowBox and EnableBox that the changes that follow belong to this selection, so
        // they leave dualBoxes_ alone.
        selectingDual_ = true;
        for (int i = 0; i < 4; ++i) {
            if (i == shown)
                continue;
            ShowBar(i, false);
            ShowBoxes(i, false);
        }
        ShowBar(shown, true);
        // A box in none of the four lists, such as a range box, is shown and keeps its enabled
        // state.
        for (int id : BarBoxes(shown)) {
            ShowBox(id, true);
            if (Contains(kGain1, id))
                EnableBox(id, !first.normalize);
            else if (Contains(kTvg1, id))
                EnableBox(id, !first.tvg);
            else if (Contains(kGain2, id))
                EnableBox(id, !second.normalize);
            else if (Contains(kTvg2, id))
                EnableBox(id, !second.tvg);
        }
        selectingDual_ = false;
        dualBoxes_ = key;
    }
    ApplicationState& app = host_.State();
    // Runs even when the bars were already right: the display follows the mask of subsystems that
    // are on, and is laid out again when the mask differs from the selection it has.
    if (m_pDisplayWindow && app.SideScanOnMask.load() != app.channelSelection1)
        m_pDisplayWindow->UpdateSideScanLayout();
    RecalcLayout();
}

// Swaps the sonar-on bar, index 0, with the sonar-off bar, index 1, together with their boxes. It
// does not check which is up at the moment; ShowSonarOffToolbars and ShowSonarOnToolbars do that.
void CMainFrame::SwitchBars(bool toSonarOn)
{
    if (!toolBars_)
        return;
    switch (toolBars_->Layout()) {
    case ToolBarLayout::DualRecord:
    case ToolBarLayout::Playback:
    case ToolBarLayout::Interface:
        return;  // no switch of their own
    default:
        break;
    }
    const int from = toSonarOn ? 1 : 0, to = toSonarOn ? 0 : 1;
    // The boxes go before their bar and come back after it, so they are not left showing without
    // the bar they sit on.
    ShowBoxes(from, false);
    ShowBar(from, false);
    ShowBar(to, true);
    ShowBoxes(to, true);
}

// Acts only when m_bSonarOnLayout is 1, so repeated calls from the update cost nothing. The flag
// changes even for layouts where SwitchBars returns early.
void CMainFrame::ShowSonarOffToolbars()
{
    if (m_bSonarOnLayout != 1)
        return;
    SwitchBars(false);
    m_bSonarOnLayout = 0;
    RecalcLayout();
}

// Mirror of ShowSonarOffToolbars: it needs the flag at 0 and leaves it at 1, so the two can only
// take turns.
void CMainFrame::ShowSonarOnToolbars()
{
    if (m_bSonarOnLayout != 0)
        return;
    SwitchBars(true);
    m_bSonarOnLayout = 1;
    RecalcLayout();
}

// The order of the tests decides. Types 50 and 51 are taken as one-bar types, and 13 and 22 as
// record types, before the general dual test can claim them. Type 6 is sub-bottom here, whereas
// ToolBarFamilyForView puts it with the single side scans.
ToolBarFamily CMainFrame::ToolBarFamilyForReset(int t)
{
    if (t == 0 || t == 29 || t == 50 || t == 51)
        return ToolBarFamily::OneBar;
    if (t == 1 || t == 10 || t == 12 || t == 16 || t == 18 || t == 27 || t == 30 || t == 33)
        return ToolBarFamily::SingleSideScan;
    if (t == 13 || t == 22)
        return ToolBarFamily::DualRecord;
    if (ToolBarDualType(t))
        return ToolBarFamily::Dual;
    if (t == 5 || t == 6 || t == 17 || t == 19 || t == 48 || t == 49)
        return ToolBarFamily::SubBottom;
    return ToolBarFamily::None;
}

// The same sorting for showing and hiding the bars, with no special case for types 50 and 51. A
// sub-bottom type gets the side-scan family when hiding, which HideToolBars treats the same; when
// showing, the family decides which subsystem and which record are read.
ToolBarFamily CMainFrame::ToolBarFamilyForView(int t, bool hiding)
{
    if (t == 0 || t == 29)
        return ToolBarFamily::OneBar;
    if (t == 13 || t == 22)
        return ToolBarFamily::DualRecord;
    if (ToolBarDualType(t))
        return ToolBarFamily::Dual;
    if (t == 1 || t == 6 || t == 10 || t == 12 || t == 16 || t == 18 || t == 27 || t == 30 || t == 33)
        return ToolBarFamily::SingleSideScan;
    if (ToolBarSubBottomType(t))
        return hiding ? ToolBarFamily::SingleSideScan : ToolBarFamily::SubBottom;
    return ToolBarFamily::None;
}

void CMainFrame::HideToolBars(ToolBarFamily family)
{
    switch (family) {
    case ToolBarFamily::None:
        // Leaves before m_bToolbarsShown is cleared, so a type without a family keeps its state.
        return;
    case ToolBarFamily::OneBar:
        // A one-bar type has just the bar with index 1, and it carries the boxes of both channels.
        for (int id : {1078, 1077, 1121, 1123})
            ShowBox(id, false);
        ShowBar(1, false);
        break;
    case ToolBarFamily::SingleSideScan:
    case ToolBarFamily::SubBottom:
        for (int id : {1078, 1077})
            ShowBox(id, false);
        ShowBar(1, false);
        ShowBar(0, false);
        for (int id : {1072, 1233, 1073, 1074})  // the range or delay box, none on the rate layout
            ShowBox(id, false);
        break;
    case ToolBarFamily::Dual:
    case ToolBarFamily::DualRecord:
        // On the dual types any of the four bars may be the one showing, so all are hidden without
        // asking which.
        for (int i = 0; i < 4; ++i) {
            ShowBar(i, false);
            ShowBoxes(i, false);
        }
        break;
    }
    // Besides recording the state, the 0 keeps SelectDualToolBar from showing a bar again on the
    // next update.
    m_bToolbarsShown = 0;
}

void CMainFrame::ShowToolBars(ToolBarFamily family)
{
    // A box whose value is controlled automatically is shown but locked: with normalize set, the
    // gain box can be read and not typed into.
    auto showChannel = [this](int gainBox, int tvgBox, const AutoFlags& flags) {
        ShowBox(gainBox, true);
        EnableBox(gainBox, !flags.normalize);
        ShowBox(tvgBox, true);
        EnableBox(tvgBox, !flags.tvg);
    };
    switch (family) {
    case ToolBarFamily::None:
        return;
    case ToolBarFamily::OneBar:
        ShowBar(1, true);
        showChannel(1077, 1078, ReadAutoFlags(Store(), 2));
        showChannel(1123, 1121, ReadAutoFlags(Store(), 3));
        break;
    case ToolBarFamily::SingleSideScan:
    case ToolBarFamily::SubBottom: {
        const bool subBottom = family == ToolBarFamily::SubBottom;
        const int subsystem = subBottom ? 0 : 1;
        const AutoFlags flags = ReadAutoFlags(Store(), subBottom ? 1 : 2);
        // Chooses the bar by the sonar's state at this moment: off gives bar 1 with boxes 1077 and
        // 1078, any other value bar 0 with 1073 and 1074.
        if (SonarIF::Instance().GetSettings(subsystem).SonarOn == 0) {
            ShowBar(1, true);
            showChannel(1077, 1078, flags);
        } else {
            ShowBar(0, true);
            // The range, delay or rate box: the first box of the sonar-on bar.
            const std::vector<int> boxes = BarBoxes(0);
            if (!boxes.empty())
                ShowBox(boxes.front(), true);
            showChannel(1073, 1074, flags);
        }
        break;
    }
    case ToolBarFamily::Dual:
    case ToolBarFamily::DualRecord:
        // Must be set before the call below and not just at the end, because SelectDualToolBar
        // returns at once while it is 0.
        m_bToolbarsShown = 1;
        SelectDualToolBar();
        break;
    }
    m_bToolbarsShown = 1;
}

// The shown argument is m_shownValue1 or m_shownValue2, the number last put into the boxes. They
// are rewritten only when the setting moves away from it, say from 50 to 75, so an entry being
// typed survives the updates in between.
void CMainFrame::WriteRange(std::initializer_list<int> boxes, float value, float& shown, const char* format)
{
    if (!Differs(value, shown))
        return;
    shown = value;
    SetBoxes(boxes, Format(format, static_cast<double>(value)));
}

// Gain boxes of a display channel: written when Gain or RefGain0 changed,
// enabled unless the enabling record normalises automatically.
void CMainFrame::WriteChannel(int record, std::initializer_list<int> gainBoxes, std::initializer_list<int> tvgBoxes,
                              bool second, bool tvgYards)
{
    DisplayParameterStore* store = Store();
    if (!store)
        return;
    // The values are copied under the lock and the boxes written after it is released, so the
    // record is not held during window calls.
    const DisplayProcessingParameters& p = store->LockChannelParameters(record);
    const std::int32_t gain = p.Gain;
    const float ref = p.RefGain0;
    // In yards the value is cut, not rounded: a TVG of 100 gives 109.36 and shows 109.
    const std::int32_t tvg = tvgYards ? static_cast<std::int32_t>(std::trunc(p.TVG * 1.0936)) : p.TVG;
    const AutoFlags flags{p.AutoNormalizeOn == 1, p.AutoTvgOn == 1};
    store->UnlockChannelParameters(record);
    // Two sets of remembered values, so that two channels updated one after the other do not take
    // each other's value for a change.
    std::int32_t& lastGain = second ? m_lastGain2 : m_lastGain;
    float& lastRef = second ? m_lastRefGain2 : m_lastRefGain;
    std::int32_t& lastTvg = second ? m_lastTvg2 : m_lastTvg;
    // An empty list skips its half and leaves the remembered gain as it was; the types that write
    // gains and TVGs in separate calls rely on this.
    if (gainBoxes.size() != 0) {
        // The box shows the sum, so a change in either part calls for a rewrite.
        if (gain != lastGain || Differs(ref, lastRef)) {
            lastGain = gain;
            lastRef = ref;
            SetBoxes(gainBoxes, Format("% 3.0f", static_cast<double>(static_cast<float>(gain) + ref)));
        }
        // Done on each pass, since the automatic flag can change while the gain stays the same.
        for (int id : gainBoxes)
            EnableBox(id, !flags.normalize);
    }
    if (tvgBoxes.size() != 0) {
        if (tvg != lastTvg) {
            lastTvg = tvg;
            SetBoxes(tvgBoxes, Format("%3i", tvg));
        }
        for (int id : tvgBoxes)
            EnableBox(id, !flags.tvg);
    }
}

// Writes the manual speed and depth and locks or opens their boxes, each of the four parts only
// when its own setting differs from the one last seen.
void CMainFrame::WriteManualValues()
{
    GeneralSettings* general = General();
    if (!general)
        return;
    if (Differs(general->ManualSpeed, m_lastManualSpeed)) {
        SetBoxes({1474, 1476}, Format("%5.2f", static_cast<double>(general->ManualSpeed)));
        m_lastManualSpeed = general->ManualSpeed;
    }
    // Compared in metres, as stored, and converted to feet just for the text, so rounding cannot
    // make an unchanged depth look new.
    if (Differs(general->ManualDepth, m_lastManualDepth)) {
        SetBoxes({1475, 1477}, Format("%5.0f", static_cast<double>(general->ManualDepth / kMetresPerFoot)));
        m_lastManualDepth = general->ManualDepth;
    }
    if (general->DepthSource != m_lastDepthSource) {
        // The depth boxes take entries only with DepthSource 0.
        for (int id : {1475, 1477})
            EnableBox(id, general->DepthSource == 0);
        m_lastDepthSource = general->DepthSource;
    }
    if (general->SpeedOverride != m_lastSpeedOverride) {
        // The speed boxes work the other way round: they open when SpeedOverride is not 0.
        for (int id : {1474, 1476})
            EnableBox(id, general->SpeedOverride != 0);
        m_lastSpeedOverride = general->SpeedOverride;
    }
}

// One pass of the periodic update: the system type picks a branch, which first settles the bar,
// then writes the range, delay or rate, the gains and the TVGs, and last gives the type's dialogs
// their turn. A type that fits no branch is left alone.
void CMainFrame::UpdateToolBarValues()
{
    // Nothing may run before the window and its bars exist or once shutdown has begun.
    if (!HasWindow() || shutDown_ || !toolBars_)
        return;
    const int t = Type();
    SonarIF& sonar = SonarIF::Instance();
    MainFrameDialogs& d = *dialogs_;
    auto bySonarOn = [this](const SubsystemSettings& s) {
        // The sonar-off bar is the one shown after building: the first
        // selection switches to whichever bar the sonar's state asks for,
        // also when the sonar is on already.
        if (!barsSettled_) {
            barsSettled_ = true;
            // Set on purpose to the opposite of the state wanted: with the sonar on it becomes 0,
            // the value ShowSonarOnToolbars needs to go through instead of returning early.
            m_bSonarOnLayout = s.SonarOn == 0 ? 1 : 0;
        }
        if (s.SonarOn == 0)
            ShowSonarOffToolbars();
        else
            ShowSonarOnToolbars();
    };

    if (t == 0 || t == 29) {
        // These types have a single bar, so the sonar's state is not asked.
        ShowSonarOffToolbars();
        WriteChannel(2, {1077}, {1078}, false);
        WriteChannel(3, {1123}, {1121}, true);
        d.Service("configPrintMP");
        d.Service("DualSSXTFControl");
    } else if (t == 1 || t == 10 || t == 12 || t == 16 || t == 30 || t == 27 || t == 33) {
        if (t == 27 || t == 33) {
            d.Service("advancedRulmControls");
            d.Service("multiPulseCalibration");
        }
        const SubsystemSettings s1 = sonar.GetSettings(1);
        // The bar is switched before the values are written, and the values go to the boxes of
        // both bars, so the one that comes up next is already current.
        bySonarOn(s1);
        WriteRange({1072}, s1.PingRate, m_shownValue1, "%.0f");
        WriteChannel(2, {1073, 1077}, {1074, 1078}, false);
        if (t == 1 || t == 10) {
            d.Service("controlDialogs");
            d.Service("multiPulseCalibration");
            d.Service("configPrintMP");
            d.Service("SSXTFControl");
        } else {
            d.Service("advancedLSSControls");
            d.Service("SSXTFControl");
            d.Service("configPrintMP");
        }
    } else if (t == 17 || t == 19) {
        const SubsystemSettings s0 = sonar.GetSettings(0);
        bySonarOn(s0);
        // On these types the box shows the delay, and m_shownValue1 holds it as well.
        WriteRange({1233}, s0.ADCDelay, m_shownValue1, "%.0f");
        WriteChannel(0, {1073, 1077}, {1074, 1078}, false);
        d.Service("configRecordGeo");
        d.Service("advancedLSSControls");
        d.Service("configPrintMP");
    } else if (t == 5 || t == 48 || t == 49) {
        const SubsystemSettings s0 = sonar.GetSettings(0);
        bySonarOn(s0);
        if (t != 5)  // type 5 has the delay layout: no rate box
            WriteRange({1675}, s0.PingRate, m_shownValue1, "%.2f");
        // Both channels' gains, then both TVGs; all enabled by record 0.
        const AutoFlags flags = ReadAutoFlags(Store(), 0);
        WriteChannel(0, {1073, 1077}, {}, false);
        WriteChannel(1, {1122, 1123}, {}, true);
        WriteChannel(0, {}, {1074, 1078}, false);
        WriteChannel(1, {}, {1120, 1121}, true);
        // Has to follow the WriteChannel calls, which have just set boxes 1120 to 1123 by record
        // 1; this lets record 0 decide for all of them.
        for (int id : {1073, 1077, 1122, 1123})
            EnableBox(id, !flags.normalize);
        for (int id : {1074, 1078, 1120, 1121})
            EnableBox(id, !flags.tvg);
        d.Service("advancedLSSControls");
        d.Service("configPrintMP");
        d.Service("configRecordSBPP");
        // The export strips of these types fill their lists and follow the
        // live settings only from their refresh.
        d.Service("SBXTFControl");
        d.Service("SEGYOutputControls");
        ApplicationState& app = host_.State();
        // The sub-bottom view is laid out again when the trace channel chosen differs from the one
        // it was laid out for.
        if (m_pDisplayWindow && app.channelSelection2 != app.selectedTraceChannel)
            m_pDisplayWindow->UpdateSubBottomLayout();
    } else if (t == 18) {
        const SubsystemSettings s1 = sonar.GetSettings(1);
        bySonarOn(s1);
        // Type 18 shows yards: a stored 100 metres reads 109. OnRangeEditDone compares with the
        // same expression, so change both together.
        WriteRange({1072}, static_cast<float>(static_cast<double>(s1.PingRate) * 1.0936), m_shownValue1, "%.0f");
        // The last argument asks for the TVG in yards too, to match the range box.
        WriteChannel(2, {1073, 1077}, {1074, 1078}, false, true);
        WriteManualValues();
        // The type's advanced panel is the one its menu opens.
        d.ServiceFirstOf({"advancedRulmControls", "advancedSibbControls", "advancedLSSControls"});
        d.Service("configPrintMP");
    } else if (ToolBarDualType(t)) {
        const bool record = t == 13 || t == 22;
        if (record)
            SelectDualToolBar();
        const SubsystemSettings s1 = sonar.GetSettings(1);
        const SubsystemSettings s2 = sonar.GetSettings(2);
        if (!record)
            SelectDualToolBar();
        // Types 13 and 22 lack the third copies 1274 and 1275, so they get shorter lists. Both
        // subsystems keep their own remembered value.
        if (record) {
            WriteRange({1072, 1215}, s1.PingRate, m_shownValue1, "%.0f");
            WriteRange({1124, 1216}, s2.PingRate, m_shownValue2, "%.0f");
        } else {
            WriteRange({1072, 1215, 1274}, s1.PingRate, m_shownValue1, "%.0f");
            WriteRange({1124, 1216, 1275}, s2.PingRate, m_shownValue2, "%.0f");
        }
        WriteChannel(2, {1073, 1077, 1211}, {1074, 1078, 1213}, false);
        WriteChannel(3, {1122, 1123, 1212}, {1120, 1121, 1214}, true);
        if (t == 13) {
            d.ServiceFirstOf({"advancedSSControls", "advancedHeskControls"});
            d.Service("PulseCalibrationJorv");
        } else if (t == 22) {
            d.Service("advancedSSControls");
            d.Service("PulseCalibrationJorv");
        } else if (t == 26 || t == 34 || t == 47) {
            d.ServiceFirstOf({"advancedSSControls", "advancedHeskControls", "advancedSLMPDFControls"});
        } else {
            d.ServiceFirstOf({"advancedSSControls", "advancedHeskControls", "advancedSibbControls"});
        }
        d.Service("DualSSXTFControl");
        if (t == 26 || t == 34 || t == 47)
            d.Service("multiPulseCalibration");
        d.Service("configPrintMP");
    }
}

void CMainFrame::RefreshImageCaptureDialog(int index)
{
    // An index outside 0 to 3 is ignored, so callers need not check it.
    if (index >= 0 && index <= 3)
        dialogs_->Service("configImageCapture", index);
}

void CMainFrame::RefreshImageCaptureDialogs()
{
    for (int i = 0; i < 4; ++i)
        RefreshImageCaptureDialog(i);
}

// Decides by system type what a periodic tick refreshes: the tool-bar values, the image capture
// dialogs, or both. A type in none of the lists gets neither, so a new type has to be added here
// as well as in UpdateToolBarValues.
void CMainFrame::PeriodicToolBarValues()
{
    const int t = Type();
    if (t == 0 || t == 4 || t == 14 || t == 15 || t == 20 || t == 28 || t == 32 || In(t, 37, 46) || In(t, 50, 53)) {
        RefreshImageCaptureDialogs();
        UpdateToolBarValues();
    } else if (t == 6) {
        // Type 6 gets its capture dialogs refreshed, but no tool-bar values.
        RefreshImageCaptureDialogs();
    } else if (t == 29) {
        UpdateToolBarValues();
    } else if (t == 13 || t == 22 || t == 26 || t == 34 || t == 47) {
        UpdateToolBarValues();
        RefreshImageCaptureDialogs();
    } else if (t == 5 || t == 48 || t == 49 || t == 17 || t == 19) {
        UpdateToolBarValues();
        // These types use one capture dialog, index 0; the single side-scan types in the next
        // branch use index 1.
        RefreshImageCaptureDialog(0);
    } else if (t == 1 || t == 10 || t == 12 || t == 16 || t == 30 || t == 18 || t == 27 || t == 33) {
        UpdateToolBarValues();
        RefreshImageCaptureDialog(1);
    }
}

// Gives the dialogs named here their turn, whatever the system type. A dialog missing from these
// lists is not serviced by this method, so a new one needs its name added.
void CMainFrame::ServiceDialogs()
{
    MainFrameDialogs& d = *dialogs_;
    d.Service("configRecord");
    d.ServiceFirstOf({"configDisplay", "configDisplaySB", "configDisplaySibb", "configDisplaySS", "configDisplayDYLD",
                      "configDisplayLSS", "configDisplayRulm", "configDisplayGeo", "configDisplayIMP"});
    for (const char* name : {"configTowVehicle", "configNav", "configNavOut", "ASLSensorOffsets", "configTarget2"})
        d.Service(name);
    d.ServiceFirstOf({"couplingConfiguration", "loneCouplingConfiguration", "couplingConfigurationJorv"});
    d.Service("configTimeSet");
    d.ServiceFirstOf({"configNetwork", "configNetworkNone"});
    d.Service("CNavOffsetsConfig");
    d.Service("diagTabProp");
    // Passes false explicitly, as the call for ExternalDeviceControl1Dialog further down does; the
    // other calls here rely on the default.
    d.Service("fishOutOfWater", 0, false);
    d.ServiceFirstOf({"topsideStatusInfo", "topsideStatusInfo2", "topsideStatusInfo4", "topsideStatusInfoRulm"});
    for (const char* name : {"diagnosticInfoDYL", "diagnosticInfoJorv", "diagnosticInfoLask", "CableCounter1"})
        d.Service(name);
    d.ServiceFirstOf({"ConfigSerial", "ConfigSerialC", "ConfigSerialB"});
    for (const char* name : {"SonarSerialConfigurationDialog", "SonarConfigSelection", "LaybackConfiguration",
                             "NavigationSourceConfiguration", "ExternalDeviceControlDialog"})
        d.Service(name);
    d.Service("ExternalDeviceControl1Dialog", 0, false);
    for (const char* name : {"FloatingAltitudeDisplay", "FloatingIceDisplay", "FloatingWaterDepthDisplay",
                             "FloatingDepthDisplay", "FloatingPitchRollDisplay", "FloatingTemperatureDisplay",
                             "ConfigAlerts", "BathymetricProcessingParameterConfigurationDialog",
                             "BathymetricDataFilteringDialog", "SituationDisplaysAndOptions",
                             "BathymetricInterferometryDisplay", "BathymetricBinningDisplay", "SeafloorDisplay",
                             "BathymetricUncertaintyDisplay",
                             "BathymetricProcessingAdvancedParameterConfigurationDialog"})
        d.Service(name);
}

// Applies what was typed into a range, delay or rate box. The box id picks the subsystem and the
// system type says whether the box is in use; a changed value is limited, stored and sent, and
// then the box is rewritten from the remembered value, also when the text held no number.
void CMainFrame::OnRangeEditDone(int boxId)
{
    const int t = Type();
    SonarIF& sonar = SonarIF::Instance();
    // Read once at the start, because writeBack later replaces the text.
    const std::string text = platform::ui::EditCtrl(this, boxId).GetWindowText();
    const bool dual = ToolBarDualType(t);
    const bool record = t == 13 || t == 22;
    // The two side-scan subsystems have copies on several bars, which are kept equal. The delay
    // and rate boxes have no copies, so just the box that was left is written.
    auto writeBack = [&](int subsystem, const char* format) {
        if (subsystem == 2)
            SetBoxes({1124, 1216, 1275}, Format(format, static_cast<double>(m_shownValue2)));
        else if (boxId == 1233 || boxId == 1675)
            SetBoxes({boxId}, Format(format, static_cast<double>(m_shownValue1)));
        else
            SetBoxes({1072, 1215, 1274}, Format(format, static_cast<double>(m_shownValue1)));
    };
    // A range of a side-scan subsystem, limited by the channel index given.
    auto range = [&](int subsystem, int index) {
        SubsystemSettings copy = sonar.GetSettings(subsystem);
        float& shown = subsystem == 2 ? m_shownValue2 : m_shownValue1;
        if (const std::optional<float> n = ReadFloat(text)) {
            const float limited = SonarRangeClamp(*n, index, t);
            // Leaving a box without changing it sends nothing to the sonar: with 50 stored and 50
            // in the box, the text is merely written back.
            if (Differs(limited, copy.PingRate)) {
                shown = limited;
                copy.PingRate = limited;
                copy.RangeOrRate = 1;
                sonar.SetSettings(copy, subsystem);
                sonar.Update();
            }
        }
        writeBack(subsystem, "%.0f");
    };
    switch (boxId) {
    case 1072:
        // Type 18 takes yards in this box and needs a conversion both ways, so it cannot use the
        // range lambda.
        if (t == 18) {
            SubsystemSettings copy = sonar.GetSettings(1);
            if (const std::optional<float> n = ReadFloat(text)) {
                const float yards = SonarRangeClamp(*n, 0, t);
                // Compared in yards, as in UpdateToolBarValues, so that converting to metres and
                // back does not pass for a new entry.
                if (Differs(yards, static_cast<float>(static_cast<double>(copy.PingRate) * 1.0936))) {
                    m_shownValue1 = yards;
                    // Back to metres for the settings: 109 yards becomes about 99.7, while the
                    // remembered value stays in yards like the box.
                    copy.PingRate = yards / kYardsPerMetre;
                    copy.RangeOrRate = 1;
                    sonar.SetSettings(copy, 1);
                    sonar.Update();
                }
            }
            writeBack(1, "%.0f");
        } else if (t == 1 || t == 10 || t == 12 || t == 16 || t == 27 || t == 30 || t == 33 || dual) {
            range(1, 0);
        } else {
            // A type without a range in this box drops the entry and shows the remembered value
            // again.
            writeBack(1, "%.0f");
        }
        break;
    case 1215:
    case 1274:
        if (dual)
            range(1, 0);
        break;
    case 1124:
        // The limit depends on the subsystem's present frequency: channel index 1 for Frequency 0,
        // and 2 for any other.
        if (dual)
            range(2, sonar.GetSettings(2).Frequency == 0 ? 1 : 2);
        break;
    case 1275:
        // The whole chain of tests is the condition of the choice: types 4, 14, 15, 20, 32 and 37
        // to 40 are limited by channel index 0, the other dual types by 1. Types 13 and 22 do not
        // use this box.
        if (dual && !record)
            range(2, t == 4 || In(t, 14, 15) || t == 20 || t == 32 || In(t, 37, 40) ? 0 : 1);
        break;
    case 1216:
        // The same choice as for box 1275, with the record types 13 and 22 added to those that use
        // index 0.
        if (dual)
            range(2, t == 4 || In(t, 13, 15) || t == 20 || t == 22 || t == 32 || In(t, 37, 40) ? 0 : 1);
        break;
    case 1233:
        if (t == 17 || t == 19) {
            SubsystemSettings copy = sonar.GetSettings(0);
            // The delay is read as a whole number, unlike the range and the rate, and limited
            // before it is compared with the stored one.
            if (const std::optional<int> n = ReadInt(text)) {
                const float delay = static_cast<float>(LimitDelay(*n));
                if (Differs(delay, copy.ADCDelay)) {
                    m_shownValue1 = delay;
                    copy.ADCDelay = delay;
                    // Setting a delay also fixes the ping rate at 6, just as the delay buttons do
                    // in OnDelay.
                    copy.PingRate = 6.0f;
                    copy.RangeOrRate = 0;
                    sonar.SetSettings(copy, 0);
                    sonar.Update();
                }
            }
            writeBack(0, "%.0f");
        }
        break;
    case 1675:
        if (t == 5 || t == 48 || t == 49) {
            SubsystemSettings copy = sonar.GetSettings(0);
            if (const std::optional<float> n = ReadFloat(text)) {
                const float rate = LimitRate(*n);
                if (Differs(rate, copy.PingRate)) {
                    m_shownValue1 = rate;
                    copy.PingRate = rate;
                    // Marks PingRate as a rate; without it the number could be taken for a range,
                    // which is stored in the same field.
                    copy.RangeOrRate = 0;
                    sonar.SetSettings(copy, 0);
                    sonar.Update();
                }
            }
            writeBack(0, "%.2f");
        }
        break;
    default:
        break;
    }
}

}  // namespace nerivade
