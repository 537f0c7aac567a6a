/*
 * Runs the program's frame window, turning menu commands, spin-button steps and list choices into
 * changes of the display parameter records or calls on the services, storage and printer. The
 * constructor only binds handlers; OnCreate builds the bars, and OnStartupPhase later makes the
 * setup sheet and starts the display timer, whose ticks go to a service. PeriodicUpdate brings the
 * status lines, panes and tool bar up to date, mostly by comparing the present state with the one
 * last shown. Closing ends in a posted message that destroys the window.
 */
#include "subbottom/windows/CMainFrame.h"

#include "core/windows/WindowPlacementBytes.h"
#include "platform/clock/Clock.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/DrawingContext.h"
#include "platform/draw/SystemColours.h"
#include "platform/process/MessageBox.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Document.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/Resources.h"
#include "subbottom/DisplayParameterStore.h"
#include "subbottom/GeneralSettings.h"
#include "subbottom/ModuleSeams.h"
#include "subbottom/SonarIF.h"
#include "subbottom/windows/SetupSheet.h"
#include "subbottom/windows/SubBottomResources.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace subbottom {

using namespace platform::ui;
using platform::draw::COLORREF;
using platform::draw::RGB;

namespace {

// Posted by CloseAfterHandler and handled in the constructor's first message handler.
constexpr unsigned DestroyMessage = WM_APP + 0x11;
constexpr COLORREF AlarmRed = RGB(200, 0, 0);
constexpr int PaneCount = 5; // the message pane and four state panes

// The rest of the button map (the spin buttons are theirs): two-state buttons.
constexpr int TwoStateButtons[] = {ID_RECORD, ID_NORMALIZE0, ID_NORMALIZE1, ID_NORMALIZE2, ID_SONAR_ON};
// The list of buttons has its own section; the bars' placement is saved separately under
// ToolBarStateName.
const char* const ButtonsSection = "ToolBarState-Buttons";

// There is one overload for double and one for int because a printf conversion must match its
// argument's type: "%3.1f" needs this one. Text beyond 39 characters is cut off.
std::string Format(const char* format, double value)
{
    char text[40];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// For "%d" conversions: "%02d" shows 6 as "06".
std::string Format(const char* format, int value)
{
    char text[40];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

CMainFrame::CMainFrame(Services services) : services_(std::move(services))
{
    RegisterSubBottomResources();
    BindCommands();
    // Runs from the message loop, after the handler that posted the message has returned, so the
    // window is not destroyed beneath its own code.
    OnMessage(DestroyMessage, [this](std::uintptr_t, std::intptr_t) -> std::intptr_t {
        DestroyWindow();
        Application::Quit(0);
        return 0;
    });
    // The low 16 bits of w are the control and the next 16 the code: 0x00020081 is code 2 from
    // control 129.
    OnMessage(CSpinButtonWithLabel::ToolBarWndNotify, [this](std::uintptr_t w, std::intptr_t) -> std::intptr_t {
        OnToolBarWndNotify(static_cast<int>(w & 0xFFFF), static_cast<int>((w >> 16) & 0xFFFF));
        return 0;
    });
    for (const auto& layout : CSpinButtonWithLabel::ButtonMap()) {
        const int id = layout.controlId;
        // The id is captured by value, as the handler outlives the loop that made it. Arrow steps,
        // right clicks and the bar's own notification meet in OnToolBarWndNotify, so one place
        // decides what a step is worth.
        On(UDN_DELTAPOS, id, [this, id](Notification& n) {
            OnToolBarWndNotify(id, CSpinButtonWithLabel::CodeOfStep(n.delta));
            n.result = 1; // the value is the frame's, not the arrows'
        });
        On(NM_RCLICK, id, [this, id] { OnToolBarWndNotify(id, CSpinButtonWithLabel::Reset); });
    }
    // A list of values in place of a spin button (a customised bar): its
    // selection n sets channel 0's gain to 3n + 1 or its TVG to n; the third
    // list (135) sets nothing.
    for (const int id : {int{IDC_GAIN0}, int{IDC_TVG}, 135}) {
        On(CBN_SELCHANGE, id, [this, id] { OnValueListChange(id, platform::ui::ComboBoxCtrl(this, id).GetCurSel()); });
    }
}

// A negative index means that nothing is selected and changes nothing. Entry 4 of the gain list
// asks for 13; SetGain and SetTvg clamp what they are given.
void CMainFrame::OnValueListChange(int controlId, int index)
{
    if (index < 0)
        return;
    if (controlId == IDC_GAIN0)
        SetGain(3 * index + 1, 0);
    else if (controlId == IDC_TVG)
        SetTvg(index, 0);
}

CMainFrame::~CMainFrame()
{
    // The sheet's window is owned by the frame's: it goes first.
    setupSheet_.reset();
}

// Builds the window's bars and returns -1 as soon as one of them fails. The order matters towards
// the end: barCommands_ must describe the loaded bar before LoadToolBarState compares the saved
// list with it, and the values are written last, once the final spin buttons exist.
int CMainFrame::OnCreate()
{
    if (MdiFrameWindow::OnCreate() != 0)
        return -1;
    SetIcon(IDR_MAINFRAME);
    // The order fixes the pane numbers: 0 is the message pane, then navigation, link, file and
    // altitude. SetPaneState relies on it, adding 1 to its index to skip the message pane.
    const int indicators[] = {ID_SEPARATOR, ID_INDICATOR_GPS, ID_INDICATOR_NET, ID_INDICATOR_RECORD, ID_INDICATOR_ALT};
    // The frame takes over the bar; statusBar_ is a plain pointer into it. The cast holds because
    // the object passed in is of this very type.
    statusBar_ = static_cast<nerivade::CColorStatusBar*>(
        AddStatusBar(std::make_unique<nerivade::CColorStatusBar>(), indicators, ID_VIEW_STATUS_BAR));
    if (!statusBar_)
        return -1;
    statusBar_->AddDefaultPaneInfos();
    const int line[] = {ID_SEPARATOR};
    for (int i = 0; i < 3; ++i) {
        statusLines_[static_cast<std::size_t>(i)] = AddStatusBar(std::make_unique<StatusBar>(), line, ID_STATUS_LINE1 + i);
        if (!statusLines_[static_cast<std::size_t>(i)])
            return -1;
    }
    toolBar_ = CreateToolBar(IDR_GAINBAR, TBSTYLE_FLAT | CBRS_TOOLTIPS | CBRS_GRIPPER, ID_VIEW_TOOLBAR);
    if (!toolBar_)
        return -1;
    toolBar_->SetWindowText("Video Gain");
    barCommands_ = DefaultGainBar();
    CreateToolBarControls();
    // The painter goes through spins_ at the time of painting, so it also serves the spin buttons
    // made later by ApplyToolBarLayout.
    toolBar_->SetBackgroundPainter([this](platform::draw::DrawingContext& dc, platform::draw::Size) {
        for (const auto& spin : spins_)
            spin->Paint(dc);
    });
    // Docked along a side the labels are hidden; along the top they show.
    toolBar_->OnOrientationChanged([this](bool horizontal) { SetToolBarHorizontal(horizontal); });
    LoadToolBarState();
    // The status lines start hidden until the status settings show some.
    RefreshStatusLineConfiguration();
    ShowToolBarValues();
    return 0;
}

// Binds each command to its action and, where the item has a state, to an update handler that
// enables or checks it. Services that were not supplied make their commands do nothing.
void CMainFrame::BindCommands()
{
    // Reads the gain anew on each call, so a step starts from the present value even when
    // something else has changed it.
    auto gain = [](int channel) { return DisplayParameterStore::Instance().PeekRecord(channel).Gain; };
    OnCommand(ID_GAIN_UP, [this, gain] { SetGain(gain(0) + 3, 0); });
    OnCommand(ID_GAIN_DOWN, [this, gain] { SetGain(gain(0) - 3, 0); });
    OnCommand(ID_GAIN_RESET, [this] { SetGain(0, 0); });
    OnCommand(ID_GAIN1_UP, [this, gain] { SetGain(gain(1) + 3, 1); });
    OnCommand(ID_GAIN1_DOWN, [this, gain] { SetGain(gain(1) - 3, 1); });
    OnCommand(ID_GAIN1_RESET, [this] { SetGain(0, 1); });
    // Up is enabled below GainLimit and Down above -GainLimit. A step of 3 from just inside a
    // limit may overshoot; SetGain then clamps it to the limit.
    for (int c = 0; c < 2; ++c) {
        OnUpdateCommand(c == 0 ? ID_GAIN_UP : ID_GAIN1_UP, [gain, c](CmdUI& ui) { ui.Enable(gain(c) < GainLimit); });
        OnUpdateCommand(c == 0 ? ID_GAIN_DOWN : ID_GAIN1_DOWN, [gain, c](CmdUI& ui) { ui.Enable(gain(c) >= -GainLimit + 1); });
        OnUpdateCommand(c == 0 ? ID_GAIN_RESET : ID_GAIN1_RESET, [gain, c](CmdUI& ui) { ui.Enable(gain(c) != 0); });
    }
    const int normalise[] = {ID_NORMALIZE0, ID_NORMALIZE1, ID_NORMALIZE2};
    for (int c = 0; c < 3; ++c) {
        OnCommand(normalise[c], [this, c] { Normalise(c); });
        // The button stays disabled while a request is outstanding, that is until NormaliseDone
        // has caught up with the count raised by Normalise.
        OnUpdateCommand(normalise[c], [c](CmdUI& ui) {
            const DisplayProcessingParameters& r = DisplayParameterStore::Instance().PeekRecord(c);
            ui.Enable(r.NormaliseRequested == r.NormaliseDone);
        });
    }
    // -1 asks for a toggle, while the 2 of the single ping is stored as it is.
    OnCommand(ID_SONAR_ON, [this] { TogglePinging(-1); });
    OnCommand(ID_SONAR_SSL, [this] { TogglePinging(-1); });
    OnCommand(ID_SINGLE_PING, [this] { TogglePinging(2); });
    OnUpdateCommand(ID_SONAR_ON, [this](CmdUI& ui) { ui.SetCheck(sonarOn_ == 1); });
    OnUpdateCommand(ID_SINGLE_PING, [this](CmdUI& ui) { ui.Enable(sonarOn_ != 1); });
    OnUpdateCommand(ID_SONAR_SSL, [](CmdUI& ui) { ui.Enable(false); });
    OnUpdateCommand(ID_SONAR_SSH, [](CmdUI& ui) { ui.Enable(false); });
    OnCommand(ID_SONAR_SSH, [] {});
    // The units affect the tool bar texts and the documents' views alike, so the values are
    // rewritten and ID_MISC_CHANGE passes the change on to the views.
    OnCommand(ID_UNITS, [this] {
        GeneralSettings& g = GeneralSettings::Instance();
        g.SetUserUnits(g.GetUserUnits() + 1);
        ShowToolBarValues();
        SendCommand(ID_MISC_CHANGE);
    });
    OnUpdateCommand(ID_UNITS, [](CmdUI& ui) { ui.SetCheck(GeneralSettings::Instance().GetUserUnits() != 0); });
    OnCommand(ID_CONTROL_PANEL, [this] { ToggleSetupSheet(); });
    OnUpdateCommand(ID_CONTROL_PANEL, [this](CmdUI& ui) {
        ui.Enable(setupSheet_ != nullptr);
        ui.SetCheck(setupSheet_ && setupSheet_->HasWindow() && setupSheet_->IsWindowVisible());
    });
    // The displays manager's second sheet slot stays empty in this program.
    OnCommand(ID_SHOW_SETUP, [] {});
    OnUpdateCommand(ID_SHOW_SETUP, [](CmdUI& ui) { ui.Enable(false); });
    OnCommand(ID_CUSTOMIZE, [this] { Customize(); });
    // View: the tool bar and the status bar shown or hidden, checked while shown.
    OnCommand(ID_VIEW_TOOLBAR, [this] {
        if (toolBar_)
            ShowControlBar(toolBar_, !toolBar_->IsVisible());
    });
    OnUpdateCommand(ID_VIEW_TOOLBAR, [this](CmdUI& ui) {
        ui.Enable(toolBar_ != nullptr);
        ui.SetCheck(toolBar_ && toolBar_->IsVisible());
    });
    OnCommand(ID_VIEW_STATUS_BAR, [this] {
        if (statusBar_)
            ShowControlBar(statusBar_, !statusBar_->IsVisible());
    });
    OnUpdateCommand(ID_VIEW_STATUS_BAR, [this](CmdUI& ui) {
        ui.Enable(statusBar_ != nullptr);
        ui.SetCheck(statusBar_ && statusBar_->IsVisible());
    });
    OnCommand(ID_NEW_MARK, [] { GeneralSettings::Instance().NewEventMark(); });
    OnCommand(ID_RECORD, [] { Storage().ToggleRecord(); });
    OnUpdateCommand(ID_RECORD, [](CmdUI& ui) { ui.SetCheck(Storage().IsRecording()); });
    OnCommand(ID_PLAYBACK, [] { Storage().TogglePlayback(); });
    OnUpdateCommand(ID_PLAYBACK, [](CmdUI& ui) { ui.SetCheck(Storage().IsPlaybackRunning()); });
    OnCommand(ID_PLAYBACK_SLOWER, [] { Storage().PlaybackSlower(); });
    OnCommand(ID_PLAYBACK_FASTER, [] { Storage().PlaybackFaster(); });
    OnCommand(ID_PRINTER, [] { Printer().Toggle(); });
    OnUpdateCommand(ID_PRINTER, [](CmdUI& ui) { ui.SetCheck(Printer().IsEnabled()); });
    OnCommand(ID_LOAD_CONFIGURATION, [this] {
        if (services_.loadConfiguration)
            services_.loadConfiguration();
    });
    OnCommand(ID_SAVE_CONFIGURATION, [this] {
        if (services_.save)
            services_.save();
    });
    OnCommand(ID_EXIT_NO_SAVE, [this] {
        if (services_.exitWithoutSaving)
            services_.exitWithoutSaving();
    });
    // Leaving by the menu takes the same path as closing the window, so the close service is asked
    // here too.
    OnCommand(ID_APP_EXIT, [this] { OnClose(); });
    OnCommand(ID_APP_ABOUT, [this] {
        if (services_.about)
            services_.about();
    });
    // The common redraw after a change of gain, TVG, units or normalisation: the views of each
    // child's document are updated, and children without a document are passed over.
    OnCommand(ID_MISC_CHANGE, [this] {
        for (MdiChildWindow* child : GetChildren())
            if (Document* doc = child->GetDocument())
                doc->UpdateAllViews(nullptr);
    });
}

// The spin buttons' labels are painted as part of the bar's background, so the bar has to be
// repainted when they appear or vanish.
void CMainFrame::SetToolBarHorizontal(bool horizontal)
{
    for (const auto& spin : spins_)
        spin->SetHorizontal(horizontal);
    if (toolBar_)
        toolBar_->Invalidate();
}

// Makes the spin buttons and check buttons for the bar as now loaded; toolBar_ must exist. It is
// called again after each change of layout. A spin button that cannot be created is left out, so
// code using spins_ must not expect all of them.
void CMainFrame::CreateToolBarControls()
{
    spins_.clear();
    for (const auto& layout : CSpinButtonWithLabel::ButtonMap()) {
        auto spin = std::make_unique<CSpinButtonWithLabel>(layout);
        if (spin->Create(*this, *toolBar_))
            spins_.push_back(std::move(spin));
    }
    for (const auto& spin : spins_)
        spin->SetHorizontal(toolBar_->IsHorizontal());
    for (int command : TwoStateButtons) {
        // A customised bar may lack the command, which gives a negative index.
        const int index = toolBar_->CommandToIndex(command);
        if (index >= 0)
            toolBar_->SetButtonInfo(index, command, TBBS_CHECKBOX, 0);
    }
    toolBar_->UpdateButtons();
}

ToolBarLayout CMainFrame::GetToolBarLayout() const
{
    ToolBarLayout layout;
    layout.visible = toolBar_ && toolBar_->IsVisible();
    layout.commands = barCommands_;
    return layout;
}

// Replaces the bar's buttons. The size check and the registration come before anything is touched,
// so a false return leaves the old bar, its spin buttons and barCommands_ as they were.
bool CMainFrame::ApplyToolBarLayout(const ToolBarLayout& layout)
{
    if (!toolBar_ || static_cast<int>(layout.commands.size()) > ToolBarLayout::MaxButtons)
        return false;
    // The program's own bar is loaded from its own resource; any other list is first registered
    // under the custom id.
    const bool standard = layout.commands == DefaultGainBar();
    if (!standard && !RegisterGainBar(IDR_GAINBAR_CUSTOM, layout.commands))
        return false;
    // The old spin windows go with the bar's old items.
    spins_.clear();
    toolBar_->LoadToolBar(standard ? IDR_GAINBAR : IDR_GAINBAR_CUSTOM);
    // Kept in step with the loaded bar, since SaveToolBarState writes this list and not the bar
    // itself.
    barCommands_ = layout.commands;
    CreateToolBarControls();
    ShowControlBar(toolBar_, layout.visible);
    RecalcLayout();
    // The spin buttons are new and have no values yet.
    ShowToolBarValues();
    return true;
}

// Writes the commands as one comma-separated text, such as "100,0,101", and the bars' state beside
// it. LoadToolBarState reads both back.
void CMainFrame::SaveToolBarState() const
{
    std::string list;
    for (int command : barCommands_)
        list += (list.empty() ? "" : ",") + std::to_string(command);
    platform::profile::WriteProfileString(ButtonsSection, "Bar0", list);
    SaveBarState(ToolBarStateName);
}

// Restores the saved buttons first and the bars' state afterwards, so that the state is applied to
// the bar that stays. An empty or missing list leaves the buttons alone.
void CMainFrame::LoadToolBarState()
{
    const std::string list = platform::profile::GetProfileString(ButtonsSection, "Bar0", "");
    if (!list.empty()) {
        ToolBarLayout layout;
        layout.visible = toolBar_ && toolBar_->IsVisible();
        bool good = true;
        std::size_t at = 0;
        // Running while at equals the size, too, catches a trailing comma: in "1,2," the last item
        // starts at 4, is empty and makes the list bad. After the last good item at is one past
        // the size and the loop ends.
        while (good && at <= list.size()) {
            const std::size_t end = std::min(list.find(',', at), list.size());
            const std::string item = list.substr(at, end - at);
            char* stop = nullptr;
            const long command = std::strtol(item.c_str(), &stop, 10);
            // An item must be a number to its last character, so "12x" is refused, and must lie in
            // 0 to 65535. The size is tested before the item is added, so the list holds at most
            // MaxButtons.
            good = !item.empty() && *stop == '\0' && command >= 0 && command <= 65535 &&
                   static_cast<int>(layout.commands.size()) < ToolBarLayout::MaxButtons;
            if (good)
                layout.commands.push_back(static_cast<int>(command));
            at = end + 1;
        }
        // A damaged list keeps the program's own bar.
        if (good && layout.commands != barCommands_ && !ApplyToolBarLayout(layout) && services_.log)
            services_.log("TOOLBAR : Saved buttons not known, default kept");
    }
    LoadBarState(ToolBarStateName);
}

// Cancelling the dialog changes and saves nothing. If the chosen layout is refused, barCommands_
// still describes the old bar, and that is what gets saved.
void CMainFrame::Customize()
{
    ToolBarLayout layout = GetToolBarLayout();
    if (!RunToolBarCustomize(this, layout))
        return;
    ApplyToolBarLayout(layout);
    SaveToolBarState();
    ShowToolBarValues();
}

// Brings the number of status lines and their font in line with the status settings. The change
// count makes a call without news cheap, so callers may call it freely. Lines and height are
// handled apart, so a change of font does not show or hide bars.
void CMainFrame::RefreshStatusLineConfiguration()
{
    const int count = Status().GetStatusChangeCount();
    if (count == statusChangeCount_)
        return;
    statusChangeCount_ = count;
    // There are three status line bars, so a setting of 5 shows three and a negative one shows
    // none.
    const int lines = std::clamp(Status().GetStatusLineCount(), 0, 3);
    if (lines != statusLinesShown_) {
        statusLinesShown_ = lines;
        for (int i = 0; i < 3; ++i)
            if (StatusBar* bar = statusLines_[static_cast<std::size_t>(i)])
                ShowControlBar(bar, i < lines);
    }
    const int height = std::clamp(Status().GetStatusFontHeight(), StatusFontMin, StatusFontMax);
    if (height != statusFontHeight_) {
        statusFontHeight_ = height;
        platform::draw::LogFont lf;
        lf.height = height;
        lf.weight = 0;
        lf.quality = 0;
        statusFont_.emplace(lf);
        for (StatusBar* bar : statusLines_)
            if (bar)
                bar->SetFont(*statusFont_);
    }
}

// Phase 0 makes the sheet object, unless there is one already, and phase 2 its window, which needs
// the frame's window as parent. Other phases do nothing. The display timer starts only in phase 2,
// so no tick comes from it earlier.
void CMainFrame::OnStartupPhase(int phase)
{
    if (phase == 0 && !setupSheet_)
        setupSheet_ = services_.makeSetupSheet ? services_.makeSetupSheet() : std::make_unique<SetupSheet>();
    if (phase == 2) {
        // The sheet's window exists from now on, hidden until asked for.
        if (setupSheet_ && !setupSheet_->HasWindow()) {
            setupSheet_->Create(this);
            setupSheet_->ShowWindow(SW_HIDE);
        }
        SetTimer(DisplayTimer, DisplayTimerMs);
    }
}

// Shows a hidden sheet and hides a visible one; a sheet still without a window gets one first.
// Before startup phase 0 there is no sheet and nothing happens.
void CMainFrame::ToggleSetupSheet()
{
    if (!setupSheet_)
        return;
    if (!setupSheet_->HasWindow())
        setupSheet_->Create(this);
    else if (setupSheet_->IsWindowVisible()) {
        setupSheet_->ShowWindow(SW_HIDE);
        return;
    }
    setupSheet_->ShowWindow(SW_SHOW);
}

// Without a tick service even the display timer's events go to the base class.
void CMainFrame::OnTimer(unsigned id)
{
    if (id == DisplayTimer && services_.tick)
        services_.tick();
    else
        MdiFrameWindow::OnTimer(id);
}

// With a close service the frame only asks; it stays open until CloseAfterHandler is called.
// closing_ is set there and not here, so a close that was not carried through can be asked for
// again.
void CMainFrame::OnClose()
{
    if (closing_)
        return;
    if (services_.close)
        services_.close();
    else
        CloseAfterHandler();
}

// Hides the window at once and posts the destruction for later, because the caller may still be
// running inside one of the frame's handlers. Stopping the timer keeps further ticks from starting
// in between.
void CMainFrame::CloseAfterHandler()
{
    closing_ = true;
    KillTimer(DisplayTimer);
    ShowWindow(SW_HIDE);
    PostMessage(DestroyMessage);
}

// A value of 0 or more becomes SonarOn as it is. A negative one toggles: 1 becomes 0, and anything
// else, the single ping's 2 included, becomes 1. The button's check follows later, when
// PeriodicUpdate notices the new settings count.
void CMainFrame::TogglePinging(int on)
{
    if (!services_.sonar)
        return;
    SubsystemSettings s = services_.sonar->GetSettings();
    s.SonarOn = on >= 0 ? on : (s.SonarOn == 1 ? 0 : 1);
    services_.sonar->SetSettings(s);
}

// Clamps, stores and announces the gain. The function given to Modify returns false when the value
// is already there, as with a step up at the limit, and then neither the views nor the tool bar
// are refreshed.
void CMainFrame::SetGain(int value, int channel)
{
    value = std::clamp(value, -GainLimit, GainLimit);
    if (DisplayParameterStore::Instance().Modify(channel, [value](DisplayProcessingParameters& r) {
            if (r.Gain == value)
                return false;
            r.Gain = value;
            return true;
        })) {
        SendCommand(ID_MISC_CHANGE);
        ShowToolBarValues();
    }
}

// Works as SetGain does, on the TVG and within its own limit.
void CMainFrame::SetTvg(int value, int channel)
{
    value = std::clamp(value, -TvgLimit, TvgLimit);
    if (DisplayParameterStore::Instance().Modify(channel, [value](DisplayProcessingParameters& r) {
            if (r.TVG == value)
                return false;
            r.TVG = value;
            return true;
        })) {
        SendCommand(ID_MISC_CHANGE);
        ShowToolBarValues();
    }
}

// Raises a request count rather than setting a flag; the request stands for as long as the count
// differs from NormaliseDone. There is no unchanged case, so the views are always told.
void CMainFrame::Normalise(int channel)
{
    DisplayParameterStore::Instance().Modify(channel, [](DisplayProcessingParameters& r) {
        ++r.NormaliseRequested;
        return true;
    });
    SendCommand(ID_MISC_CHANGE);
    ShowToolBarValues();
}

// The one place where a spin button's action becomes a value. Up and Down move by 3, Reset goes to
// 0 whatever the value was, and other codes or controls are ignored. With a gain of 7, Down gives
// 4.
void CMainFrame::OnToolBarWndNotify(int controlId, int code)
{
    const int step = code == CSpinButtonWithLabel::Up ? 3 : code == CSpinButtonWithLabel::Down ? -3 : 0;
    if (code != CSpinButtonWithLabel::Up && code != CSpinButtonWithLabel::Down && code != CSpinButtonWithLabel::Reset)
        return;
    DisplayParameterStore& store = DisplayParameterStore::Instance();
    auto next = [&](int value) { return code == CSpinButtonWithLabel::Reset ? 0 : value + step; };
    switch (controlId) {
    case IDC_GAIN0:
        SetGain(next(store.PeekRecord(0).Gain), 0);
        break;
    case IDC_GAIN1:
        SetGain(next(store.PeekRecord(1).Gain), 1);
        break;
    case IDC_GAIN2:
        SetGain(next(store.PeekRecord(2).Gain), 2);
        break;
    case IDC_TVG:
        SetTvg(next(store.PeekRecord(0).TVG), 0);
        break;
    default:
        break;
    }
}

// Writes the stored values onto the spin buttons that are on the bar.
void CMainFrame::ShowToolBarValues()
{
    DisplayParameterStore& store = DisplayParameterStore::Instance();
    const int gain0 = store.PeekRecord(0).Gain;
    const int tvg0 = store.PeekRecord(0).TVG;
    for (const auto& spin : spins_) {
        switch (spin->GetLayout().command) {
        case ID_GAIN0_SPIN:
            spin->SetWindowText(Format("%02d Gain", gain0));
            break;
        case ID_TVG_SPIN:
            spin->SetWindowText(Format("%02d TVG", tvg0));
            break;
        case ID_GAIN1_SPIN:
            spin->SetWindowText(Format("%02d db", store.PeekRecord(1).Gain));
            break;
        case ID_GAIN2_SPIN:
            spin->SetWindowText(Format("%2d dB", store.PeekRecord(2).Gain));
            break;
        default:
            break;
        }
    }
    // Remembered even when the bar has no such spin button; otherwise PeriodicUpdate would see a
    // difference and come back here on every call.
    lastGain_ = gain0;
    lastTvg_ = tvg0;
}

// Gives null when the control is not on the bar. The pointer is good only until the next layout
// change, which destroys the spin buttons.
CSpinButtonWithLabel* CMainFrame::SpinButton(int controlId) const
{
    for (const auto& spin : spins_)
        if (spin->GetLayout().controlId == controlId)
            return spin.get();
    return nullptr;
}

StatusBar* CMainFrame::StatusLine(int i) const { return i >= 0 && i < 3 ? statusLines_[static_cast<std::size_t>(i)] : nullptr; }

std::string CMainFrame::PaneText(int pane) const { return statusBar_ ? statusBar_->GetPaneText(pane) : std::string(); }

// Puts a text on the status lines at once and holds it there: PeriodicUpdate leaves the lines
// alone until StatusTextHoldMs have passed.
void CMainFrame::ShowStatusText(const std::string& text)
{
    lastStatusText_ = platform::clock::TickCount();
    statusTextHeld_ = true;
    LayOutStatusLines(text);
}

// Spreads a text over the shown status lines without splitting an item. With a width of 100 and
// items of 60, 30 and 20, the first line takes two items (90), and the third, which would make
// 110, starts the next line.
void CMainFrame::LayOutStatusLines(const std::string& text)
{
    // Items end with "| "; whole items fill each shown line in turn.
    std::vector<std::string> items;
    // Each item keeps its separator: "a| b| c" becomes "a| ", "b| " and "c".
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("| ", at);
        const std::size_t stop = end == std::string::npos ? text.size() : end + 2;
        items.push_back(text.substr(at, stop - at));
        at = stop;
    }
    std::size_t next = 0;
    bool stopped = false;
    // Only text widths are measured, so a bitmap of one pixel is enough.
    platform::draw::Bitmap scratch(1, 1);
    for (int i = 0; i < std::min(statusLinesShown_, 3); ++i) {
        StatusBar* bar = statusLines_[static_cast<std::size_t>(i)];
        if (!bar)
            continue;
        platform::draw::DrawingContext dc(scratch);
        // The widths must be taken in the font the bar draws with, or the items would not fit as
        // reckoned.
        dc.SelectFont(bar->GetFont());
        const int width = bar->GetItemRect(0).Width();
        std::string line;
        int used = 0;
        while (!stopped && next < items.size()) {
            const int w = dc.GetTextExtent(items[next]).cx;
            if (w >= width) {
                stopped = true; // an item wider than a line ends the text
                break;
            }
            if (used + w >= width)
                break;
            line += items[next++];
            used += w;
        }
        // A separator at the end of a line has nothing to separate and is dropped.
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, "| ") == 0)
            line.resize(line.size() - 2);
        // Set even when the line is empty, so that older text does not remain on lines no longer
        // needed.
        bar->SetPaneText(0, line);
    }
}

