/*
 * Runs the main window of the program: it builds the tool bar and status bars, routes menu and
 * button commands to the shared stores, and shows those stores' state on a periodic update.
 * Commands read a settings record, change it and write it back, so the stores hold the truth and
 * the frame keeps copies only to notice changes. The constructor fills in the services and binds
 * the commands, OnCreate then makes the controls, and PeriodicUpdate refreshes text, panes and
 * gain boxes after that. Gain changes pass through SetDisplayGain, which announces them once the
 * record is unlocked.
 */
#include "vantu/windows/CMainFrame.h"

#include "platform/clock/Clock.h"
#include "platform/draw/DrawingContext.h"
#include "platform/draw/SystemColours.h"
#include "platform/process/MessageBox.h"
#include "platform/profile/CScan.h"
#include "platform/profile/Profile.h"
#include "platform/profile/WindowsPath.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Resources.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"
#include "vantu/ApplicationModules.h"
#include "vantu/DisplayParameterStore.h"
#include "vantu/GeneralSettings.h"
#include "core/acquisition/MessageLog.h"
#include "vantu/NavigationInput.h"
#include "vantu/RecentFileList.h"
#include "core/acquisition/NetworkLinks.h"
#include "vantu/SonarIF.h"
#include "vantu/StatusSettingsStore.h"
#include "vantu/StatusTexts.h"
#include "vantu/StorageSettings.h"
#include "vantu/windows/CAboutDlg.h"
#include "vantu/windows/DlgMainOptions.h"
#include "vantu/windows/VantuFrameResources.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

