#pragma once
// One of Vantu's two sonar links: the core link (a client connection of the
// socket layer, the hub it posts to, a send queue filled from the hub it
// observes) with a Vantu framing handler, Vantu's statistics record and the
// alive time-out "Network"/"AliveTimeout" (default 6000 ms).

#include "core/NetworkIO.h"
#include "core/acquisition/LinkEndpoint.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace vantu {

class LinkStatistics;
class MessageProcessor;

class NetworkIO : public nerivade::NetworkIO {
public:
    static constexpr int DefaultAliveTimeoutMs = 6000;

    // Makes the link's handler (Vantu's, or another program's own).
    using HandlerFactory = std::function<std::unique_ptr<nerivade::SonarSocketMessageHandler>(
        const nerivade::SonarSocketMessageHandler::Link&, LinkStatistics*)>;

    // The handler Vantu uses: version 13 in the headers it builds.
    static HandlerFactory VantuHandler(std::uint8_t protocolVersion = 13);

    NetworkIO(int statisticsSlot, bool timeSync, const LinkEndpoint& endpoint, nerivade::MessageProcessor* hub,
              int linkId, const HandlerFactory& makeHandler = VantuHandler());

    // Opens the link, observing `observed` (null: the link only receives).
    // 0 when the connection cannot be created.
    int Open(nerivade::MessageProcessor* observed);

    LinkStatistics& GetVantuStatistics() const { return *statistics_; }

private:
    LinkStatistics* statistics_;
};

} // namespace vantu
