/*
 * Takes the port access mode from the platform and keeps one shared neutral host.
 */
#include "recording/PrintHost.h"

#include "platform/serial/ParallelPort.h"

namespace nerivade {

int PrintHost::PortAccessMode() const
{
    return platform::serial::HasDirectPortAccess() ? 1 : 0;
}

PrintHost& PrintHost::Neutral()
{
    static PrintHost host;
    return host;
}

} // namespace nerivade