namespace vantu {

namespace ui = platform::ui;
using namespace frame_ids;
using nerivade::CColorStatusBar;
using nerivade::CStatusPaneInfo;

namespace {

// The status line of the program: the status store's snapshot and settings
// with the channels of sonar subsystem entries 0..2.
std::string ProgramStatusText(SonarIF& sonar, StatusSettingsStore& status)
{
    StatusLineContext context;
    for (int e = 0; e < 3; ++e) {
        const SubsystemSettings s = sonar.GetSettings(e);
        // The channel count is bounded before it drives the loop. With 2 channels and an offset of
        // 4, entry e lists channels 4 and 5; a negative count lists none.
        const int count = std::clamp(s.InputChannels, 0, SonarStatusSnapshot::Channels);
        for (int c = 0; c < count; ++c)
            context.SubsystemChannels[static_cast<std::size_t>(e)].push_back(s.SubsystemChannelOffset + c);
    }
    context.Display0RangeM = DisplayStartRangeM(0);
    context.ReflectionCoefficient = status.GetReflectionCoefficient();
    context.Sonar = ReadSonarStatusRecord(sonar.GetSonarStatus());
    std::string text = FormatStatusLine(status.GetStatusSnapshot(), status.GetCustomFields(), context);
    // Longer text is cut at 800 bytes, which bounds what has to be measured and fitted to the
    // status lines.
    if (text.size() > CMainFrame::StatusTextMax)
        text.resize(CMainFrame::StatusTextMax);
    return text;
}

// Fills each null pointer and empty function with the program's own, leaving what the caller
// supplied. The configuration callbacks and the recent-file list get no default, so the places
// that use them test them first.
CMainFrame::Services WithDefaults(CMainFrame::Services s)
{
    if (!s.sonar)
        s.sonar = &SonarIF::Instance();
    if (!s.config)
        s.config = &OverallConfig::Instance();
    if (!s.links)
        s.links = &NetworkLinks::Instance();
    if (!s.modules)
        s.modules = &ApplicationModules::Instance();
    if (!s.displays)
        s.displays = &DisplayParameterStore::Instance();
    if (!s.general)
        s.general = &GeneralSettings::Instance();
    if (!s.storage)
        s.storage = &StorageSettingsStore::Instance();
    if (!s.print)
        s.print = &PrintManager::Instance();
    if (!s.log)
        s.log = &MessageLog::Instance();
    if (!s.status)
        s.status = &StatusSettingsStore::Instance();
    if (!s.navigationStatus)
        s.navigationStatus = [] { return NavigationInput::Instance().GetStatus(); };
    // Captures the pointers by value, so sonar and status must have been filled in above. A caller
    // that replaces either store therefore gets a status text made from its own store.
    if (!s.statusText)
        s.statusText = [sonar = s.sonar, status = s.status] { return ProgramStatusText(*sonar, *status); };
    if (!s.altitude)
        s.altitude = [status = s.status](int source) -> std::optional<double> {
            // Source -1 takes the altitude from the status record and divides it by 1000, so a
            // stored 12500 becomes 12.5 m. Other sources are display numbers and give that
            // display's start range.
            if (source == -1)
                return status->GetStatusSnapshot().AltitudemM / 1000.0;
            return DisplayStartRangeM(source);
        };
    return s;
}

// The caller owns the returned pane. ApplyStatusSettings passes it on as a bare pointer, and the
// object lives only to the end of that statement.
std::unique_ptr<CStatusPaneInfo> MenuColourPane(const std::optional<platform::draw::Font>& font)
{
    return std::make_unique<CStatusPaneInfo>(platform::draw::GetSysColor(platform::draw::COLOR_MENU),
                                             platform::draw::GetSysColor(platform::draw::COLOR_MENUTEXT), font, 0, 1);
}

} // namespace

// The services are completed before the body runs, because the commands bound there work through
// services_ when they are carried out. No control exists yet at this point; OnCreate makes them.
CMainFrame::CMainFrame(Handlers handlers, Services services)
    : VantuFrame(std::move(handlers)), services_(WithDefaults(std::move(services)))
{
    RegisterVantuFrameResources();
    // Starts the count at the lowest value, so that the first CopySettingsIfChanged does not take
    // the empty copy in printer0_ for a current one.
    printer0_.ChangeCount = std::numeric_limits<std::int32_t>::min();
    BindCommands();
}

CMainFrame::~CMainFrame()
{
    // Unregisters only itself: if another frame has become the main window in the meantime, that
    // registration stays.
    if (services_.config->GetMainWindow() == this)
        services_.config->SetMainWindow(nullptr);
}

// Builds the window from the top down and returns -1 as soon as a needed control cannot be made.
// The settings and gain values are applied last, since they write to the bars, boxes and list
// created before them.
int CMainFrame::OnCreate()
{
    if (MdiFrameWindow::OnCreate() != 0)
        return -1;
    SetMenu(Menu);
    toolBar_ = CreateToolBar(ToolBar, ui::TBSTYLE_FLAT | ui::CBRS_TOP | ui::CBRS_GRIPPER | ui::CBRS_TOOLTIPS |
                                          ui::CBRS_FLYBY | ui::CBRS_SIZE_DYNAMIC);
    if (!toolBar_)
        return -1;
    // A gain box for each gain-controlled display and one more.
    const int count = GetGainDisplayCount();
    // The test is "at most count", which gives the extra box: with 2 gain-controlled displays,
    // boxes 0, 1 and 2 are made. The number of gain groups is the upper limit.
    for (int i = 0; i < static_cast<int>(GainGroups.size()) && i <= count; ++i) {
        const int id = GainGroups[static_cast<std::size_t>(i)].box;
        // The tool bar item is first widened as a separator, and only then is its rectangle read,
        // so that the box is laid into the space just reserved.
        toolBar_->SetButtonInfo(GainBoxItem(i), id, ui::TBBS_SEPARATOR, GainBoxWidth);
        const platform::draw::Rect r = toolBar_->GetItemRect(GainBoxItem(i));
        if (!toolBar_->CreateControl(ui::ControlKind::Edit, id, {r.left + 5, r.top + 2, r.right - 5, r.bottom - 2},
                                     ui::Style::ReadOnly | ui::Style::Centre))
            return -1;
        ui::EditCtrl(this, id).SetWindowText("--");
        // Marks the box as present. UpdateGainBoxes and OnGainBoxChanged skip groups without this
        // mark, so they do not touch a control that was never made.
        gainBoxes_[static_cast<std::size_t>(i)] = true;
    }
    services_.config->SetMainWindow(this);

    // Bar pane 0 is the message pane. The four status panes follow it, which is why pane numbers
    // in paneKind_ and SetPane are one less than the bar's own index.
    const int panes[] = {ui::ID_SEPARATOR, StatusPanes[0], StatusPanes[1], StatusPanes[2], StatusPanes[3]};
    statusBar_ = static_cast<CColorStatusBar*>(AddStatusBar(std::make_unique<CColorStatusBar>(), panes, frame_ids::MainStatusBar));
    if (!statusBar_)
        return -1;
    statusBar_->AddDefaultPaneInfos();
    const int linePanes[] = {ui::ID_SEPARATOR};
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        lines_[i] = static_cast<CColorStatusBar*>(
            AddStatusBar(std::make_unique<CColorStatusBar>(), linePanes, StatusLines[i]));
        if (!lines_[i])
            return -1;
        lines_[i]->AddDefaultPaneInfos();
    }
    // Display 0's gain list at the end of the bar.
    {
        const int item = toolBar_->CommandToIndex(GainCombo);
        toolBar_->SetButtonInfo(item, GainCombo, ui::TBBS_SEPARATOR, GainComboWidth);
        const platform::draw::Rect r = toolBar_->GetItemRect(item);
        if (!toolBar_->CreateControl(ui::ControlKind::DropList, GainCombo,
                                     {r.left + 2, r.top + 1, r.right - 2, r.bottom - 1}))
            return -1;
        ui::ComboBoxCtrl combo(this, GainCombo);
        // Item n stands for gain 3n + 1, giving 1, 4, 7 and so on. UpdateGainBoxes and
        // OnGainComboSelection rely on the same formula, so the three must change together.
        for (int n = 0; n < GainComboItems; ++n)
            combo.AddString(std::to_string(GainStep * n + 1));
    }
    LoadAccelTable(Accelerators);
    // Needs the main status bar and the three line bars, because it sets the font on each of the
    // four without testing the line bars.
    ApplyStatusSettings();
    DockControlBar(toolBar_, ui::CBRS_TOP);
    EnableToolTips();
    UpdateGainBoxes();
    return 0;
}

