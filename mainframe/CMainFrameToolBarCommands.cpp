// The main frame's tool-bar commands: sonar on and off per frequency, range,
// rate and delay steps, gain and TVG per display channel, the event mark,
// manual speed and depth, speed correction, and the gain, TVG and manual
// boxes. Sonar settings change on copies handed back through SonarIF.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "core/SonarIF.h"
#include "core/SubsystemSettings.h"
#include "core/app/ApplicationState.h"
#include "display/DisplayParameterStore.h"
#include "display/GeneralSettings.h"
#include "display/windows/CSubBottomData.h"
#include "display/windows/CSubBottomWindow.h"
#include "display/windows/DisplayControlPage.h"
#include "mainframe/CMainFrame.h"
#include "mainframe/MainFrameHost.h"
#include "mainframe/ToolBarSteps.h"
#include "platform/ui/Controls.h"

namespace nerivade {

namespace {

// Linear search over a short list of type numbers or box ids; a number not listed takes the
// caller's other branch.
bool In(int t, std::initializer_list<int> list) { return std::find(list.begin(), list.end(), t) != list.end(); }

// Text beyond 63 characters is cut by snprintf, which keeps room for the terminator. Nothing
// converts the arguments, so they have to match the format: "%.0f" needs a double, "% 3i" an int.
template <class... Args>
std::string Format(const char* format, Args... args)
{
    char text[64];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// A value computed from settings as a whole number, whatever they hold.
std::int32_t ToInt(double v) { return std::isfinite(v) ? static_cast<std::int32_t>(std::clamp(std::trunc(v), -1e9, 1e9)) : 0; }

// These types switch subsystem 1 in OnSonarOff1, unless the type also counts as sub-bottom, in
// which case subsystem 0 is taken.
bool SingleTwoBarType(int t) { return In(t, {1, 6, 10, 12, 16, 18, 27, 30, 33}); }

// A gain or TVG box's entry: under the channel record's lock, a number typed
// in the box is clamped to ±limit and applied, then the boxes are rewritten
// from the record (also when the text held no number).
void EditChannelEntry(DisplayParameterStore* store, const std::string& text, int channel, int limit,
                      const std::function<void(DisplayProcessingParameters&, int)>& apply,
                      const std::function<void()>& rewriteBoxes)
{
    if (!store)
        return;
    // The reference belongs to the locked record, so the path from here down to the unlock must
    // not return early.
    DisplayProcessingParameters& p = store->LockChannelParameters(channel);
    if (const std::optional<int> n = ReadInt(text)) {
        // The clamp comes before apply, so a handler sees a number already in range: with a limit
        // of 699, a typed 900 arrives as 699.
        apply(p, std::clamp(*n, -limit, limit));
        store->MarkChannelChanged(p);
    }
    // Runs while the lock is still held, so for a gain box the store has to let WriteGainBoxes
    // read the same channel through GetChannelParameters at this point.
    rewriteBoxes();
    store->UnlockChannelParameters(channel);
}

// Playback on the display window's Disk page stops.
void StopDiskPlayback(CSubBottomWindow* window)
{
    // Both the window and its Disk page may be absent; then there is nothing to stop and the
    // command goes on.
    if (window != nullptr)
        if (DisplayControlPage* disk = window->Page(CSubBottomWindow::kDisk))
            disk->OnStop();
}

// The display window's print page (one of the three printer slots) clears
// the printer flag of the channel it prints: the sonar was switched.
void ClearPrinterFlag(CSubBottomWindow* window)
{
    constexpr int kPrintSlots[] = {37, 38, 40};
    if (window == nullptr)
        return;
    // The loop does not end at the first page found: each of the three slots is asked, and an
    // empty one is passed over.
    for (int slot : kPrintSlots)
        if (DisplayControlPage* print = window->Page(slot))
            print->PrinterOnFlagClear();
}

}  // namespace

// Puts the copy back but does not call Update; the handlers here do that themselves after their
// last store, so a new caller has to follow suit.
void CMainFrame::StoreSubsystem(int index, const SubsystemSettings& copy) { SonarIF::Instance().SetSettings(copy, index); }

// Turns a control group into a display channel by system type. Group 0 is channel 0, and group 1
// is channel 0 on sub-bottom types and 2 elsewhere, so neither can fail. Group 2 gives -1 on a
// type that has no second channel, and the step and request handlers then drop the command.
int CMainFrame::GroupChannel(int group) const
{
    const int t = Type();
    if (group == 0)
        return 0;
    if (group == 1)
        return ToolBarSubBottomType(t) ? 0 : 2;
    if (ToolBarDualType(t) || In(t, {0, 6, 29}))
        return 3;
    if (In(t, {48, 49}))
        return 1;
    return -1;
}

// Ties command ids and box notifications to the handlers below. The lambdas capture this, so none
// of them may run after the frame is gone.
void CMainFrame::BindToolBarCommands()
{
    OnCommand(32787, [this] { OnSonarOff1(); });
    OnCommand(32817, [this] { OnSonarOff2(); });
    OnCommand(32786, [this] { OnSonarOn1(); });
    OnCommand(32816, [this] { OnSonarOn2(); });
    // Record and playback: the display window's Disk page acts on them.
    auto disk = [this](void (DisplayControlPage::*action)()) {
        // The window and its page are looked up when the command arrives, not while binding, so a
        // display window that appears or changes later is still reached. Without one the command
        // does nothing.
        return [this, action] {
            if (m_pDisplayWindow != nullptr)
                if (DisplayControlPage* page = m_pDisplayWindow->Page(CSubBottomWindow::kDisk))
                    (page->*action)();
        };
    };
    OnCommand(32795, disk(&DisplayControlPage::OnRecord));
    OnCommand(32796, disk(&DisplayControlPage::OnRecordPause));
    OnCommand(32797, disk(&DisplayControlPage::OnRecordStop));
    OnCommand(32799, disk(&DisplayControlPage::OnPlay));
    OnCommand(32800, disk(&DisplayControlPage::OnPause));
    OnCommand(32801, disk(&DisplayControlPage::OnStop));
    OnCommand(32802, disk(&DisplayControlPage::OnFastForward));
    OnCommand(32798, [this] { OnMark(); });
    OnCommand(32788, [this] { OnRange(1, true); });
    OnCommand(32789, [this] { OnRange(1, false); });
    OnCommand(32818, [this] { OnRange(2, true); });
    OnCommand(32819, [this] { OnRange(2, false); });
    OnCommand(32945, [this] { OnRate(true); });
    OnCommand(32946, [this] { OnRate(false); });
    OnCommand(32861, [this] { OnDelay(true); });
    OnCommand(32862, [this] { OnDelay(false); });
    // One row binds the five commands of a control group; the first number is the group that
    // GroupChannel later turns into a display channel.
    struct Group {
        int group, normalize, gainUp, gainDown, tvgUp, tvgDown;
    };
    for (const Group g : {Group{1, 32790, 32791, 32792, 32793, 32794}, Group{2, 32820, 32821, 32822, 32823, 32824},
                          Group{0, 32880, 32881, 32882, 32883, 32884}}) {
        // The row is captured by value because the loop's copy is gone by the time a command
        // arrives.
        OnCommand(g.normalize, [this, g] { OnNormalize(g.group); });
        OnCommand(g.gainUp, [this, g] { OnGainStep(g.group, 1); });
        OnCommand(g.gainDown, [this, g] { OnGainStep(g.group, -1); });
        OnCommand(g.tvgUp, [this, g] { OnTvgStep(g.group, 1); });
        OnCommand(g.tvgDown, [this, g] { OnTvgStep(g.group, -1); });
    }
    // Automatic TVG has commands for groups 1 and 2; group 0 gets none here.
    OnCommand(32858, [this] { OnAutoTvg(1); });
    OnCommand(32859, [this] { OnAutoTvg(2); });
    OnCommand(32889, [this] { OnManualSpeedStep(-1); });
    OnCommand(32890, [this] { OnManualSpeedStep(1); });
    OnCommand(32891, [this] { OnManualDepthStep(-1); });
    OnCommand(32892, [this] { OnManualDepthStep(1); });
    // Two command ids flip the same low flag, while 32857 flips the high one.
    OnCommand(32856, [this] { OnSpeedCorrection(false); });
    OnCommand(32873, [this] { OnSpeedCorrection(false); });
    OnCommand(32857, [this] { OnSpeedCorrection(true); });

    // The boxes: leaving one and pressing Enter in it (which reports its text
    // as full) both apply the entry.
    auto bind = [this](int id, std::function<void()> handler) {
        // One entry may be applied twice, on Enter and again when the box loses the focus. The
        // handlers therefore set absolute values and must not add to the old ones.
        On(platform::ui::EN_KILLFOCUS, id, handler);
        On(platform::ui::EN_MAXTEXT, id, handler);
    };
    // Range, delay and rate boxes share one handler, which decides by box id and system type what
    // the number means.
    for (int id : {1072, 1233, 1675, 1124, 1275, 1216, 1274, 1215})
        bind(id, [this, id] { OnRangeEditDone(id); });
    for (int id : {1073, 1077, 1211, 1122, 1123, 1212, 1440})
        bind(id, [this, id] { OnGainEntry(id); });
    for (int id : {1074, 1078, 1213, 1120, 1121, 1214, 1441})
        bind(id, [this, id] { OnTvgEntry(id); });
    for (int id : {1474, 1476})
        bind(id, [this, id] { OnManualSpeedEntry(id); });
    for (int id : {1475, 1477})
        bind(id, [this, id] { OnManualDepthEntry(id); });
}

// Switches off subsystem 0 on sub-bottom types and subsystem 1 on single and dual ones. A type in
// none of these branches changes no settings and just reaches the Update at the end.
void CMainFrame::OnSonarOff1()
{
    const int t = Type();
    SonarIF& sonar = SonarIF::Instance();
    if (SingleTwoBarType(t) || ToolBarSubBottomType(t)) {
        const int index = ToolBarSubBottomType(t) ? 0 : 1;
        SubsystemSettings copy = sonar.GetSettings(index);
        copy.SonarOn = 0;
        ShowSonarOffToolbars();
        StoreSubsystem(index, copy);
        if (ToolBarSubBottomType(t))
            ClearPrinterFlag(m_pDisplayWindow);
    } else if (ToolBarDualType(t) && t != 13 && t != 22) {  // the dual record bars have no sonar buttons
        SubsystemSettings copy = sonar.GetSettings(1);
        copy.SonarOn = 0;
        // Bit 0 of the mask stands for the first side-scan subsystem: a mask of 3 becomes 2,
        // leaving the second one marked as on. The atomic operation keeps a change made to the
        // other bit at the same moment.
        host_.State().SideScanOnMask.fetch_and(~1);
        // The two subsystems share the bars, so the sonar-off bar comes up only if the second one
        // is off as well.
        if (sonar.GetSettings(2).SonarOn == 0)
            ShowSonarOffToolbars();
        StoreSubsystem(1, copy);
    }
    sonar.Update();
}

// Counterpart of OnSonarOff1 for subsystem 2, without a test of the type. It clears bit 1, so a
// mask of 3 becomes 1, and shows the sonar-off bar only if subsystem 1 is off too.
void CMainFrame::OnSonarOff2()
{
    SonarIF& sonar = SonarIF::Instance();
    SubsystemSettings copy = sonar.GetSettings(2);
    copy.SonarOn = 0;
    StoreSubsystem(2, copy);
    host_.State().SideScanOnMask.fetch_and(~2);
    if (sonar.GetSettings(1).SonarOn == 0)
        ShowSonarOffToolbars();
    sonar.Update();
}

void CMainFrame::OnSonarOn1()
{
    const int t = Type();
    SonarIF& sonar = SonarIF::Instance();
    // Bottom tracking starts afresh on the types that track on display channel 3.
    auto resetTracking = [this](int channel) {
        if (DisplayParameterStore* store = Store()) {
            // Both tracking fields change under one lock, so code that takes the lock sees
            // tracking off and the reset request together.
            DisplayProcessingParameters& p = store->LockChannelParameters(channel);
            p.TrackEnable = 0;
            p.TrackReset = 1;
            store->MarkChannelChanged(p);
            store->UnlockChannelParameters(channel);
        }
    };
    // Type 26 leaves the settings of subsystem 1 as they are while the PulseMode of subsystem 2 is
    // not 0.
    const bool skip = t == 26 && sonar.GetSettings(2).PulseMode != 0;
    if (!skip) {
        if (In(t, {41, 43, 45, 50, 52}))
            resetTracking(3);
        const int index = ToolBarSubBottomType(t) ? 0 : 1;
        SubsystemSettings copy = sonar.GetSettings(index);
        copy.SonarOn = 1;
        StoreSubsystem(index, copy);
    }
    // Sets bit 0 and keeps bit 1: a mask of 2 becomes 3.
    host_.State().SideScanOnMask.fetch_or(1);
    sonar.Update();
    ShowSonarOnToolbars();
    // A transmitting sonar ends playback and the printing of what was shown.
    StopDiskPlayback(m_pDisplayWindow);
    ClearPrinterFlag(m_pDisplayWindow);
}

void CMainFrame::OnSonarOn2()
{
    // Comes before the tests of type and pulse mode, so playback stops even when types 34 and 47
    // then refuse to switch on.
    StopDiskPlayback(m_pDisplayWindow);
    const int t = Type();
    SonarIF& sonar = SonarIF::Instance();
    auto on = [&] {
        SubsystemSettings copy = sonar.GetSettings(2);
        copy.SonarOn = 1;
        StoreSubsystem(2, copy);
    };
    // On types 34 and 47 the second subsystem needs PulseMode 0 on the first. Otherwise settings,
    // mask and bars all stay as they were and just the Update follows.
    if (t == 34 || t == 47) {
        if (sonar.GetSettings(1).PulseMode == 0) {
            on();
            host_.State().SideScanOnMask.fetch_or(2);
            ShowSonarOnToolbars();
        }
    } else {
        on();
        // These types restart bottom tracking on channel 2, whereas OnSonarOn1 does it on channel
        // 3 for its own list of types.
        if (In(t, {42, 44, 46})) {
            if (DisplayParameterStore* store = Store()) {
                DisplayProcessingParameters& p = store->LockChannelParameters(2);
                p.TrackEnable = 0;
                p.TrackReset = 1;
                store->MarkChannelChanged(p);
                store->UnlockChannelParameters(2);
            }
        }
        host_.State().SideScanOnMask.fetch_or(2);
        ShowSonarOnToolbars();
    }
    sonar.Update();
}

// Steps the range of side-scan subsystem 1 or 2: the step functions work out the new value, the
// settings take it, and then the boxes show it.
void CMainFrame::OnRange(int subsystem, bool increase)
{
    const int t = Type();
    SonarIF& sonar = SonarIF::Instance();
    SubsystemSettings copy = sonar.GetSettings(subsystem);
    // A step yields two numbers: stored goes into the settings and shown into the boxes, so the
    // two may differ. The second subsystem's step depends on its Frequency as well.
    const std::optional<RangeStep> step = subsystem == 1 ? StepRange1(t, copy.PingRate, increase)
                                                         : StepRange2(t, copy.PingRate, copy.Frequency, increase);
    // No step from the present value means that nothing is stored, sent or rewritten.
    if (!step)
        return;
    copy.PingRate = step->stored;
    // 1 goes with a PingRate that holds a range; OnRate and OnDelay write 0. The two fields have
    // to change together.
    copy.RangeOrRate = 1;
    StoreSubsystem(subsystem, copy);
    sonar.Update();
    const std::string text = Format("%.0f", static_cast<double>(step->shown));
    if (subsystem == 1) {
        // Remembered so that WriteRange can tell on the next update whether the setting has moved
        // away from what the box shows.
        m_shownValue1 = step->shown;
        // Picks the box copies to write: two on types 13 and 22, one on type 30 and on types that
        // are neither dual nor 12 or 16, and three on the rest.
        if (In(t, {13, 22}))
            SetBoxes({1072, 1215}, text);
        else if (t == 30 || !(ToolBarDualType(t) || In(t, {12, 16})))
            SetBoxes({1072}, text);
        else
            SetBoxes({1072, 1215, 1274}, text);
    } else {
        m_shownValue2 = step->shown;
        if (In(t, {13, 22}))
            SetBoxes({1124, 1216}, text);
        else
            SetBoxes({1124, 1216, 1275}, text);
    }
}

// Steps the ping rate of subsystem 0, which always yields a value, so unlike OnRange there is no
// way out without a store.
void CMainFrame::OnRate(bool increase)
{
    SonarIF& sonar = SonarIF::Instance();
    SubsystemSettings copy = sonar.GetSettings(0);
    copy.PingRate = StepRate(copy.PingRate, increase);
    copy.RangeOrRate = 0;
    // The same member holds the range in OnRange and the delay in OnDelay, so its unit depends on
    // the system type.
    m_shownValue1 = copy.PingRate;
    SetBoxes({1675}, Format("%.2f", static_cast<double>(copy.PingRate)));
    StoreSubsystem(0, copy);
    sonar.Update();
}

void CMainFrame::OnDelay(bool increase)
{
    if (!In(Type(), {17, 19}))
        return;
    SonarIF& sonar = SonarIF::Instance();
    SubsystemSettings copy = sonar.GetSettings(0);
    copy.ADCDelay = StepDelay(copy.ADCDelay, increase);
    // A new delay also sets the ping rate to 6 and marks it as a rate; a delay typed into box 1233
    // does the same, so keep the two places alike.
    copy.PingRate = 6.0f;
    copy.RangeOrRate = 0;
    StoreSubsystem(0, copy);
    sonar.Update();
    m_shownValue1 = copy.ADCDelay;
    SetBoxes({1233}, Format("%.0f", static_cast<double>(copy.ADCDelay)));
}

void CMainFrame::OnMark()
{
    // Without general settings the mark command is dropped silently.
    if (GeneralSettings* general = General()) {
        general->MarkNumber = NextMarkNumber(general->MarkNumber);
        general->MarkChanged();
    }
}

// The gain boxes of a control group: the group's own, and the copy on the
// fourth bar on the two-frequency types.
void CMainFrame::WriteGainBoxes(int group, bool allCopies, const char* format, int channel)
{
    DisplayParameterStore* store = Store();
    if (!store)
        return;
    const float ref = store->GetChannelParameters(channel).RefGain0;
    // The box shows the channel's gain plus its reference gain: Gain -20 with RefGain0 30 reads
    // 10. The handlers put a new gain into m_lastGain before calling this.
    const double value = static_cast<double>(static_cast<float>(m_lastGain) + ref);
    // "% 3i" needs an integer and cuts the fraction, while "% 3.0f" rounds: 12.7 reads 12 in the
    // first and 13 in the second.
    const std::string text = std::string(format) == "% 3i" ? Format("% 3i", ToInt(value)) : Format(format, value);
    // The third copy is written on dual types, or when the entry was typed into that copy itself.
    const bool third = allCopies || ToolBarDualType(Type());
    if (group == 0)
        SetBoxes({1440}, text);
    else if (group == 1)
        third ? SetBoxes({1073, 1077, 1211}, text) : SetBoxes({1073, 1077}, text);
    else
        third ? SetBoxes({1122, 1123, 1212}, text) : SetBoxes({1122, 1123}, text);
}

// Shows m_lastTvg as it stands, with no reference added, so a caller changing the TVG has to set
// that member first.
void CMainFrame::WriteTvgBoxes(int group, bool allCopies)
{
    const std::string text = Format("%3i", m_lastTvg);
    const bool third = allCopies || ToolBarDualType(Type());
    if (group == 0)
        SetBoxes({1441}, text);
    else if (group == 1)
        third ? SetBoxes({1074, 1078, 1213}, text) : SetBoxes({1074, 1078}, text);
    else
        third ? SetBoxes({1120, 1121, 1214}, text) : SetBoxes({1120, 1121}, text);
}

void CMainFrame::OnGainStep(int group, int step)
{
    const int channel = GroupChannel(group);
    DisplayParameterStore* store = Store();
    if (channel < 0 || !store)
        return;
    DisplayProcessingParameters& p = store->LockChannelParameters(channel);
    // At the limit a further step changes nothing: 699 plus 1 stays 699.
    p.Gain = std::clamp(p.Gain + step, -699, 699);
    p.Gain2 = p.Gain;
    // Has to precede WriteGainBoxes, which takes the gain from this member and not from the
    // record.
    m_lastGain = p.Gain;
    store->MarkChannelChanged(p);
    WriteGainBoxes(group, false, "% 3.0f", channel);
    store->UnlockChannelParameters(channel);
}

void CMainFrame::OnTvgStep(int group, int step)
{
    const int channel = GroupChannel(group);
    DisplayParameterStore* store = Store();
    if (channel < 0 || !store)
        return;
    DisplayProcessingParameters& p = store->LockChannelParameters(channel);
    // TVG has its own limit of 600 either way, the same one OnTvgEntry passes on for typed
    // numbers.
    p.TVG = std::clamp(p.TVG + step, -600, 600);
    p.TVG2 = p.TVG;
    m_lastTvg = p.TVG;
    store->MarkChannelChanged(p);
    WriteTvgBoxes(group, false);
    store->UnlockChannelParameters(channel);
}

void CMainFrame::OnNormalize(int group)
{
    const int channel = GroupChannel(group);
    DisplayParameterStore* store = Store();
    if (channel < 0 || !store)
        return;
    DisplayProcessingParameters& p = store->LockChannelParameters(channel);
    // A counter and not a flag, so two presses in a row remain two distinct requests.
    ++p.NormalizeRequests;
    // The manual gain goes back to 0 in the same locked change as the request. No box is written
    // here; WriteChannel rewrites those it serves once it finds the gain different from the one it
    // remembers.
    p.Gain = 0;
    p.Gain2 = 0;
    store->MarkChannelChanged(p);
    store->UnlockChannelParameters(channel);
}

void CMainFrame::OnAutoTvg(int group)
{
    const int channel = GroupChannel(group);
    DisplayParameterStore* store = Store();
    if (channel < 0 || !store)
        return;
    DisplayProcessingParameters& p = store->LockChannelParameters(channel);
    // Just the request is counted; the TVG value itself is not touched here.
    ++p.TvgRequests;
    store->MarkChannelChanged(p);
    store->UnlockChannelParameters(channel);
}

void CMainFrame::OnGainEntry(int boxId)
{
    // The channel of the box, and the control group whose boxes show the value.
    int channel = 3, group = 2;
    // Boxes 1073 and 1077 serve sub-bottom and side-scan types alike, so their channel depends on
    // the type, while 1211 is fixed to channel 2. Ids that match no branch, namely 1122, 1123 and
    // 1212, keep channel 3 and group 2.
    if (In(boxId, {1073, 1077})) {
        channel = GroupChannel(1);
        group = 1;
    } else if (boxId == 1211) {
        channel = 2;
        group = 1;
    } else if (boxId == 1440) {
        channel = 0;
        group = 0;
    }
    const bool allCopies = boxId == 1211 || boxId == 1212;
    EditChannelEntry(Store(), platform::ui::EditCtrl(this, boxId).GetWindowText(), channel, 699,
                     [this](DisplayProcessingParameters& p, int value) {
                         // Undoes the sum shown in the box: 10 typed with RefGain0 30 stores a
                         // Gain of -20, which WriteGainBoxes turns back into 10.
                         p.Gain = ToInt(static_cast<double>(static_cast<float>(value) - p.RefGain0));
                         p.Gain2 = p.Gain;
                         m_lastGain = p.Gain;
                     },
                     [&] { WriteGainBoxes(group, allCopies, In(boxId, {1073, 1077, 1440}) ? "% 3i" : "% 3.0f", channel); });
}

void CMainFrame::OnTvgEntry(int boxId)
{
    int channel = 3, group = 2;
    if (boxId == 1074) {
        channel = GroupChannel(1);
        group = 1;
    } else if (In(boxId, {1078, 1213})) {
        channel = 2;
        group = 1;
    } else if (boxId == 1441) {
        channel = 0;
        group = 0;
    }
    EditChannelEntry(Store(), platform::ui::EditCtrl(this, boxId).GetWindowText(), channel, 600,
                     [this](DisplayProcessingParameters& p, int value) {
                         // TVG has no reference to take off: a typed 25 is stored as 25, in both
                         // fields.
                         p.TVG = value;
                         p.TVG2 = value;
                         m_lastTvg = value;
                     },
                     [&] { WriteTvgBoxes(group, boxId == 1213 || boxId == 1214); });
}

void CMainFrame::OnManualDepthEntry(int boxId)
{
    GeneralSettings* general = General();
    if (!general)
        return;
    // The depth is stored in metres and shown in feet; this start value is what the box falls back
    // to.
    float feet = general->ManualDepth / kMetresPerFoot;
    if (const std::optional<float> n = ReadFloat(platform::ui::EditCtrl(this, boxId).GetWindowText())) {
        // The limit applies in feet, before the conversion: 100 feet within the limit is stored as
        // about 30.5 metres, and the box shows the limited number of feet.
        feet = LimitManualDepthFeet(*n);
        general->ManualDepth = feet * kMetresPerFoot;
        general->MarkChanged();
    }
    // Text without a number shows the depth in force again.
    SetBoxes({1475, 1477}, Format("%5.0f", static_cast<double>(feet)));
}

void CMainFrame::OnManualDepthStep(int step)
{
    GeneralSettings* general = General();
    if (!general)
        return;
    // A step is one foot, not one metre, hence the way through feet and back.
    const float feet = LimitManualDepthFeet(general->ManualDepth / kMetresPerFoot + static_cast<float>(step));
    general->ManualDepth = feet * kMetresPerFoot;
    general->MarkChanged();
    SetBoxes({1475, 1477}, Format("%5.0f", static_cast<double>(feet)));
}

void CMainFrame::OnManualSpeedEntry(int boxId)
{
    GeneralSettings* general = General();
    if (!general)
        return;
    if (const std::optional<float> n = ReadFloat(platform::ui::EditCtrl(this, boxId).GetWindowText())) {
        general->ManualSpeed = LimitManualSpeed(*n);
        general->MarkChanged();
    }
    // Shows the stored speed and not the typed text, so an entry beyond the limit appears limited
    // and text without a number gives way to the old speed.
    SetBoxes({1474, 1476}, Format("%5.1f", static_cast<double>(general->ManualSpeed)));
}

void CMainFrame::OnManualSpeedStep(int step)
{
    GeneralSettings* general = General();
    if (!general)
        return;
    general->ManualSpeed = LimitManualSpeed(general->ManualSpeed + static_cast<float>(step));
    general->MarkChanged();
    SetBoxes({1474, 1476}, Format("%5.1f", static_cast<double>(general->ManualSpeed)));
}

void CMainFrame::OnSpeedCorrection(bool high)
{
    CSubBottomData* data = m_pDisplayWindow ? m_pDisplayWindow->Document() : nullptr;
    if (!data)
        return;
    // A reference, so that the toggle below acts on the document's own flag.
    std::int32_t& flag = high ? data->speedCorrectHigh : data->speedCorrectLow;
    flag = flag ? 0 : 1;
    if (flag) {
        const std::size_t first = high ? 2 : 0;
        data->lines[first] = 1;
        data->lines[first + 1] = 1;
    }
}

}  // namespace nerivade
