/*
 * Fills in this program's parameters for the shared link manager and hands out one manager built
 * from them. Links() calls the socket manager first, then builds the links on its first call and
 * returns the same object afterwards.
 */
#include "subbottom/SubBottomLinks.h"

#include "subbottom/SubBottomLinkHandler.h"

namespace subbottom {

vantu::NetworkLinks::Variant SubBottomLinkVariant()
{
    vantu::NetworkLinks::Variant v;
    v.protocolVersion = SubBottomLinkHandler::ProtocolVersion;
    v.queueSizeDefault = 200;
    v.idleIntervalMs = 50;
    v.filter = false;
    v.timeSyncKey = "TimeSyncEnable";
    v.makeHandler = SubBottomLinkHandler::Factory();
    return v;
}

vantu::NetworkLinks& Links()
{
    (void)nerivade::NetworkIO::SocketManager();
    static vantu::NetworkLinks links(SubBottomLinkVariant());
    return links;
}

int CommandLinkCounter(vantu::NetworkLinks& links)
{
    vantu::NetworkStatus status;
    links.GetLinkState(status);
    return status.command.connectionCounter;
}

} // namespace subbottom