// The resource string holds two texts parted by a line break, and the tip is the part after it. A
// string without a break gives no tip.
std::string CMainFrame::OnToolTipText(int controlId)
{
    const std::string text = ui::LoadString(controlId);
    const auto nl = text.find('\n');
    return nl == std::string::npos ? std::string() : text.substr(nl + 1);
}

void CMainFrame::OnStartupPhase(int phase)
{
    // The application makes the "Status And Control" sheet after phase 0,
    // opens it after phase 2 and hands it over with SetControlSheet.
    VantuFrame::OnStartupPhase(phase);
}

// ---------------------------------------------------------------- commands

void CMainFrame::BindCommands()
{
    for (int display = 0; display < static_cast<int>(GainGroups.size()); ++display)
        BindGainGroup(display);
    OnCommand(SetAllGains, [this] { OnSetAllGains(); });
    for (int id : HelpCommands)
        OnCommand(id, [this] { OnHelp(); });
    OnCommand(AppAbout, [this] {
        CAboutDlg about(this);
        about.DoModal();
    });
    // The gain boxes are read-only; whatever text they end with is taken.
    OnRange(ui::EN_KILLFOCUS, GainGroups[0].box, GainGroups[3].box, [this](ui::Notification&) { OnGainBoxChanged(); });
    OnRange(ui::EN_MAXTEXT, GainGroups[0].box, GainGroups[3].box, [this](ui::Notification&) { OnGainBoxChanged(); });
    // Controls 134 and 135 share the handler and change nothing.
    OnRange(ui::CBN_SELCHANGE, GainCombo, GainCombo + 2, [this](ui::Notification& n) {
        if (n.id == GainCombo)
            OnGainComboSelection(ui::ComboBoxCtrl(this, GainCombo).GetCurSel());
    });

    for (int n = 0; n < 4; ++n) {
        const int id = PingSub[static_cast<std::size_t>(n)];
        OnCommand(id, [this, n] { OnPing(n); });
        OnUpdateCommand(id, [this, n](ui::CmdUI& cmd) {
            RefreshSonarCache();
            // A button other than the first needs its subsystem to exist: n = 2 asks for at least
            // 3 sonars. Button 0 is not disabled here, whatever the count.
            if (n > 0 && services_.sonar->GetNumSonars() < n + 1) {
                cmd.Enable(false);
                return;
            }
            // Only state 1 shows as pressed; state 2, which OnSinglePing sets, leaves the button
            // up.
            cmd.SetCheck(sonarOn_[static_cast<std::size_t>(n)] == 1);
        });
    }
    OnCommand(SinglePing, [this] { OnSinglePing(); });
    OnUpdateCommand(SinglePing, [this](ui::CmdUI& cmd) {
        RefreshSonarCache();
        cmd.Enable(sonarOn_[0] != 1);
    });
    OnCommand(Units, [this] { OnUnits(); });
    OnUpdateCommand(Units, [this](ui::CmdUI& cmd) { cmd.SetCheck(services_.general->GetUserUnits() != 0); });
    OnCommand(ControlPanel, [this] { OnControlPanel(); });
    OnUpdateCommand(ControlPanel, [this](ui::CmdUI& cmd) {
        cmd.Enable(controlSheet_ != nullptr);
        cmd.SetCheck(controlSheet_ && controlSheet_->HasWindow() && controlSheet_->IsWindowVisible());
    });
    OnCommand(SetupOptions, [this] { OnSetupOptions(); });
    OnCommand(RecordToFile, [this] { OnRecordToFile(); });
    OnUpdateCommand(RecordToFile, [this](ui::CmdUI& cmd) {
        cmd.SetCheck(services_.storage->GetSettings().Mode == StorageSettings::Record);
    });
    OnCommand(NewMark, [this] { OnNewMark(); });
    OnCommand(PlaybackSlower, [this] { OnPlaybackSlower(); });
    OnCommand(PlaybackFaster, [this] { OnPlaybackFaster(); });
    OnCommand(PrinterOn, [this] { OnPrinterOn(); });
    OnUpdateCommand(PrinterOn, [this](ui::CmdUI& cmd) { cmd.SetCheck(PrinterEnabled()); });
    OnCommand(SaveConfiguration, [this] {
        if (services_.saveConfigurationAs)
            services_.saveConfigurationAs();
    });
    OnCommand(LoadConfiguration, [this] { OnLoadConfiguration(); });
    for (int i = 0; i < RecentFileList::Entries; ++i) {
        OnCommand(RecentFileFirst + i, [this, i] {
            // The command identifiers are bound for the greatest list length, so the index is
            // checked against the present list when the command runs.
            if (!services_.recent || i >= static_cast<int>(services_.recent->Files().size()))
                return;
            // A copy, not a reference: OpenSettingsFile adds to the list and Remove takes from it,
            // and either could move the string while it is still needed.
            const std::string file = services_.recent->Files()[static_cast<std::size_t>(i)];
            // A file gone since is taken off the list.
            if (!OpenSettingsFile(file)) {
                services_.recent->Remove(file);
                ShowRecentFiles();
            }
        });
        OnUpdateCommand(RecentFileFirst + i, [](ui::CmdUI& cmd) { cmd.Enable(true); });
    }
    OnCommand(AppExit, [this] { OnClose(); });
    OnCommand(Customize, [] {});
}

