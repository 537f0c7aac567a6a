/*
 * Closes the held endpoint before the owning pointer deletes it; null is skipped.
 */
#include "core/SonarMessageHandler.h"

#include "core/ESocket.h"

namespace nerivade {

SonarMessageHandler::SonarMessageHandler(ESocket* socket) : socket_(socket) {}

SonarMessageHandler::~SonarMessageHandler()
{
    if (socket_)
        socket_->Close(true);
}

} // namespace nerivade
