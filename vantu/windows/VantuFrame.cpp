/*
 * Passes the frame's close box, exit command and periodic tick to the application's handlers.
 * Closing has two halves: CloseAfterHandler hides the window and posts a message, and the handler
 * of that message destroys the window and ends the message loop. Window placements are converted
 * to and from the bytes kept in the overall configuration.
 */
#include "vantu/windows/VantuFrame.h"

#include "core/windows/WindowPlacementBytes.h"
#include "platform/ui/Application.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WorkArea.h"


namespace vantu {

namespace {

constexpr unsigned DestroyMessage = platform::ui::WM_APP + 0x11;

} // namespace

VantuFrame::VantuFrame(Handlers handlers) : handlers_(std::move(handlers))
{
    OnCommand(ExitWithoutSavingCommand, [this] {
        if (handlers_.exitWithoutSaving)
            handlers_.exitWithoutSaving();
    });
    OnMessage(DestroyMessage, [this](std::uintptr_t, std::intptr_t) -> std::intptr_t {
        DestroyWindow();
        platform::ui::Application::Quit(0);
        return 0;
    });
}

VantuFrame::~VantuFrame() = default;

void VantuFrame::OnStartupPhase(int phase)
{
    // Without a periodic handler no timer is started.
    if (phase == 2 && handlers_.periodic)
        SetTimer(PeriodicTimer, PeriodicMs);
}

void VantuFrame::OnTimer(unsigned id)
{
    if (id == PeriodicTimer && handlers_.periodic)
        handlers_.periodic();
    else
        MdiFrameWindow::OnTimer(id);
}

void VantuFrame::OnClose()
{
    // A handler takes over completely: the window stays until something calls CloseAfterHandler.
    if (handlers_.close)
        handlers_.close();
    else
        CloseAfterHandler();
}

void VantuFrame::CloseAfterHandler()
{
    // Stops the tick first, so that no periodic work starts between hiding and destruction.
    KillTimer(PeriodicTimer);
    ShowWindow(platform::ui::SW_HIDE);
    PostMessage(DestroyMessage);
}

OverallConfig::Placement VantuFrame::ToBytes(const platform::ui::WindowPlacement& p) { return PlacementToBytes(p); }

platform::ui::WindowPlacement VantuFrame::FromBytes(const OverallConfig::Placement& bytes)
{
    return PlacementFromBytes(bytes);
}

OverallConfig::Placement VantuFrame::GetPlacement() const { return ToBytes(GetWindowPlacement()); }

bool VantuFrame::ApplyPlacement(const OverallConfig::Placement& bytes)
{
    // False means the window was left as it was, either because the record says hidden or because
    // the placement was refused.
    const platform::ui::WindowPlacement p = FromBytes(bytes);
    // A hidden start would leave the operator without a window.
    if (p.showCmd == platform::ui::SW_HIDE || !SetWindowPlacement(p))
        return false;
    ShowWindow(p.showCmd);
    return true;
}

void VantuFrame::ShowMaximized()
{
    // Where no window manager maximises a window, the work area is what
    // maximised looks like.
    const platform::draw::Rect work = platform::ui::WorkAreaOf(*this);
    // An empty work area would shrink the window to nothing, so the move is skipped.
    if (work.Width() > 0 && work.Height() > 0)
        MoveWindow(work);
    ShowWindow(platform::ui::SW_SHOWMAXIMIZED);
}

} // namespace vantu