void CMainFrame::BindGainGroup(int display)
{
    const GainGroup& g = GainGroups[static_cast<std::size_t>(display)];
    // Shared by Increase and Decrease. Display 1 is enabled once at least 2 displays are
    // gain-controlled.
    const auto controlled = [this, display](ui::CmdUI& cmd) { cmd.Enable(GetGainDisplayCount() > display); };
    OnCommand(g.increase, [this, display] { SetDisplayGain(DisplayGain(display) + GainStep, display); });
    OnUpdateCommand(g.increase, controlled);
    OnCommand(g.decrease, [this, display] { SetDisplayGain(DisplayGain(display) - GainStep, display); });
    OnUpdateCommand(g.decrease, controlled);
    OnCommand(g.reset, [this, display] { SetDisplayGain(0, display); });
    OnUpdateCommand(g.reset, [this, display](ui::CmdUI& cmd) { cmd.Enable(DisplayGain(display) != 0); });
    OnCommand(g.normalize, [this, display] { OnNormalize(display); });
    OnUpdateCommand(g.normalize, [this, display](ui::CmdUI& cmd) {
        if (GetGainDisplayCount() <= display) {
            cmd.Enable(false);
            return;
        }
        const DisplayProcessingParameters p = services_.displays->GetChannelParameters(display);
        // Normalize is enabled only while the two counts agree. After a request they might read 3
        // and 2, and the button stays disabled until the done count catches up.
        cmd.Enable(p.NormaliseRequests == p.NormaliseDone);
    });
}

// The plot row takes one of the splits but has no gain, so 3 splits with a plot give 2 displays.
int CMainFrame::GetGainDisplayCount() const
{
    const OverallConfig& c = *services_.config;
    return c.NumSplits[0] - (c.HasPlot[0] ? 1 : 0);
}

int CMainFrame::DisplayGain(int display) const { return services_.displays->GetChannelParameters(display).Gain; }

// Common path for the buttons, the boxes and the list. The gain is limited first, so Increase at
// 399 asks for 402 and stores 400; a further Increase finds no difference and announces nothing.
void CMainFrame::SetDisplayGain(int gain, int display)
{
    gain = std::clamp(gain, MinGain, MaxGain);
    DisplayParameterStore& store = *services_.displays;
    bool changed = false;
    {
        // The reference points into the store, so it is used only between the lock and the unlock.
        DisplayProcessingParameters& p = store.LockChannelParameters(display);
        if (p.Gain != gain) {
            p.Gain = gain;
            p.MarkChanged();
            changed = true;
        }
        store.UnlockChannelParameters(display);
    }
    // Announced after the unlock, because AnnounceChange leads to UpdateGainBoxes, which reads the
    // channel records again.
    if (changed)
        AnnounceChange();
}

void CMainFrame::AnnounceChange()
{
    SendCommand(MiscChangeMade);
    UpdateGainBoxes();
}

void CMainFrame::UpdateGainBoxes()
{
    for (int i = 0; i < static_cast<int>(GainGroups.size()); ++i) {
        if (!gainBoxes_[static_cast<std::size_t>(i)])
            continue;
        char text[16];
        // At least two characters are written: 7 shows as 07, while -5 and 120 stay as they are.
        std::snprintf(text, sizeof text, "%02d", DisplayGain(i));
        ui::EditCtrl(this, GainGroups[static_cast<std::size_t>(i)].box).SetWindowText(text);
    }
    // The list shows display 0's gain when it is one of its items.
    const int gain = DisplayGain(0);
    // Reverses the list formula: gain 7 gives item 2. Gain 8 falls between items and gain 0 lies
    // below the first, so both give -1 and no item is selected.
    const int item = gain >= 1 && (gain - 1) % GainStep == 0 ? (gain - 1) / GainStep : -1;
    ui::ComboBoxCtrl(this, GainCombo).SetCurSel(item);
}

void CMainFrame::OnNormalize(int display)
{
    DisplayParameterStore& store = *services_.displays;
    DisplayProcessingParameters& p = store.LockChannelParameters(display);
    // A request is counted rather than flagged. The Normalize button compares this count with the
    // done count to see whether a request is still open.
    ++p.NormaliseRequests;
    p.MarkChanged();
    store.UnlockChannelParameters(display);
    AnnounceChange();
}