void CMainFrame::PeriodicUpdate()
{
    // 1. Status lines, unless a cursor read-out stands.
    const std::uint32_t now = platform::clock::TickCount();
    // A tick count below the stored one means that the 32-bit counter has wrapped. The hold then
    // ends early, so a text cannot get stuck.
    if (statusTextHeld_ && (now < lastStatusText_ || now - lastStatusText_ >= StatusTextHoldMs))
        statusTextHeld_ = false;
    if (!statusTextHeld_) {
        RefreshStatusLineConfiguration();
        std::string text = Status().FormatStatusBar();
        if (text.size() > 800)
            text.resize(800);
        LayOutStatusLines(text);
    }
    // 2. The sonar.
    if (services_.sonar)
        services_.sonar->Update();
    // 3. Blink and panes.
    ++blink_;
    // Every second call repaints the alarm panes and every fourth first looks for new states, so a
    // new alarm is coloured in the same call.
    if (blink_ % 2 == 0) {
        if (blink_ % 4 == 0)
            UpdatePanes();
        bool repaint = false;
        for (int i = 0; i < 8; ++i) {
            const int mode = paneModes_[static_cast<std::size_t>(i)];
            if (mode != 1 && mode != 2)
                continue;
            if (nerivade::CStatusPaneInfo* info = statusBar_ ? statusBar_->GetStatusPaneInfo(i + 1) : nullptr) {
                info->SetBackgroundFlag(1);
                info->SetBackgroundColor(AlarmRed);
                // Bit 1 of blink_ changes between one even count and the next: at 2 the text is
                // white, at 4 black, at 6 white. Mode 1 blinks in this way, while mode 2 stays
                // white.
                info->SetTextColor((blink_ & 2) || mode == 2 ? RGB(255, 255, 255) : RGB(0, 0, 0));
                repaint = true;
            }
        }
        if (repaint && statusBar_)
            statusBar_->Invalidate();
    }
    // 4. The pinging state for the tool bar.
    if (services_.sonar && services_.sonar->GetSettingsChangeCount() != settingsChangeCount_) {
        // The count is stored before the settings are read; a change falling between the two is
        // then noticed on the next call. sonarOn_ is what the pinging buttons show.
        settingsChangeCount_ = services_.sonar->GetSettingsChangeCount();
        sonarOn_ = services_.sonar->GetSettings().SonarOn;
    }
    // 5. The gain and TVG shown.
    const DisplayProcessingParameters& r = DisplayParameterStore::Instance().PeekRecord(0);
    if (r.Gain != lastGain_ || r.TVG != lastTvg_)
        ShowToolBarValues();
}

