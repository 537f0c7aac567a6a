/*
 * Runs a listening link on its own thread: Start makes the queue and the thread once, Post puts
 * records on that queue, and the shared link loop sends them. The connected flag in state_ ties
 * the two sides together: the link sets it, and both Post and the per-pass callback read it. That
 * callback decides whether to launch the mapper and tells the loop how soon to call again. SetHost
 * has to come before Start, which does nothing without a host.
 */
#include "recording/CoverageMapperLink.h"

#include "core/MessageQueue.h"
#include "core/NetworkSettings.h"
#include "core/SonarMessageHeader.h"
#include "display/GeneralSettings.h"
#include "platform/clock/Clock.h"
#include "platform/process/Program.h"
#include "platform/process/WindowTitleRegistry.h"
#include "recording/AuxiliaryLink.h"
#include "recording/TopsideHost.h"

#include <chrono>

namespace nerivade {

CoverageMapperLink::CoverageMapperLink()
    : launcher_([](const std::string& name) { return platform::process::StartProgram(name).has_value(); })
{
}

CoverageMapperLink::~CoverageMapperLink()
{
    Stop();
}

CoverageMapperLink& CoverageMapperLink::Instance()
{
    static CoverageMapperLink link;
    return link;
}

void CoverageMapperLink::Start()
{
    std::lock_guard<std::mutex> lock(lock_);
    if (!host_ || host_->SystemType() == 17 || host_->SystemType() == 19 || (flags_ & 1))
        return;
    // Stop leaves this bit set, so a Start after it does nothing.
    flags_ |= 1;
    const NetworkSettings table = host_->LinkTable();
    AuxiliaryQueueThreadStart(queue_, thread_, stop_, QueueSize, [this, endpoint = table[NetworkSettings::CoverageMap]] {
        AuxiliaryLink link(endpoint, 0, ESocket::TcpServer, {&state_.connected, &state_.stats, &state_.failures},
                           stop_);
        AuxiliaryLink::LoopOptions options;
        // While no mapper is connected and mapping is on, the link looks for
        // its window and starts it when it is due.
        options.eachPass = [this] {
            if (state_.connected.load() != 0 || host_->General().CoverageMapping == 0)
                return -1;
            return StartMapperIfMissing();
        };
        link.RunQueueLoop(queue_.load(), options);
    });
}

int CoverageMapperLink::StartMapperIfMissing()
{
    if (platform::process::WindowTitleRegistry::IsRegistered(MapperWindowTitle))
        return static_cast<int>(WindowLookMs);
    // One start at a time: a mapper that is still coming up, or a program
    // that is missing, is not started again on every pass.
    const std::uint32_t now = platform::clock::TickCount();
    if (launched_) {
        const std::uint32_t wait = lastLaunchStarted_ ? StartedGraceMs : FailedRetryMs;
        // Unsigned subtraction keeps the age right when the tick count wraps. A start that failed
        // at tick 10000 and is looked at again at 12000 gives 2000 < 5000, so the next look is due
        // in 3000 ms.
        if (now - lastLaunchTick_ < wait)
            return static_cast<int>(wait - (now - lastLaunchTick_));
    }
    launched_ = true;
    lastLaunchTick_ = now;
    lastLaunchStarted_ = launcher_ && launcher_(MapperProgram);
    if (lastLaunchStarted_) {
        // Gives the new program up to 1 s, in 10 ms steps so that a stop cuts it short.
        for (int i = 0; i < 100 && !stop_.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return static_cast<int>(lastLaunchStarted_ ? StartedGraceMs : FailedRetryMs);
}

void CoverageMapperLink::Stop()
{
    std::lock_guard<std::mutex> lock(lock_);
    AuxiliaryQueueThreadStop(queue_, thread_, stop_);
}

int CoverageMapperLink::Post(SonarMessage* message)
{
    if (state_.connected.load() == 0) {
        SonarMessageFree(message);
        return -1;
    }
    // Before Start the queue is null; the call then refuses the message and frees it.
    return AuxiliaryQueuePost(queue_.load(), message);
}

int CoverageMapperLinkPost(SonarMessage* message)
{
    return CoverageMapperLink::Instance().Post(message);
}

} // namespace nerivade