void CMainFrame::OnSetAllGains()
{
    DisplayParameterStore& store = *services_.displays;
    // A copy of display 0's record, taken before the other records are locked one at a time, so
    // that they all receive the same values.
    const DisplayProcessingParameters first = store.GetChannelParameters(0);
    // Starts at 1 because record 0 is the source. Only the gain, TVG and tracking fields below are
    // copied; the rest of each record, such as its normalize counts, is kept. The gain boxes
    // follow at the next PeriodicUpdate, which notices the new gains.
    for (int d = 1; d < DisplayParameterStore::RecordCount; ++d) {
        DisplayProcessingParameters& p = store.LockChannelParameters(d);
        p.TVG = first.TVG;
        p.TVGLimit = first.TVGLimit;
        p.Gain = first.Gain;
        p.RefGain0 = first.RefGain0;
        p.TVGStart = first.TVGStart;
        p.TrackRange = first.TrackRange;
        p.TrackThreshold = first.TrackThreshold;
        p.MarkChanged();
        store.UnlockChannelParameters(d);
    }
}

void CMainFrame::OnGainBoxChanged()
{
    bool changed = false;
    for (int i = 0; i < static_cast<int>(GainGroups.size()); ++i) {
        if (!gainBoxes_[static_cast<std::size_t>(i)])
            continue;
        const std::string text = ui::EditCtrl(this, GainGroups[static_cast<std::size_t>(i)].box).GetWindowText();
        // Text that yields no number counts as 0. The limit is applied to the wide value before
        // the cast, so a very long number becomes 400 or -400 instead of overflowing the int.
        const long long read = platform::profile::ScanDecimal(text).value_or(0);
        const int value = static_cast<int>(std::clamp<long long>(read, MinGain, MaxGain));
        if (value != DisplayGain(i)) {
            SetDisplayGain(value, i);
            changed = true;
        }
    }
    if (changed)
        UpdateGainBoxes();
}

void CMainFrame::OnHelp()
{
    platform::process::MessageBox(HelpUnavailable, "Vantu",
                                  platform::process::MB_OK | platform::process::MB_ICONINFORMATION);
}

void CMainFrame::OnGainComboSelection(int index)
{
    if (index < 0)
        return;
    // Index 2 gives gain 7. The index is limited before the multiplication to keep the product
    // small, and SetDisplayGain then limits the result to 400.
    SetDisplayGain(GainStep * std::min(index, MaxGain) + 1, 0);
}

void CMainFrame::OnPing(int n)
{
    SubsystemSettings s = services_.sonar->GetSettings(n);
    // Any state other than 1 becomes 1, so pressing the button after a single ping (state 2) turns
    // the subsystem on rather than off.
    s.SonarOn = s.SonarOn == 1 ? 0 : 1;
    services_.sonar->SetSettings(s, n);
    RefreshSonarCache();
}

void CMainFrame::OnSinglePing()
{
    SubsystemSettings s = services_.sonar->GetSettings(0);
    s.SonarOn = 2;
    services_.sonar->SetSettings(s, 0);
    RefreshSonarCache();
}

// Keeps the four SonarOn states for the button updates and rereads them only when the store's
// change count has moved.
void CMainFrame::RefreshSonarCache()
{
    const int count = services_.sonar->GetSettingsChangeCount();
    if (count == sonarChangeSeen_)
        return;
    // The count was read before the settings. A change that arrives during the loop leaves a newer
    // count in the store, so the next call reads again.
    sonarChangeSeen_ = count;
    for (int n = 0; n < 4; ++n)
        sonarOn_[static_cast<std::size_t>(n)] = services_.sonar->GetSettings(n).SonarOn;
}

void CMainFrame::OnUnits()
{
    GeneralSettings& general = *services_.general;
    general.SetUserUnits(general.GetUserUnits() + 1);
    unitLabel_ = general.GetUnitLabel(false).substr(0, UnitLabelMax);
    UpdateGainBoxes();
    AnnounceChange();
}

void CMainFrame::OnControlPanel()
{
    // Tested here as well as in the command's update, since the sheet is handed over later and may
    // have no window.
    if (!controlSheet_ || !controlSheet_->HasWindow())
        return;
    controlSheet_->ShowWindow(controlSheet_->IsWindowVisible() ? ui::SW_HIDE : ui::SW_SHOW);
}

void CMainFrame::OnSetupOptions()
{
    DlgMainOptions::Sources sources;
    sources.sonar = services_.sonar;
    sources.config = services_.config;
    sources.general = services_.general;
    DlgMainOptions dialog(sources, this);
    dialog.DoModal();
}

