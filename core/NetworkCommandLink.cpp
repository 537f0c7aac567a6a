/*
 * Passes the controller's calls straight to the link manager and keeps nothing but a reference to
 * it, so the manager must outlive this object.
 */
#include "core/NetworkCommandLink.h"

#include "core/MessageTypes.h"
#include "core/NetworkLinks.h"

namespace nerivade {

int NetworkCommandLink::GetConnectionCounter() const
{
    // GetLinkState writes nothing before the manager's first Start; the counter is then that of a
    // fresh NetworkStatus.
    NetworkStatus status;
    links_.GetLinkState(status);
    return status.command.connectionCounter;
}

int NetworkCommandLink::SendCommand(const void* payload, int length, int messageType, int channel, int commandType,
                                    int subsystem)
{
    return links_.SendCommand(payload, length, messageType, channel, commandType, subsystem,
                              MessageSourceTopsideCommand);
}

MessageProcessor* NetworkCommandLink::CommandHub() { return &links_.CommandHub(); }

int NetworkCommandLink::PostToDataHub(SonarMessage* message, int source)
{
    return links_.DataHub().Post(message, source, 0);
}

} // namespace nerivade
