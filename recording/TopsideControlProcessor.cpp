#include "recording/TopsideControlProcessor.h"

#include "core/MessageProcessor.h"
#include "core/SonarMessageHeader.h"
#include "recording/TopsideHost.h"
#include "recording/TopsideServer.h"

namespace nerivade {

TopsideControlProcessor::TopsideControlProcessor(TopsideServer& server) : server_(server)
{
    if (server_.Host() && server_.Host()->CommandHub()) {
        server_.Host()->CommandHub()->AddObserver(this);
        registered_ = true;
    }
}

TopsideControlProcessor::~TopsideControlProcessor()
{
    if (registered_)
        server_.Host()->CommandHub()->RemoveObserver(this);
}

void TopsideControlProcessor::OnMessage(SonarMessage* message, int, int)
{
    if (!message)
        return;
    const SonarMessageHeader h = SonarMessageGetHeader(message);
    if (h.commandType == CommandTypeSet || h.commandType == CommandTypeQuery)
        return;
    for (int i = 0; i < TopsideServer::ClientLinks; ++i) {
        if (!server_.Serves(i) || (h.clientLink != 0 && h.clientLink != i + 1))
            continue;
        SonarMessage* copy = SonarMessageClone(message);
        // A full queue refuses the copy; the hub goes on at once, so one
        // stalled client never delays the replies of the others.
        if (copy && server_.PostCommand(i, copy) != 0)
            ++server_.State(i).commandFailures;
    }
}

} // namespace nerivade