// Switches between paired modes: playback and paused playback, or record and stopped. From
// stopped, AcquireMode decides: nonzero starts playback, zero starts recording. An unknown mode is
// left alone and nothing is written.
void CMainFrame::OnRecordToFile()
{
    StorageSettings s = services_.storage->GetSettings();
    switch (s.Mode) {
    case StorageSettings::Playback:
        s.Mode = StorageSettings::PlaybackPaused;
        break;
    case StorageSettings::PlaybackPaused:
        s.Mode = StorageSettings::Playback;
        break;
    case StorageSettings::Record:
        s.Mode = StorageSettings::Stopped;
        break;
    case StorageSettings::Stopped:
        s.Mode = s.AcquireMode != 0 ? StorageSettings::Playback : StorageSettings::Record;
        break;
    default:
        return;
    }
    services_.storage->SetSettings(s);
}

void CMainFrame::OnNewMark()
{
    // Set ends with MarkChanged, which logs the new mark.
    GeneralSettingsFields g = services_.general->Get();
    ++g.MarkNumber;
    services_.general->Set(g);
}

void CMainFrame::OnPlaybackSlower()
{
    StorageSettings s = services_.storage->GetSettings();
    if (s.PlaybackRate <= 0)
        return;
    // Whole-number halving takes 5 to 2, 1 and then 0, where the test above stops it.
    s.PlaybackRate /= 2;
    services_.storage->SetSettings(s);
}

void CMainFrame::OnPlaybackFaster()
{
    StorageSettings s = services_.storage->GetSettings();
    if (s.PlaybackRate >= MaxPlaybackRate)
        return;
    // Doubling alone would never leave 0, so a rate of 0 or below becomes 1. A rate of 6000 goes
    // to the limit of 10000 instead of 12000.
    s.PlaybackRate = s.PlaybackRate <= 0 ? 1 : std::min(s.PlaybackRate * 2, MaxPlaybackRate);
    services_.storage->SetSettings(s);
}

bool CMainFrame::PrinterEnabled()
{
    services_.print->CopySettingsIfChanged(0, printer0_);
    return printer0_.Enabled != 0;
}

void CMainFrame::OnPrinterOn()
{
    // Refreshed first, because the whole record is written back below and an old copy would undo
    // changes made elsewhere.
    services_.print->CopySettingsIfChanged(0, printer0_);
    PrintSettings s = printer0_;
    s.Enabled = s.Enabled ? 0 : 1;
    services_.print->SetSettings(0, s);
}

// ChooseSettingsFile leaves the chosen path in the modules. The path is taken from there and the
// previous one put back, so that a file OpenSettingsFile refuses does not stay as the
// configuration file.
void CMainFrame::OnLoadConfiguration()
{
    ApplicationModules& modules = *services_.modules;
    const std::string previous = modules.GetConfigurationFile();
    if (!modules.ChooseSettingsFile(false))
        return;
    const std::string chosen = modules.GetConfigurationFile();
    modules.SetConfigurationFile(previous);
    OpenSettingsFile(chosen);
}

bool CMainFrame::OpenSettingsFile(const std::string& file)
{
    // Only a settings file is loaded: a missing file, a folder or a file
    // without a single section (a recording dropped by mistake) would load
    // every default instead.
    std::error_code error;
    // With the error code given, a path that cannot be examined counts as no file instead of
    // throwing. The sections are read only once the path is known to be a regular file.
    if (!std::filesystem::is_regular_file(platform::profile::NativePath(file), error)
        || platform::profile::GetPrivateProfileSectionNames(file).empty())
        return false;
    services_.modules->SetConfigurationFile(file);
    if (services_.loadConfiguration)
        services_.loadConfiguration(file);
    if (services_.recent) {
        services_.recent->Add(file);
        ShowRecentFiles();
    }
    return true;
}

void CMainFrame::OnDropFiles(const std::vector<std::string>& files)
{
    // Each in turn, as if opened one after the other: the last one dropped
    // is the settings in force and the newest recent file.
    for (const std::string& file : files)
        OpenSettingsFile(file);
}

void CMainFrame::ShowRecentFiles()
{
    ui::Menu file = GetMenu().GetSubMenu(0);
    if (!services_.recent || file.IsNull())
        return;
    // The recent files follow "Printer On" and its separator, before the
    // exits: that tail is laid out again, the exits as they were.
    int at = -1;
    // The tail begins two places after "Printer On", past its separator: found at position 8, it
    // starts at 10. If the item is missing, at stays -1 and the menu is left untouched.
    for (int i = 0; i < file.GetMenuItemCount(); ++i)
        if (file.GetMenuItemID(i) == PrinterOn)
            at = i + 2;
    if (at < 0 || at > file.GetMenuItemCount())
        return;
    std::vector<std::pair<int, std::string>> exits;
    // Items are removed at the same position until the menu ends there, as each removal moves the
    // next one up. Old recent files and separators are dropped; other commands are kept with their
    // texts.
    while (file.GetMenuItemCount() > at) {
        const int id = file.GetMenuItemID(at);
        if (id > 0 && (id < RecentFileFirst || id >= RecentFileFirst + RecentFileList::Entries))
            exits.emplace_back(id, file.GetMenuString(at, ui::MF_BYPOSITION));
        file.RemoveMenu(at, ui::MF_BYPOSITION);
    }
    const std::vector<std::string>& files = services_.recent->Files();
    // Entry i gets the identifier RecentFileFirst + i, the one whose handler opens list entry i.
    // The number shown starts at 1 and the ampersand makes it the access key.
    for (std::size_t i = 0; i < files.size(); ++i)
        file.AppendMenu(ui::MF_STRING, RecentFileFirst + static_cast<int>(i), "&" + std::to_string(i + 1) + " " + files[i]);
    if (!files.empty())
        file.AppendMenu(ui::MF_SEPARATOR);
    for (const auto& [id, text] : exits)
        file.AppendMenu(ui::MF_STRING, id, text);
}