// Shows one state pane. Mode 0 is black on the normal background, 1 a blinking alarm and 2 steady
// white on red. The mode is stored because PeriodicUpdate does the blinking from it; the text
// colour of mode 1 is left to it as well.
void CMainFrame::SetPaneState(int index, int mode, int stringId, const std::string& text)
{
    if (index < 0 || index > 7 || !statusBar_)
        return;
    RefreshStatusLineConfiguration();
    paneModes_[static_cast<std::size_t>(index)] = mode;
    // A given text wins over the string id; with neither, the pane is empty.
    const std::string shown = !text.empty() ? text : stringId != 0 ? LoadString(stringId) : std::string();
    nerivade::CStatusPaneInfo* info = statusBar_->GetStatusPaneInfo(index + 1);
    if (info) {
        // The pane paints its own background, red in an alarm.
        info->SetBackgroundFlag(1);
        info->SetBackgroundColor(mode == 1 || mode == 2 ? AlarmRed : platform::draw::GetSysColor(platform::draw::COLOR_BTNFACE));
        if (mode == 0)
            info->SetTextColor(RGB(0, 0, 0));
        else if (mode == 2)
            info->SetTextColor(RGB(255, 255, 255));
    }
    // Slots beyond the four state panes keep only their mode.
    if (index + 1 < PaneCount)
        statusBar_->SetPaneText(index + 1, shown);
}

