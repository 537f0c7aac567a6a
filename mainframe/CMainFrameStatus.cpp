// The main frame's status work: the two status lines, the status cycle with
// its coloured panes and status request, and the diagnostic watch.

#include <algorithm>
#include <initializer_list>
#include <string>

#include "core/NetworkLinks.h"
#include "core/SonarIF.h"
#include "core/StatusSettingsStore.h"
#include "core/app/ApplicationState.h"
#include "display/GeneralSettings.h"
#include "display/windows/CSubBottomData.h"
#include "display/windows/CSubBottomWindow.h"
#include "display/windows/CWaterFallView.h"
#include "core/windows/CColorStatusBar.h"
#include "mainframe/CMainFrame.h"
#include "mainframe/DiagnosticPage.h"
#include "mainframe/MainFrameDialogs.h"
#include "mainframe/MainFrameHost.h"
#include "mainframe/PingHost.h"
#include "mainframe/StatusText.h"
#include "navigation/SerialMuxMonitor.h"
#include "platform/clock/Clock.h"
#include "platform/draw/SystemColours.h"
#include "platform/ui/StatusBar.h"
#include "recording/StorageSettingsStore.h"

namespace nerivade {

namespace {

using platform::draw::RGB;

// The unnamed namespace keeps this helper local to its source file, so it does not clash with the
// one of the same name beside the menu commands.
bool In(int t, std::initializer_list<int> list) { return std::find(list.begin(), list.end(), t) != list.end(); }

// Zero and negative types are not caught here, so callers test for them separately.
bool NoStatusType(int t) { return In(t, {2, 3, 7, 8, 9, 11, 21, 23, 24, 25, 31, 35, 36}) || t > 53; }

// Decides which subsystem carries the status request: index 0 for these types, index 1 for the
// others.
bool SubBottomType(int t) { return In(t, {5, 17, 19, 48, 49}); }

bool LinkUp()
{
    NetworkStatus status;
    NetworkLinks::Instance().GetLinkState(status);
    // Only the lowest bit tells the state, so an odd counter means up: 3 is connected, 4 is not.
    return (status.command.connectionCounter & 1) != 0;
}

const char* PageClass(DiagnosticPageKind kind)
{
    switch (kind) {
    case DiagnosticPageKind::Lask:
        return "diagnosticInfoLask";
    case DiagnosticPageKind::Jorv:
        return "diagnosticInfoJorv";
    case DiagnosticPageKind::Dyl:
        return "diagnosticInfoDYL";
    default:
        return "";
    }
}

}  // namespace

void CMainFrame::UpdateStatusText()
{
    CSubBottomData* data = m_pDisplayWindow ? m_pDisplayWindow->Document() : nullptr;
    // Returns before the cycle counter moves, so without a display document the panes, the status
    // request and the diagnostic watch all stand still.
    if (!data)
        return;
    const int t = Type();
    // The picture scrolls under a still mouse: the ping under the cursor is
    // looked up again before it is shown.
    if (data->cursorView)
        data->cursorView->UpdateCursorPing();
    StatusLineInputs in;
    in.readings = ReadingsOf(*data, General());
    in.freeDiskBytes = StorageSettingsStore::Instance().GetFreeDiskBytes();
    const ChannelStatus channels = StatusSettingsStore::Instance().GetChannelStatus();
    // Takes the even channels 0, 2 and 4, one ping number for each of the three entries.
    in.pings = {channels.PingNumber[0], channels.PingNumber[2], channels.PingNumber[4]};
    const auto& [lineA, lineB] = statusLines_.Build(t, in);
    if (m_wndStatusBar2)
        m_wndStatusBar2->SetPaneText(0, lineA);
    if (m_wndStatusBar)
        m_wndStatusBar->SetPaneText(0, lineB);

    // Spreads the slower work over twenty calls: one watch, two pane updates and one status
    // request. At count 21, for instance, 21 % 20 is 1 and the panes are updated. The request at
    // step 10 goes out one call before the panes are redrawn at step 11.
    ++m_statusCycle;
    switch (m_statusCycle % 20) {
    case 0:
        DiagnosticWatch();
        break;
    case 1:
    case 11:
        // Type 0 must be tested first and on its own, since the last branch accepts only positive
        // types.
        if (t == 0)
            UpdatePlaybackPanes();
        else if (t == 29)
            UpdateInterfacePanes();
        else if (!NoStatusType(t) && t > 0)
            UpdateStatusPanes();
        break;
    case 10:
        StatusRequest();
        break;
    default:
        break;
    }
}

// Raises StatusRequest in a copy of the subsystem's settings, writes the copy back and then calls
// Update. The order matters, because Update has nothing new to work on until SetSettings has
// stored the flag.
void CMainFrame::StatusRequest()
{
    const int t = Type();
    if (t < 1 || NoStatusType(t))
        return;
    SonarIF& sonar = SonarIF::Instance();
    const int index = SubBottomType(t) ? 0 : 1;
    SubsystemSettings copy = sonar.GetSettings(index);
    copy.StatusRequest = 1;
    sonar.SetSettings(copy, index);
    sonar.Update();
}

// Collects everything the pane functions need into one plain record, so they work on values and do
// not reach into the stores themselves.
PaneInputs CMainFrame::ReadPaneInputs() const
{
    PaneInputs in;
    SonarIF& sonar = SonarIF::Instance();
    for (int i = 0; i < 3; ++i) {
        const SubsystemSettings s = sonar.GetSettings(i);
        const std::size_t k = static_cast<std::size_t>(i);
        in.sonarOn[k] = s.SonarOn;
        // Only the first entry of PulsePower and of AGC is used for each subsystem.
        in.power[k] = s.PulsePower[0];
        in.agc[k] = s.AGC[0];
        in.pulseMode[k] = s.PulseMode;
    }
    const RecordingStatus files = StorageSettingsStore::Instance().GetFileStatus();
    in.playbackState = files.PlaybackStatus;
    in.recordState = files.RecordStatus;
    StatusSettingsStore& status = StatusSettingsStore::Instance();
    in.alertFlags = status.Processor().GetAlertFlags();
    const AlertSettings alerts = status.GetAlertSettings();
    in.altitudeWarningLevel = alerts.AltitudeWarningLevel;
    in.altitudeWarningEnable = alerts.AltitudeWarningEnable;
    in.altitudeWarningAudibleEnable = alerts.AltitudeWarningAudibleEnable;
    in.pitchWarningEnable = alerts.PitchWarningEnable;
    in.rollWarningEnable = alerts.RollWarningEnable;
    in.depthWarningEnable = alerts.DepthWarningEnable;
    const ChannelStatus channels = status.GetChannelStatus();
    // The loop is bounded by the size of in.signal, so ADCMax must hold at least that many
    // entries.
    for (std::size_t i = 0; i < in.signal.size(); ++i)
        in.signal[i] = channels.ADCMax[i];
    in.navigationStatus = host_.NavigationStatus();
    NetworkStatus link;
    NetworkLinks::Instance().GetLinkState(link);
    in.linkWord = link.command.connectionCounter;
    // Without a display document the altitude and the position flag keep the defaults of
    // PaneInputs.
    if (const CSubBottomData* data = m_pDisplayWindow ? m_pDisplayWindow->Document() : nullptr) {
        in.altitudeMm = data->altitude;
        in.positionValid = data->validityBit0;
    }
    return in;
}

void CMainFrame::ColourCheck()
{
    const auto face = platform::draw::GetSysColor(platform::draw::COLOR_BTNFACE);
    const auto text = platform::draw::GetSysColor(platform::draw::COLOR_BTNTEXT);
    // Nothing is done while the system colours are unchanged, so the remembered pane states
    // normally survive from one update to the next.
    if (face == m_faceColor && text == m_buttonTextColor)
        return;
    m_faceColor = face;
    m_buttonTextColor = text;
    if (auto* bar = dynamic_cast<CColorStatusBar*>(m_wndStatusBar))
        if (CStatusPaneInfo* info = bar->GetStatusPaneInfo(0))
            info->SetTextColor(text);
    // The panes still carry the old colours, so what is remembered about them no longer holds.
    // Callers run ColourCheck before the pane functions, which are then handed the unknown states.
    m_paneState.fill(kPaneStateUnknown);
}

void CMainFrame::ApplyPanes(const PaneUpdate& update)
{
    auto* bar = dynamic_cast<CColorStatusBar*>(m_wndStatusBar);
    // A missing bar, or one that is not a CColorStatusBar, ends the whole call, so the network
    // indicator at the end is not stored either.
    if (!bar)
        return;
    for (const PaneWrite& w : update.writes) {
        // A pane the bar does not have is left alone.
        if (w.pane >= bar->GetCount())
            continue;
        if (CStatusPaneInfo* info = bar->GetStatusPaneInfo(w.pane)) {
            switch (w.style) {
            // Only the background flag is cleared; the background colour set by an earlier style
            // stays in the pane but is not chosen anew.
            case PaneStyle::Normal:
                info->SetBackgroundFlag(0);
                info->SetTextColor(m_buttonTextColor);
                break;
            case PaneStyle::Alarm:
                info->SetBackgroundFlag(1);
                info->SetTextColor(RGB(255, 255, 255));
                info->SetBackgroundColor(RGB(204, 64, 64));
                break;
            case PaneStyle::Warning:
                info->SetBackgroundFlag(1);
                info->SetTextColor(RGB(0, 0, 0));
                info->SetBackgroundColor(RGB(240, 250, 64));
                break;
            // The text follows the system button colour here, unlike the alarm and warning styles,
            // which fix their own.
            case PaneStyle::Good:
                info->SetBackgroundFlag(1);
                info->SetTextColor(m_buttonTextColor);
                info->SetBackgroundColor(RGB(29, 217, 38));
                break;
            }
        }
        // A write may change only the colours; the pane then keeps its text.
        if (w.hasText)
            bar->SetPaneText(w.pane, w.text);
        bar->Invalidate();
    }
    // A negative indicator means no news, and the stored connection state is left alone.
    if (update.netIndicator >= 0)
        if (GeneralSettings* general = General())
            general->SonarNetworkConnected = static_cast<std::uint8_t>(update.netIndicator);
}

void CMainFrame::UpdateStatusPanes()
{
    const PaneInputs in = ReadPaneInputs();
    const int t = Type();
    ColourCheck();
    // The qualifier is required: inside the class the plain name would find this member function
    // and not the free one. The call also receives m_paneState, the memory kept between updates.
    const PaneUpdate update = nerivade::UpdateStatusPanes(t, in, m_paneState);
    // Written at each update, so the alarm is also cleared once the update no longer reports it.
    StatusSettingsStore::Instance().SetExternalAlarm(update.externalAlarm ? 1 : 0);
    // The alert readouts open once; their user closes them.
    if (update.openAltitude && !dialogs_->Get("FloatingAltitudeDisplay"))
        dialogs_->Open("FloatingAltitudeDisplay");
    if (update.openPitchRoll && !dialogs_->Get("FloatingPitchRollDisplay"))
        dialogs_->Open("FloatingPitchRollDisplay");
    if (update.openDepth && !dialogs_->Get("FloatingDepthDisplay"))
        dialogs_->Open("FloatingDepthDisplay");
    ApplyPanes(update);
}

void CMainFrame::UpdateInterfacePanes()
{
    const PaneInputs in = ReadPaneInputs();
    ColourCheck();
    ApplyPanes(nerivade::UpdateInterfacePanes(in, m_paneState));
}

void CMainFrame::UpdatePlaybackPanes()
{
    const PaneInputs in = ReadPaneInputs();
    ColourCheck();
    ApplyPanes(nerivade::UpdatePlaybackPanes(in, m_paneState));
}

// The watch judges the last 2042 reply together with the analog block from the host, and signals
// through the shutdown argument. That starts as false, so the request goes out only if the watch
// sets it.
std::uint8_t CMainFrame::CheckAnalogAlarms()
{
    std::array<std::uint8_t, 24> block{};
    host_.AnalogInputs(block);
    bool shutdown = false;
    const std::uint8_t result = watch_.CheckAnalogAlarms(SonarIF::Instance().GetLastType2042Reply(), AnalogRawOf(block),
                                                         platform::clock::TickCount(), shutdown);
    if (shutdown)
        RequestShutdown();
    return result;
}

void CMainFrame::RequestShutdown()
{
    // A changed, positive count makes the controller send the shutdown (1005).
    SonarIF& sonar = SonarIF::Instance();
    SubsystemSettings copy = sonar.GetSettings(0);
    // Counting up makes each call a new value, for example 0 to 1 and then 1 to 2, where setting a
    // fixed number would go unnoticed the second time.
    ++copy.Request1005Count;
    sonar.SetSettings(copy, 0);
    sonar.Update();
}

// Hiding only makes the window invisible and keeps the dialog, so a later show finds it through
// Get and does not open it again.
void CMainFrame::ShowDiagnosticPage(const char* className, bool show, bool highlight)
{
    FrameDialog* page = dialogs_->Get(className);
    if (show) {
        if (!page) {
            page = dialogs_->Open(className);
            // The owner is set only when the page is opened here. The cast yields null for a
            // failed opening, so it may stand before the null test below.
            if (auto* p = dynamic_cast<DiagnosticPage*>(page))
                p->SetOwner(this);
        }
        if (!page)
            return;
        // With highlight false the page is left as it is; this call does not take a highlight
        // away.
        if (auto* p = dynamic_cast<DiagnosticPage*>(page); p && highlight)
            p->SetOverflowHighlight(1);
        platform::ui::Dialog& window = page->Window();
        if (window.HasWindow() && !window.IsWindowVisible())
            window.ShowWindow(platform::ui::SW_SHOW);
        return;
    }
    if (page && page->Window().HasWindow() && page->Window().IsWindowVisible())
        page->Window().ShowWindow(platform::ui::SW_HIDE);
}

// Works in three steps: gather the inputs, let watch_.Run decide, then carry out its actions. The
// decision itself touches no dialog; windows, ping and shutdown are handled here.
void CMainFrame::DiagnosticWatch()
{
    const int t = Type();
    GeneralSettings* general = General();
    WatchInputs in;
    in.linkUp = LinkUp();
    SonarIF& sonar = SonarIF::Instance();
    for (int i = 0; i < 3; ++i)
        in.sonarOn[static_cast<std::size_t>(i)] = sonar.GetSettings(i).SonarOn;
    in.reply = sonar.GetLastType40Reply();
    // A missing record counts as port 0, the same rule the menu command applies when it picks a
    // page.
    in.pallantPort = general ? general->PallantPort : 0;
    in.generalLoaded = general && general->Flags != 0;
    in.hold = general && general->diagnosticsHold.load() != 0;
    in.depthWarningOpen = dialogs_->Get("fishOutOfWater") != nullptr;
    in.depthWarningAcknowledged = host_.State().fishOutOfWaterAcknowledged.load() != 0;
    SerialMuxMonitor* mux = host_.MuxMonitor();
    in.muxAvailable = mux != nullptr;
    // The multiplexer is asked for its status only while the watch is attached to it; otherwise
    // the status fields keep their defaults.
    if (mux && watch_.muxAttached)
        in.muxStatus = mux->GetStatus(&in.mux);
    in.now = platform::clock::TickCount();

    // Only these two types fill the analog inputs; for the others they stay at their defaults.
    if (t == 17 || t == 19) {
        in.analog = sonar.GetLastType2042Reply();
        std::array<std::uint8_t, 24> block{};
        host_.AnalogInputs(block);
        in.raw = AnalogRawOf(block);
    }
    const WatchActions act = watch_.Run(t, in);
    if (act.ping) {
        const std::string hostName = NetworkLinks::Instance().GetSettings()[NetworkSettings::SonarCommand].hostName;
        // A pinger that has been set takes the place of PingHost. The call is made inline, and its
        // result is stored at once as the towfish's reachability.
        const int result = pinger_ ? pinger_(hostName) : PingHost(hostName);
        NetworkLinks::Instance().SetTowfishReachable(result);
    }
    if (act.openDepthWarning) {
        if (FrameDialog* warning = dialogs_->Open("fishOutOfWater"))
            if (auto* p = dynamic_cast<DiagnosticPage*>(warning))
                p->SetOwner(this);
    }
    // The towfish went back below its minimum depth: the warning goes, but
    // unanswered, so that it comes again the next time.
    if (act.closeDepthWarning)
        dialogs_->Close("fishOutOfWater", 0, false);
    if (act.setHold && general)
        general->diagnosticsHold = 1;
    // Show takes precedence if both are requested, because only act.show is passed on; a hide
    // arrives as show being false.
    if (act.page != DiagnosticPageKind::None && (act.show || act.hide))
        ShowDiagnosticPage(PageClass(act.page), act.show, act.overflowHighlight);
    if (act.shutdownRequest)
        RequestShutdown();
}

}  // namespace nerivade