// ------------------------------------------------------------------ status

void CMainFrame::PeriodicUpdate()
{
    // Comes before the text, so that the line count and font are current when the text is measured
    // and fitted.
    ApplyStatusSettings();
    RefreshStatusText();
    services_.sonar->Update();
    ++tick_;
    // The slower panes are refreshed on ticks 7, 15, 23 and so on, which at four ticks a second is
    // every two seconds.
    if (tick_ % 8 == 7)
        UpdateStatusPanes();
    RepaintBlinkingPanes();
    RefreshSonarCache();
    bool gainsChanged = false;
    for (int d = 0; d < 4; ++d) {
        // Catches gains changed in the store by other means than SetDisplayGain. The remembered
        // values start at -1, so gains of 0 also count as changed at first.
        const int gain = DisplayGain(d);
        if (gain != gains_[static_cast<std::size_t>(d)]) {
            gains_[static_cast<std::size_t>(d)] = gain;
            gainsChanged = true;
        }
    }
    if (gainsChanged)
        UpdateGainBoxes();
}

void CMainFrame::RepaintBlinkingPanes()
{
    if (!statusBar_)
        return;
    bool any = false;
    for (int pane = 0; pane < static_cast<int>(paneKind_.size()); ++pane) {
        const int kind = paneKind_[static_cast<std::size_t>(pane)];
        CStatusPaneInfo* info = statusBar_->GetStatusPaneInfo(pane + 1);
        // There are eight kinds but fewer panes on the bar, so a pane without an info is skipped,
        // as is a kind that needs no repainting on each tick.
        if (!info || !PaneRepaintedEveryTick(kind))
            continue;
        // The bar repaints when a pane's colours change (a blinking text
        // every other tick), not on the ticks between.
        const PaneColours c = PaneColoursOf(kind, tick_);
        if (info->GetBackgroundColor() == c.background && info->GetTextColor() == c.text && info->GetBackgroundFlag() == 1)
            continue;
        info->SetBackgroundColor(c.background);
        info->SetTextColor(c.text);
        info->SetBackgroundFlag(1);
        any = true;
    }
    if (any)
        statusBar_->Invalidate();
}

// Shows a text, or the string resource when text is null, in the colours of the kind. A pane
// number outside paneKind_ is ignored.
void CMainFrame::SetPane(int pane, int kind, int stringId, const std::string* text)
{
    if (!statusBar_ || pane < 0 || pane >= static_cast<int>(paneKind_.size()))
        return;
    // The kind is remembered so that RepaintBlinkingPanes and ApplyStatusSettings can work out the
    // colours again without the pane's state.
    paneKind_[static_cast<std::size_t>(pane)] = kind;
    const PaneColours c = PaneColoursOf(kind, tick_);
    CStatusPaneInfo colours(c.background, c.text, statusFont_, 1, 1);
    statusBar_->SetPaneTextAndColors(pane + 1, text ? *text : ui::LoadString(stringId), &colours);
    if (CStatusPaneInfo* info = statusBar_->GetStatusPaneInfo(pane + 1))
        info->SetBackgroundFlag(1);
}

// Writes the pane only when the state's key differs from the one last shown, and logs only then,
// so an unchanged state is not logged again. A text that changes under the same key is not shown.
// An empty shown value makes the first state count as new.
void CMainFrame::ApplyPane(int pane, const PaneState& state, std::optional<long long>& shown, bool log)
{
    if (shown && *shown == state.key)
        return;
    shown = state.key;
    SetPane(pane, state.kind, 0, &state.text);
    if (log && !state.logLine.empty())
        services_.log->AddLine(state.logLine);
}

void CMainFrame::UpdateStatusPanes()
{
    StatusSettingsStore& status = *services_.status;
    const int source = status.GetAlertSettings().AltitudeDisplayNumber;
    const bool alert = status.GetAlertFlags() != 0;
    // Not-a-number marks a source outside -1..9, for which no altitude is asked. A valid source
    // that has no value gives 0.0 instead.
    double altitude = std::numeric_limits<double>::quiet_NaN();
    if (source >= -1 && source <= 9)
        altitude = services_.altitude(source).value_or(0.0);
    ApplyPane(3, AltitudePane(source, altitude, alert), altitudeShown_, false);

    const bool playback = services_.storage->IsPlayback();
    ApplyPane(0, NavigationPane(playback, services_.navigationStatus()), navigationShown_, true);

    const RecordFileStatus file = services_.storage->GetFileStatus();
    ApplyPane(2, RecordingPane(file.State, file.FileIndex, playback), recordingShown_, false);

    NetworkStatus links;
    services_.links->GetLinkState(links);
    ApplyPane(1, LinkPane(playback, links.command.connectionCounter), linkShown_, true);
}

