/*
 * Passes the sonar controller's calls on to the link manager, keeping no state but a reference to
 * it, so the NetworkLinks object must outlive this one.
 */
#include "core/app/SonarCommandRoute.h"

#include "core/NetworkLinks.h"

namespace nerivade {

namespace {
constexpr int kControllerSource = 1;
}

int SonarCommandRoute::GetConnectionCounter() const
{
    // The whole status record is fetched afresh on each call, so the counter is never a cached
    // one.
    NetworkStatus status;
    links_.GetLinkState(status);
    return status.command.connectionCounter;
}

int SonarCommandRoute::SendCommand(const void* payload, int length, int messageType, int channel, int commandType,
                                   int subsystem)
{
    return links_.SendCommand(payload, length, messageType, channel, commandType, subsystem, kControllerSource);
}

// The hub stays owned by the link manager; callers must not delete it.
MessageProcessor* SonarCommandRoute::CommandHub() { return &links_.CommandHub(); }

int SonarCommandRoute::PostToDataHub(SonarMessage* message, int source)
{
    return links_.DataHub().Post(message, source, 0);
}

}  // namespace nerivade
