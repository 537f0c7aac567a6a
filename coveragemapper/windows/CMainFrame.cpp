/*
 * Binds each menu and tool bar command in the constructor to a handler that changes the settings,
 * the store, the targets or the chart. The chart is attached later through SetChart, so handlers
 * test for it when they run. OnCreate makes the bars, names the coverage file and loads the
 * placement, which ShowAtStart then applies. Closing happens in two steps: OnClose saves and hides
 * the frame, then a posted message destroys it and calls onClosed.
 */
#include "coveragemapper/windows/CMainFrame.h"

#include "core/SettingsRefusals.h"
#include "core/SettingsSection.h"
#include "coveragemapper/windows/CAboutDlg.h"
#include "coveragemapper/windows/CMainWindow.h"
#include "coveragemapper/windows/CoverageMapperResources.h"
#include "platform/clock/Clock.h"
#include "platform/process/MessageBox.h"
#include "platform/profile/WindowsPath.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/WorkArea.h"
#include "platform/ui/ToolBar.h"

namespace coveragemapper {

using namespace platform::ui;

namespace {

// The frame goes in the message loop, after the handler that closed it.
constexpr unsigned kDestroyMessage = WM_APP + 0x11;

// The placement keys, in the order they are read.
struct PlacementKey {
    const char* key;
    // Each row of the table sets exactly one of field, point and edge and leaves the other two
    // null; the one that is set decides which part of the placement the key stands for.
    int WindowPlacement::*field;
    int platform::draw::Point::*point;
    int platform::draw::Rect::*edge;
    // Reads the value for this key out of a placement, the reverse of the assignment in
    // ReadPlacement. A point member alone can't tell the two positions apart, so the second letter
    // of the key does: 'a' in "maxX" picks ptMaxPosition, 'i' in "minX" picks ptMinPosition.
    int PlacementFrom(const WindowPlacement& p) const
    {
        if (field != nullptr)
            return p.*field;
        if (point != nullptr)
            return key[1] == 'a' ? p.ptMaxPosition.*point : p.ptMinPosition.*point;
        return p.rcNormalPosition.*edge;
    }
};

using P = platform::draw::Point;
using R = platform::draw::Rect;
//                                     key       record field               point   edge
const PlacementKey kReadOrder[] = {
    {"flags", &WindowPlacement::flags, nullptr, nullptr},
    {"length", &WindowPlacement::length, nullptr, nullptr},
    {"maxX", nullptr, &P::x, nullptr},
    {"maxY", nullptr, &P::y, nullptr},
    {"minX", nullptr, &P::x, nullptr},
    {"minY", nullptr, &P::y, nullptr},
    {"bottom", nullptr, nullptr, &R::bottom},
    {"left", nullptr, nullptr, &R::left},
    {"right", nullptr, nullptr, &R::right},
    {"top", nullptr, nullptr, &R::top},
    {"status", &WindowPlacement::showCmd, nullptr, nullptr},
};
// Holds names only; WritePlacement looks each one up in kReadOrder. A new key has to go into both
// tables, since a name found only here is skipped without an error.
const char* const kWriteOrder[] = {"length", "flags", "status", "maxX", "maxY", "minX", "minY",
                                   "left", "top", "right", "bottom"};

// The value for a key that is not stored. Coordinates give -1, so with nothing stored all four
// edges are equal and ShowAtStart sees a rectangle without width or height.
int Default(const char* key)
{
    const std::string k = key;
    if (k == "flags")
        return 0;
    if (k == "length")
        return 44;
    if (k == "status")
        return 1;
    return -1;
}

} // namespace

CMainFrame::CMainFrame(CoverageMapperSettings& settings, CoverageStore& store, TargetList& targets)
    : settings_(settings), store_(store), targets_(targets)
{
    // Only a default: onClosed is public, so the owner can replace it before the frame closes.
    onClosed = [] { Application::Quit(0); };
    // onClosed is read after DestroyWindow, so the frame object has to outlive its window.
    OnMessage(kDestroyMessage, [this](std::uintptr_t, std::intptr_t) -> std::intptr_t {
        DestroyWindow();
        if (onClosed)
            onClosed();
        return 0;
    });
    // Wraps a chart operation as a command handler that does nothing while no chart is attached.
    // The pointer is read when the command runs, not here, because SetChart can't have been called
    // during construction.
    auto chart = [this](auto f) {
        return [this, f] {
            if (chart_ != nullptr)
                f(chart_->Chart());
        };
    };
    OnCommand(ID_FILE_NEW, [this] { NewFile(); });
    OnCommand(ID_NEW, [this] { NewFile(); });
    OnCommand(ID_FILE_OPEN, [this] { OpenFile("enl", "Nerivade Coverage Files"); });
    OnCommand(ID_OPEN, [this] { OpenFile("enl", "Nerivade Coverage Files"); });
    OnCommand(ID_IMPORT_MARKS, [this] { OpenFile("txt", "Maptech Files"); });
    OnCommand(ID_EXPORT_MARKS, [] {});
    OnCommand(ID_CLEAR_TRACK, [this] { ClearTrack(); });
    OnCommand(ID_CLEAR_TRACK_BUTTON, [this] { ClearTrack(); });
    OnCommand(ID_EXIT, [this] { OnClose(); });
    OnCommand(ID_FOLDER_SELECTION, [this] { SelectFolder(); });
    OnUpdateCommand(ID_EXPORT_CONFIGURATION, [](CmdUI& ui) { ui.Enable(false); });
    // Auto zoom and auto pan exclude each other. With pan at 1, choosing zoom gives zoom 1 and pan
    // 0; choosing zoom again gives 0 for both, as switching one off does not bring the other back.
    OnCommand(ID_AUTO_ZOOM, [this] {
        Toggle(settings_.autoZoom);
        if (settings_.autoZoom == 1)
            settings_.autoPan = 0;
    });
    OnCommand(ID_AUTO_PAN, [this] {
        Toggle(settings_.autoPan);
        if (settings_.autoPan == 1)
            settings_.autoZoom = 0;
    });
    OnUpdateCommand(ID_AUTO_ZOOM, [this](CmdUI& ui) { ui.SetCheck(settings_.autoZoom == 1); });
    OnUpdateCommand(ID_AUTO_PAN, [this](CmdUI& ui) { ui.SetCheck(settings_.autoPan == 1); });
    OnCommand(ID_VIEW_TOOLBAR, [this] {
        toolBarShown_ = !toolBarShown_;
        ShowControlBar(toolBar_, toolBarShown_);
        RecalcLayout();
    });
    OnUpdateCommand(ID_VIEW_TOOLBAR, [this](CmdUI& ui) { ui.SetCheck(toolBarShown_); });
    const struct {
        int id;
        int CoverageMapperSettings::*field;
    } kSwitches[] = {
        {ID_VIEW_SHIP, &CoverageMapperSettings::shipShown},
        {ID_VIEW_FISH, &CoverageMapperSettings::fishShown},
        {ID_VIEW_TARGETS, &CoverageMapperSettings::targetsShown},
        {ID_VIEW_HF, &CoverageMapperSettings::hfShown},
        {ID_VIEW_LF, &CoverageMapperSettings::lfShown},
    };
    for (const auto& s : kSwitches) {
        // The member pointer is copied into the handlers, because the local table and the loop
        // variable are gone by the time a command runs.
        auto field = s.field;
        OnCommand(s.id, [this, field] { Toggle(settings_.*field); });
        OnUpdateCommand(s.id, [this, field](CmdUI& ui) { ui.SetCheck(settings_.*field == 1); });
    }
    for (int id : {ID_ZOOM_IN, ID_ZOOM_IN_BUTTON})
        OnCommand(id, chart([](CoverageChart& c) { c.ZoomIn(); }));
    for (int id : {ID_ZOOM_OUT, ID_ZOOM_OUT_BUTTON})
        OnCommand(id, chart([](CoverageChart& c) { c.ZoomOut(); }));
    OnCommand(ID_MEASURE_DISTANCE, chart([](CoverageChart& c) { c.SetMeasureMode(0); }));
    OnCommand(ID_MEASURE_AREA, chart([](CoverageChart& c) { c.SetMeasureMode(1); }));
    // Directions count clockwise from north: 0 north, 1 east, 2 south, 3 west.
    OnCommand(ID_PAN_NORTH, chart([](CoverageChart& c) { c.Pan(0); }));
    OnCommand(ID_PAN_EAST, chart([](CoverageChart& c) { c.Pan(1); }));
    OnCommand(ID_PAN_SOUTH, chart([](CoverageChart& c) { c.Pan(2); }));
    OnCommand(ID_PAN_WEST, chart([](CoverageChart& c) { c.Pan(3); }));
    for (int id : {ID_RECENTRE, ID_RECENTRE_BUTTON})
        OnCommand(id, chart([](CoverageChart& c) { c.Recentre(); }));
    const struct {
        int id;
        ColourSlot slot;
    } kColours[] = {
        {ID_COLOUR_SHIP, ShipColour}, {ID_COLOUR_FISH, FishColour}, {ID_COLOUR_TARGET, TargetColour},
        {ID_COLOUR_HF_PORT, HfPortColour}, {ID_COLOUR_HF_STBD, HfStbdColour}, {ID_COLOUR_LF_PORT, LfPortColour},
        {ID_COLOUR_LF_STBD, LfStbdColour}, {ID_COLOUR_NAV, NavColour}, {ID_COLOUR_GRID, GridColour},
        {ID_COLOUR_BACK, BackColour},
    };
    for (const auto& c : kColours) {
        const ColourSlot slot = c.slot;
        OnCommand(c.id, [this, slot] { ChooseColour(slot); });
    }
    OnCommand(ID_COLOUR_RESET, [this] {
        settings_.ResetColours();
        if (chart_ != nullptr)
            chart_->Chart().MakeTools();
    });
    OnCommand(ID_APP_ABOUT, [this] {
        CAboutDlg about(this);
        about.DoModal();
    });
}

CMainFrame::~CMainFrame() = default;

// Returns -1 when a bar can't be made, which reports the creation as failed. The placement is only
// loaded here; the window is neither moved nor shown until ShowAtStart.
int CMainFrame::OnCreate()
{
    toolBar_ = CreateToolBar(kFrameResource, TBSTYLE_FLAT | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY
                                                 | CBRS_SIZE_DYNAMIC);
    if (toolBar_ == nullptr)
        return -1;
    status_ = CreateStatusBar({0, 59137, 59138, 59139});
    if (status_ == nullptr)
        return -1;
    NewCoverageFileName();
    ReadPlacement();
    return 0;
}

// Puts the same name into the settings and the store, so the two agree. The qualified call is
// needed: inside this method the bare name would find the member, which takes no arguments, and
// not the free function.
void CMainFrame::NewCoverageFileName()
{
    settings_.currentFileName = coveragemapper::NewCoverageFileName(settings_.folderName,
                                                                    platform::clock::WallTimeSeconds());
    store_.SetFileName(settings_.currentFileName);
}

void CMainFrame::ReadPlacement()
{
    nerivade::SettingsSection s;
    nerivade::SettingsOpenSection(s, kPlacementSection);
    WindowPlacement p;
    // Fills a local placement key by key, then replaces the stored one as a whole.
    for (const PlacementKey& k : kReadOrder) {
        const int v = nerivade::SettingsReadInt(s, k.key, Default(k.key));
        if (k.field != nullptr)
            p.*(k.field) = v;
        else if (k.point != nullptr)
            (k.key[1] == 'a' ? p.ptMaxPosition : p.ptMinPosition).*(k.point) = v;
        else
            p.rcNormalPosition.*(k.edge) = v;
    }
    placement_ = p;
}

void CMainFrame::WritePlacement()
{
    // Without a window there is nothing to ask, so the placement last read or captured is written
    // back.
    if (HasWindow())
        placement_ = GetWindowPlacement();
    nerivade::SettingsSection s;
    nerivade::SettingsOpenSection(s, kPlacementSection);
    // The outer loop fixes the order of writing and the inner one finds the row with that name.
    // Names are compared as text, since equal literals need not share an address.
    for (const char* key : kWriteOrder)
        for (const PlacementKey& k : kReadOrder)
            if (std::string(k.key) == key)
                nerivade::SettingsWriteInt(s, key, k.PlacementFrom(placement_));
}

void CMainFrame::ShowAtStart()
{
    const auto& r = placement_.rcNormalPosition;
    // Tests only that the rectangle has some width and height. Otherwise, a work area from 0,0 to
    // 1920,1040 puts the frame at left 640, top 260, right 1912 and bottom 1032; if the work area
    // is empty too, the frame stays where it was created.
    if (r.top != r.bottom && r.right != r.left) {
        SetWindowPlacement(placement_);
    } else if (const R work = platform::ui::WorkAreaOf(*this); !work.IsEmpty()) {
        // Never placed yet: Nerivade, which starts the mapper, fills the
        // screen with its menu and tool bars across the top; the chart opens
        // in the lower right, clear of them.
        MoveWindow({work.left + work.Width() / 3, work.top + work.Height() / 4, work.right - 8, work.bottom - 8});
    }
    ShowWindow(placement_.showCmd);
}

void CMainFrame::OnClose()
{
    // The window still exists between hiding and the posted message, so a second close request can
    // arrive. The flag is never cleared, so settings are saved here once and one destroy message
    // is posted.
    if (closing_)
        return;
    closing_ = true;
    // The settings are saved again as the program ends; saved here as well,
    // so that a save the file system refuses is told while the window is up.
    nerivade::SaveSettingsTelling(CoverageMapperSettings::kProfile, [this](const std::string&) {
        WritePlacement();
        settings_.Save();
    });
    // Destroyed once the handler that got here has returned: File > Exit's
    // handler runs inside the menu, which goes with the frame.
    ShowWindow(SW_HIDE);
    // Posted, not sent: a sent message would run the destroy handler inside this call.
    PostMessage(kDestroyMessage);
}

void CMainFrame::SetStatusText(const std::string& text)
{
    if (status_ != nullptr && HasWindow())
        status_->SetPaneText(0, text);
}

// Writes the text at once and starts the hold that ShowChartStatus observes. A later notice
// replaces the text and restarts the time.
void CMainFrame::ShowNotice(const std::string& text)
{
    SetStatusText(text);
    noticeShown_ = true;
    noticeSince_ = platform::clock::TickCount();
}

void CMainFrame::ShowChartStatus(const std::string& text)
{
    // Text that arrives during the hold is dropped, not queued; a later tick brings a newer one.
    // For a notice at tick 5000, the chart is held back at 14999 (9999 ms) and writes again at
    // 15000.
    if (noticeShown_ && platform::clock::TickCount() - noticeSince_ < kNoticeMs)
        return;
    noticeShown_ = false;
    SetStatusText(text);
}

std::string CMainFrame::StatusText() const
{
    return status_ != nullptr ? status_->GetPaneText(0) : std::string();
}

// Any value other than 1 counts as off, in line with the check marks, which test for 1. A setting
// loaded as 5 therefore shows unchecked and becomes 1 on the first toggle.
void CMainFrame::Toggle(int& value)
{
    value = value == 1 ? 0 : 1;
    RedrawRequest();
}

void CMainFrame::RedrawRequest()
{
    if (chart_ != nullptr)
        chart_->Chart().RequestRedraw();
}

void CMainFrame::ChooseColour(ColourSlot slot)
{
    // The picker starts from the current colour, and an empty result leaves the settings and the
    // chart as they are.
    const std::optional<COLORREF> chosen = platform::ui::ChooseColor(settings_.colours[slot], this);
    if (!chosen)
        return;
    // Stored before MakeTools is called, since that call is not given the colour.
    settings_.colours[slot] = *chosen;
    if (chart_ != nullptr)
        chart_->Chart().MakeTools();
}

// Empties the coverage and the targets and takes a new file name, so what is recorded next starts
// apart from the old data. The surface is reset to the chart's present client size.
void CMainFrame::NewFile()
{
    store_.Clear();
    targets_.Clear();
    NewCoverageFileName();
    if (chart_ != nullptr) {
        CoverageChart& c = chart_->Chart();
        c.StartWaiting();
        c.ResetSurface(chart_->GetClientRect().Width(), chart_->GetClientRect().Height());
        c.StartWaiting();
        chart_->Invalidate(false);
    }
}

// Drops only the coverage records. Unlike NewFile it keeps the targets and the current file name.
void CMainFrame::ClearTrack()
{
    store_.Clear();
    if (chart_ != nullptr)
        chart_->Chart().RequestRedraw();
}

void CMainFrame::OpenFile(const std::string& extension, const std::string& filter)
{
    FileDialogRequest request;
    request.title = "Select A Nerivade Coverage File";
    request.filters = {{filter, "*.enl"}};
    request.defaultExtension = extension;
    // True for an empty name as well as one made of spaces, such as "   ". The dialog then gets no
    // initial folder, and NativePath is not called with a blank path.
    const bool blank = settings_.folderName.find_first_not_of(' ') == std::string::npos;
    request.initialFolder = blank ? std::string() : platform::profile::NativePath(settings_.folderName);
    request.flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    request.owner = this;
    const std::optional<FileDialogResult> chosen = ChooseFile(request);
    // Returns before anything is cleared, so a cancelled dialog leaves the current coverage on the
    // chart.
    if (!chosen || chosen->names.empty() || chosen->Path().empty())
        return;
    const std::string path = chosen->Path();
    // Both are emptied before reading, so the file's contents are not mixed with what was loaded
    // or received earlier.
    store_.Clear();
    targets_.Clear();
    CoverageFileReport report;
    const int result = ReadCoverageFile(path, store_, targets_, &report);
    if (chart_ == nullptr)
        return;
    CoverageChart& c = chart_->Chart();
    c.ForgetReferences();
    // A file cut off inside a record can still give 0. It is then shown like a complete one, with
    // a notice in the status bar in place of a message box.
    if (result == 0) {
        c.ShowFromStart();
        if (report.truncated)
            ShowNotice("  " + path + " ends inside a record; what came before it is shown");
        return;
    }
    // Nothing was read: show the empty chart rather than the old picture.
    c.StartWaiting();
    c.ResetSurface(chart_->GetClientRect().Width(), chart_->GetClientRect().Height());
    c.StartWaiting();
    chart_->Invalidate(false);
    platform::process::MessageBox("The coverage file could not be read:\n" + report.problem, kTitle,
                                  platform::process::MB_OK | platform::process::MB_ICONEXCLAMATION);
}

void CMainFrame::SelectFolder()
{
    FolderDialogRequest request;
    request.title = "Choose Folders";
    const bool blank = settings_.folderName.find_first_not_of(' ') == std::string::npos;
    request.initialFolder = blank ? std::string() : platform::profile::NativePath(settings_.folderName);
    request.owner = this;
    // Every version this program runs on has the platform's folder picker.
    if (const std::optional<std::string> folder = ChooseFolder(request))
        settings_.folderName = *folder;
    // Runs after a cancelled dialog too: the folder is then unchanged, but the name is made anew
    // from the present time. Records already in the store are not cleared.
    NewCoverageFileName();
}

} // namespace coveragemapper