void CMainFrame::ApplyStatusSettings()
{
    if (!statusBar_)
        return;
    // The block is copied only when its count moved: the periodic update
    // comes four times a second.
    if (statusChangeSeen_ && *statusChangeSeen_ == services_.status->GetCustomChangeCount())
        return;
    const StatusCustomBlock custom = services_.status->GetCustomFields();
    // Takes the count that came with the copied block rather than asking the store again, so a
    // change made after the copy is still noticed next time.
    statusChangeSeen_ = custom.ChangeCount;
    visibleLines_ = std::clamp(custom.StatusLines, 0, static_cast<int>(lines_.size()));
    // With 2 visible lines, bars 0 and 1 are shown and bar 2 is hidden.
    for (int i = 0; i < static_cast<int>(lines_.size()); ++i)
        ShowControlBar(lines_[static_cast<std::size_t>(i)], i < visibleLines_);
    const int height = std::clamp(custom.FontSize, MinStatusFont, MaxStatusFont);
    // fontHeight_ starts at 0, below the smallest allowed height of 8, so the first call always
    // goes on to set the font.
    if (height == fontHeight_)
        return;
    fontHeight_ = height;
    statusFont_ = platform::draw::Font("MS Sans Serif", height, platform::draw::FW_NORMAL);
    std::array<CColorStatusBar*, 4> bars{statusBar_, lines_[0], lines_[1], lines_[2]};
    for (CColorStatusBar* bar : bars) {
        bar->SetFont(*statusFont_);
        // Gives the panes the menu colours with the new font. This also replaces the status panes'
        // own colours, which the last loop restores.
        for (int pane = 0; pane < bar->PaneInfoCount(); ++pane)
            bar->SetPaneColors(pane, MenuColourPane(statusFont_).get());
        bar->Invalidate();
    }
    // The panes take their kinds' colours again.
    for (int pane = 0; pane < static_cast<int>(paneKind_.size()) && pane + 1 < statusBar_->GetCount(); ++pane) {
        // The present text is read back and passed in, because SetPane would otherwise load a
        // string resource in its place.
        const std::string text = statusBar_->GetPaneText(pane + 1);
        SetPane(pane, paneKind_[static_cast<std::size_t>(pane)], 0, &text);
    }
}

void CMainFrame::ShowStatusText(const std::string& text)
{
    std::vector<int> widths;
    // One width per visible line, slightly less than the pane and not below 0. With no visible
    // line the list stays empty and nothing is measured.
    for (int i = 0; i < visibleLines_; ++i)
        widths.push_back(std::max(0, lines_[static_cast<std::size_t>(i)]->GetItemRect(0).Width() - 2));
    if (!widths.empty()) {
        // Measured with the font the lines draw with.
        platform::draw::DrawingContext dc;
        const CStatusPaneInfo* info = lines_[0]->GetStatusPaneInfo(0);
        dc.SelectFont(info && info->GetFont() ? *info->GetFont() : lines_[0]->GetFont());
        const std::vector<std::string> shown =
            FitStatusText(text, widths, [&dc](std::string_view s) { return dc.GetTextExtent(s).cx; });
        for (std::size_t i = 0; i < shown.size(); ++i)
            lines_[i]->SetPaneText(0, shown[i]);
    }
    // Hidden lines are emptied, so that one made visible later does not come up with old text.
    for (int i = visibleLines_; i < static_cast<int>(lines_.size()); ++i)
        lines_[static_cast<std::size_t>(i)]->SetPaneText(0, "");
    // The alert text takes the message pane while there is one.
    const std::string alert = UpdateAlertPane(services_.status->GetAlertFlags());
    // Written only when the alert text changes, so another message in this pane is not overwritten
    // on each refresh. When the alert text becomes empty, that change clears the pane once.
    if (statusBar_ && (alert != alertShown_)) {
        statusBar_->SetPaneText(0, alert);
        alertShown_ = alert;
    }
}

void CMainFrame::RefreshStatusText()
{
    // The unsigned difference is also large when the tick count went back.
    if (mouseMoved_ && platform::clock::TickCount() - lastMouseMove_ < MouseHoldMs)
        return;
    mouseMoved_ = false;
    ShowStatusText(services_.statusText());
}

// Shows the text at once and restarts the hold time, so the periodic refresh keeps off for as long
// as the moves go on.
void CMainFrame::OnStatusMouseMove(const std::string& text)
{
    lastMouseMove_ = platform::clock::TickCount();
    mouseMoved_ = true;
    ShowStatusText(text);
}

} // namespace vantu
