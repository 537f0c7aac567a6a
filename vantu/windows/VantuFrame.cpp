#include "vantu/windows/VantuFrame.h"

#include "core/LittleEndian.h"
#include "platform/ui/Application.h"
#include "platform/ui/Messages.h"

#include <span>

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
    if (handlers_.close)
        handlers_.close();
    else
        CloseAfterHandler();
}

void VantuFrame::CloseAfterHandler()
{
    KillTimer(PeriodicTimer);
    ShowWindow(platform::ui::SW_HIDE);
    PostMessage(DestroyMessage);
}

OverallConfig::Placement VantuFrame::ToBytes(const platform::ui::WindowPlacement& p)
{
    OverallConfig::Placement bytes{};
    const int words[11] = {p.length,
                           p.flags,
                           p.showCmd,
                           p.ptMinPosition.x,
                           p.ptMinPosition.y,
                           p.ptMaxPosition.x,
                           p.ptMaxPosition.y,
                           p.rcNormalPosition.left,
                           p.rcNormalPosition.top,
                           p.rcNormalPosition.right,
                           p.rcNormalPosition.bottom};
    static_assert(sizeof words == OverallConfig::PlacementBytes);
    for (std::size_t i = 0; i < 11; ++i)
        nerivade::LeWriteI32(std::span<std::uint8_t>(bytes), i * 4, words[i]);
    return bytes;
}

platform::ui::WindowPlacement VantuFrame::FromBytes(const OverallConfig::Placement& bytes)
{
    const std::span<const std::uint8_t> b(bytes);
    auto word = [&](std::size_t i) { return nerivade::LeReadI32(b, i * 4); };
    platform::ui::WindowPlacement p;
    p.length = word(0);
    p.flags = word(1);
    p.showCmd = word(2);
    p.ptMinPosition = {word(3), word(4)};
    p.ptMaxPosition = {word(5), word(6)};
    p.rcNormalPosition = {word(7), word(8), word(9), word(10)};
    return p;
}

OverallConfig::Placement VantuFrame::GetPlacement() const { return ToBytes(GetWindowPlacement()); }

bool VantuFrame::ApplyPlacement(const OverallConfig::Placement& bytes)
{
    const platform::ui::WindowPlacement p = FromBytes(bytes);
    // A hidden start would leave the operator without a window.
    if (p.showCmd == platform::ui::SW_HIDE || !SetWindowPlacement(p))
        return false;
    ShowWindow(p.showCmd);
    return true;
}

void VantuFrame::ShowMaximized() { ShowWindow(platform::ui::SW_SHOWMAXIMIZED); }

} // namespace vantu
