/*
 * One worker thread takes posted messages from a queue and sends them over a listening TCP socket.
 * Start creates queue and thread under the lock and Stop tears both down under it, while Post
 * reaches the queue through an atomic pointer without the lock.
 */
#include "recording/TargetOutputLink.h"

#include "core/MessageQueue.h"
#include "core/NetworkSettings.h"
#include "core/SonarMessageHeader.h"
#include "recording/AuxiliaryLink.h"
#include "recording/TopsideHost.h"

namespace nerivade {

TargetOutputLink::~TargetOutputLink()
{
    Stop();
}

TargetOutputLink& TargetOutputLink::Instance()
{
    static TargetOutputLink link;
    return link;
}

void TargetOutputLink::Start()
{
    std::lock_guard<std::mutex> lock(lock_);
    // Stop leaves the started bit set, so a Start after a Stop does nothing. Without a host there
    // is no link table to take the endpoint from.
    if ((flags_ & 1) || !host_)
        return;
    flags_ |= 1;
    const NetworkSettings table = host_->LinkTable();
    AuxiliaryQueueThreadStart(queue_, thread_, stop_, QueueSize, [this, endpoint = table[NetworkSettings::TargetData]] {
        AuxiliaryLink link(endpoint, 0, ESocket::TcpServer, {&state_.connected, &state_.stats, &state_.failures},
                           stop_);
        AuxiliaryLink::LoopOptions options;
        options.holdWhileClosed = true;
        link.RunQueueLoop(queue_.load(), options);
    });
}

void TargetOutputLink::Stop()
{
    std::lock_guard<std::mutex> lock(lock_);
    AuxiliaryQueueThreadStop(queue_, thread_, stop_);
}

int TargetOutputLink::Post(SonarMessage* message)
{
    return AuxiliaryQueuePost(queue_.load(), message);
}

int TargetOutputPost(SonarMessage* message)
{
    return TargetOutputLink::Instance().Post(message);
}

} // namespace nerivade