// Works out the four panes and touches one only when its state differs from the last. A last value
// of -1 is replaced by -5 instead of the state, so the next pass shows the pane once more: with
// link 1 the first pass stores -5, the second stores 1, and the third does nothing.
void CMainFrame::UpdatePanes()
{
    auto log = [this](const char* line) {
        if (services_.log)
            services_.log(line);
    };
    // Altitude (pane 4).
    {
        // Source -1 takes the snapshot's millimetres as metres, 0 to 7 take the size of that
        // channel's TVGStart, and any other source shows "Alerts" in place of a height.
        const int source = Status().GetAltitudeSource();
        double altitude = 0.0;
        std::string text;
        if (source == -1) {
            altitude = Status().GetSnapshotAltitudeMm() * 0.001;
        } else if (source >= 0 && source <= 7) {
            altitude = std::fabs(DisplayParameterStore::Instance().PeekRecord(source).TVGStart);
        }
        if (source >= -1 && source <= 7)
            text = Format(altitude < 10 ? "Alt %3.1f" : "Alt %3.0f", altitude);
        else
            text = "Alerts";
        const int mode = (Status().GetAlertFlags() & 4) ? 1 : 0;
        // The key packs the height in tenths and the alarm into one number: 12.34 with an alarm
        // gives 2 * 123 + 1 = 247. The clamp keeps the conversion and the doubling within int, at
        // 200,000,001 at most.
        const double scaled = std::clamp(10.0 * altitude, -1e8, 1e8);
        const int key = mode + 2 * static_cast<int>(scaled);
        if (key != lastAltitude_) {
            lastAltitude_ = lastAltitude_ == -1 ? -5 : key;
            SetPaneState(3, mode, 0, text);
        }
    }
    // Navigation (pane 1).
    {
        // Playback overrides the live state here and for the link below, as the data shown then
        // does not come from the instruments.
        int nav = services_.navStatus ? services_.navStatus() : 0;
        if (Storage().IsPlaybackActive())
            nav = -2;
        if (nav != lastNav_) {
            lastNav_ = lastNav_ == -1 ? -5 : nav;
            if (nav == -2) {
                SetPaneState(0, 0, ID_STRING_GPS_ON, "NAV:PB");
                log("NAV : Ignored in Playback");
            } else if (nav == 2) {
                SetPaneState(0, 0, ID_STRING_GPS_ON, {});
                log("NAV : On");
            } else if (nav == 1) {
                SetPaneState(0, 1, 0, "GPS:NoLL");
                log("NAV : No lat long");
            } else {
                SetPaneState(0, 1, ID_INDICATOR_GPS, {});
                log("NAV : No data (Off)");
            }
        }
    }
    // File (pane 3).
    {
        const StorageState::FileStatus f = Storage().GetFileStatus();
        const int state = f.PaneState();
        // The SEG-Y size flag is set by a long ping after the state was shown:
        // its change is a change of the pane too.
        if (state != lastFile_ || f.fileNumber != lastFileNumber_ || f.segySizeExceeded != lastSegySize_) {
            lastFile_ = lastFile_ == -1 ? -5 : state;
            lastFileNumber_ = f.fileNumber;
            lastSegySize_ = f.segySizeExceeded;
            switch (state) {
            case 0: {
                int mode = 0;
                if (f.segySizeExceeded) {
                    if (!segyWarningShown_) {
                        // Set before the box opens, so a pass made while it is up does not open a
                        // second one.
                        segyWarningShown_ = true;
                        platform::process::MessageBox(
                            "The number of samples per trace exceeds the maximum allowed in SEG-Y.  The SEG-Y files "
                            "created will have resolution reduced to contain the full extent of the data.",
                            "SEG-Y Size Warning");
                    }
                    mode = 2;
                }
                SetPaneState(2, mode, 0, Format("R:%03d", f.fileNumber));
                break;
            }
            case 1:
                SetPaneState(2, 2, ID_STRING_PLAYBACK, {});
                break;
            case 2:
                SetPaneState(2, 0, 0, "EOF");
                break;
            case 5:
                SetPaneState(2, 0, 0, "File:IDLE");
                break;
            case 3:
                // The record files could not be made: the folder is missing
                // or cannot be written.
                SetPaneState(2, 1, 0, "Record:ERROR");
                break;
            default:
                SetPaneState(2, 1, ID_INDICATOR_RECORD, {});
                break;
            }
        }
    }
    // Link (pane 2).
    {
        // Only the lowest bit tells the state: 3 is connected and 4 is not. The whole counter is
        // compared, so a link that dropped and returned between two passes, from 1 to 3, is still
        // shown and logged.
        int link = services_.linkCounter ? services_.linkCounter() : 0;
        if (Storage().IsPlaybackActive())
            link = -2;
        if (link != lastLink_) {
            lastLink_ = lastLink_ == -1 ? -5 : link;
            if (link == -2) {
                SetPaneState(1, 0, 0, "NET:PB");
                log("SONAR : Ignored in Playback");
            } else if (link & 1) {
                SetPaneState(1, 0, ID_STRING_NET_ON, {});
                log("SONAR : Connected");
            } else {
                SetPaneState(1, 1, ID_INDICATOR_NET, {});
                log("SONAR : Not Connected");
            }
        }
    }
}

vantu::OverallConfig::Placement CMainFrame::GetPlacement() const { return vantu::PlacementToBytes(GetWindowPlacement()); }

// A saved placement that is hidden is refused, as it would leave the frame out of sight. False
// tells the caller that the window was not shown here.
bool CMainFrame::ApplyPlacement(const vantu::OverallConfig::Placement& bytes)
{
    const WindowPlacement p = vantu::PlacementFromBytes(bytes);
    if (p.showCmd == SW_HIDE || !SetWindowPlacement(p))
        return false;
    ShowWindow(p.showCmd);
    return true;
}

void CMainFrame::ShowMaximized() { ShowWindow(SW_SHOWMAXIMIZED); }

} // namespace subbottom
