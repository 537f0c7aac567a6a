#include "mainframe/CMainFrame.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <thread>

#include "core/NetworkIO.h"
#include "core/NetworkLinks.h"
#include "core/SonarIF.h"
#include "core/app/ApplicationModules.h"
#include "core/app/ApplicationState.h"
#include "display/DisplayParameterStore.h"
#include "display/DisplayProcessingParameters.h"
#include "display/windows/CSubBottomWindow.h"
#include "core/windows/CColorStatusBar.h"
#include "mainframe/MainFrameDialogs.h"
#include "mainframe/MainFrameHost.h"
#include "mainframe/MainFrameToolBars.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"

namespace nerivade {

namespace {

constexpr int kSonarOnMessage = 120;
constexpr int kMainFrameSource = 3;
// The close message the periodic update posts to the frame itself.
constexpr unsigned kCloseMessage = platform::ui::WM_APP + 0x10;
constexpr unsigned kStandInTimer = 1;
// Closes the frame after the handler that ran the shut-down has returned.
constexpr unsigned kDestroyMessage = platform::ui::WM_APP + 0x11;

bool InList(int type, std::initializer_list<int> list) { return std::find(list.begin(), list.end(), type) != list.end(); }

// The dual side-scan types of the layout rules.
bool DualLayoutType(int t)
{
    return InList(t, {0, 4, 10, 13, 14, 15, 20, 22, 26, 28, 29, 32, 34}) || (t >= 37 && t <= 47) || (t >= 50 && t <= 53);
}

}  // namespace

CMainFrame::CMainFrame(MainFrameHost& host) : host_(host)
{
    m_paneState.fill(kPaneStateUnknown);
    OnCommand(1033, [this] { OnExitNoSave(); });
    OnCommand(57665, [this] { OnAppExit(); });
    OnCommand(1031, [this] {
        host_.OpenConfiguration(false);
        ReloadOpenDialogs();
    });
    OnCommand(1032, [this] { host_.SaveConfigurationAs(); });
    OnCommand(32834, [this] { ResetLayout(false); });
    OnCommand(32855, [this] { ResetLayout(false); });
    OnCommand(57664, [this] { host_.OnAppAbout(); });
    OnMessage(kDestroyMessage, [this](std::uintptr_t, std::intptr_t) -> std::intptr_t {
        DestroyWindow();
        platform::ui::Application::Quit(0);
        return 0;
    });
    OnMessage(kCloseMessage, [this](std::uintptr_t, std::intptr_t) -> std::intptr_t {
        OnClose();
        return 0;
    });
    dialogs_ = std::make_unique<MainFrameDialogs>(*this);
    BindMenuCommands();
    BindToolBarCommands();
    ResetLayout(true);
}

// The dialogs go first, while the frame's window still holds theirs.
CMainFrame::~CMainFrame() { dialogs_->DestroyAll(); }

int CMainFrame::OnCreate()
{
    // The display window fills the client area and Nerivade opens no child
    // documents, so the frame builds no child-window area: one beside the
    // display window would only take its room.
    if (FrameWindow::OnCreate() != 0)
        return -1;
    // The tool bars and the main status bar of the system type's layout.
    toolBars_ = std::make_unique<MainFrameToolBars>();
    if (const int result = toolBars_->Create(*this, host_.State().SystemType.load()); result != 0)
        return result;
    m_wndToolBar1 = toolBars_->Bar(0).Bar();
    m_wndToolBar2 = toolBars_->Bar(1).Bar();
    m_wndToolBar3 = toolBars_->Bar(2).Bar();
    m_wndToolBar4 = toolBars_->Bar(3).Bar();
    m_wndStatusBar = toolBars_->StatusBar();
    const int second[] = {platform::ui::ID_SEPARATOR};
    auto* bar2 = static_cast<CColorStatusBar*>(AddStatusBar(std::make_unique<CColorStatusBar>(), second, 0xE802));
    if (!m_wndStatusBar || !bar2)
        return -1;
    bar2->AddDefaultPaneInfos();
    m_wndStatusBar2 = bar2;
    EnableToolTips();
    if (!m_pDisplayWindow)
        SetTimer(kStandInTimer, 200);
    return 0;
}

void CMainFrame::SetDisplayWindow(CSubBottomWindow* window)
{
    m_pDisplayWindow = window;
    SetClientPlacedByFrame(window != nullptr);
    if (window)
        KillTimer(kStandInTimer);
    else
        SetTimer(kStandInTimer, 200);
}

std::string CMainFrame::OnToolTipText(int controlId) { return MainFrameToolTip(controlId); }

void CMainFrame::OnTimer(unsigned id)
{
    // The display window's timer drives the periodic update; until one is
    // attached the frame drives it itself.
    if (id == kStandInTimer && !m_pDisplayWindow && !shutDown_)
        PeriodicUpdate();
}

void CMainFrame::OnSize(int type, int cx, int cy)
{
    cy = std::clamp(cy, 200, 1200);
    MdiFrameWindow::OnSize(type, cx, cy);
    m_lastSizeType = type;
    m_lastSizeCx = cx;
    m_lastSizeCy = cy;
    if (!m_pDisplayWindow)
        return;
    // The display window fills the room between the tool bars and the status
    // bars as they lie: tool bars wrapped into a second row on a narrow
    // window and status bars grown by rows for their long lines take theirs,
    // so the control pages at the window's foot stay in sight. (A size taken
    // before the menu showed counts the menu's height too: the room itself
    // is what counts.)
    const platform::draw::Rect area = GetClientArea();
    const int avail = std::clamp(area.Height(), 0, std::max(0, cy - area.top));
    m_pDisplayWindow->Resize(type, cx, avail);
    // No room left: the window keeps its place with no height.
    PlaceClient({0, area.top, cx, area.top + avail});
}

void CMainFrame::ResetLayout(bool fromConstructor)
{
    ApplicationState& app = host_.State();
    m_bControlPagesShown = 1;
    app.splitFraction[3] = 0.5f;
    app.splitFraction[4] = 0.5f;
    if (!fromConstructor) {
        const int t = app.SystemType.load();
        ShowToolBars(ToolBarFamilyForReset(t));
        if (DualLayoutType(t)) {
            app.splitFraction[1] = app.splitFraction[2] = 0.16f;
            const int mask = app.SideScanOnMask.load();
            app.splitFraction[0] = mask == 1 ? 0.0f : mask == 2 ? 1.0f : 0.5f;
        } else if (InList(t, {1, 12, 18, 27, 30, 33})) {
            app.splitFraction[1] = 0.0f;
            app.splitFraction[2] = 0.08f;
            app.splitFraction[0] = 0.0f;
        } else if (t == 16) {
            app.splitFraction[1] = app.splitFraction[2] = 0.16f;
            app.splitFraction[0] = 0.5f;
        }
    }
    if (!fromConstructor && m_pDisplayWindow) {
        // The control pages the display window has are shown again (as far as
        // its type has built them); View's "Toolbar" and "Control dialogs"
        // items get their check marks back.
        m_pDisplayWindow->ShowControlPages(1);
        platform::ui::Menu view = GetMenu().GetSubMenu(1);
        view.CheckMenuItem(1, platform::ui::MF_BYPOSITION | platform::ui::MF_CHECKED);
        view.CheckMenuItem(2, platform::ui::MF_BYPOSITION | platform::ui::MF_CHECKED);
    }
    if (m_lastSizeCx > 0 && m_lastSizeCy > 0) {
        app.layoutReset = 1;
        ForceRelayout();
        app.layoutReset = 0;
    }
}

void CMainFrame::ForceRelayout()
{
    if (m_lastSizeCx <= 0 || m_lastSizeCy <= 0)
        return;
    const int type = m_lastSizeType, cx = m_lastSizeCx, cy = m_lastSizeCy;
    OnSize(type, cx - 1, cy);
    OnSize(type, cx, cy);
}

int CMainFrame::PeriodicUpdate()
{
    // A demanded restart closes the frame; the rest of the update still runs.
    if (host_.State().exitRequest.load() == 1 && !shutDown_)
        PostMessage(kCloseMessage);
    PeriodicToolBarValues();
    UpdateStatusText();
    ServiceDialogs();
    return 0;
}

void CMainFrame::OnClose()
{
    if (shutDown_)
        return;
    host_.SaveConfiguration();
    ShutdownSequence();
}

void CMainFrame::OnAppExit()
{
    if (shutDown_)
        return;
    host_.SaveConfigurationAs();  // the file is written only when the user confirms
    // The system's request to end ended the save dialog: what the operator
    // set is kept in the current file, as the close box keeps it.
    if (closeFromOutside_ && !shutDown_)
        host_.SaveConfiguration();
    ShutdownSequence();
}

bool CMainFrame::CloseFromOutside()
{
    closeFromOutside_ = true;
    if (platform::ui::Dialog::EndAllModal())
        return false;
    OnClose();
    return true;
}

void CMainFrame::OnExitNoSave()
{
    if (shutDown_)
        return;
    ShutdownSequence();
}

void CMainFrame::SendSonarOff()
{
    SonarIF& sonar = SonarIF::Instance();
    const int count = std::min(sonar.GetNumSonars(), 3);
    for (int i = 0; i < count; ++i) {
        // The live settings stay as they are: only the sonar is told to stop.
        SubsystemSettings copy = sonar.GetSettings(i);
        if (copy.EnableControl == 0 || copy.SonarOn != 1)
            continue;
        const std::int32_t off = 0;
        NetworkLinks::Instance().SendCommand(&off, 4, kSonarOnMessage, 0, 0, copy.SubSystem, kMainFrameSource);
    }
}

void CMainFrame::ShutdownSequence()
{
    if (shutDown_)
        return;  // an exit that waited in a dialog while another ran
    shutDown_ = true;
    SendSonarOff();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // lets the off commands leave
    NetworkIO::StopSocketThread();
    host_.UseTemporaryProfile();
    host_.Modules().SetRunningCounter(0);
    host_.Modules().StopAll();
    // Every module thread is joined here rather than given a fixed time to end.
    host_.ShutdownModules();
    // Closed after the handler that got here has returned (a menu item's
    // handler must not destroy the window that holds the menu).
    ShowWindow(platform::ui::SW_HIDE);
    PostMessage(kDestroyMessage);
}

}  // namespace nerivade
