/*
 * Ties a network link to its statistics slot and to the handler that will decode its messages. The
 * constructor gives the base and the handler the same slot, and Open starts the link and reports 1
 * if a connection exists, else 0.
 */
#include "core/acquisition/NetworkIO.h"

#include "core/acquisition/LinkStatistics.h"
#include "core/acquisition/SonarSocketMessageHandler.h"

namespace vantu {

NetworkIO::HandlerFactory NetworkIO::VantuHandler(std::uint8_t protocolVersion)
{
    // The version is captured by value because the returned factory outlives this call.
    return [protocolVersion](const nerivade::SonarSocketMessageHandler::Link& link, LinkStatistics* statistics) {
        return std::make_unique<SonarSocketMessageHandler>(link, statistics, protocolVersion);
    };
}

NetworkIO::NetworkIO(int statisticsSlot, bool timeSync, const LinkEndpoint& endpoint,
                     nerivade::MessageProcessor* hub, int linkId, const HandlerFactory& makeHandler)
    : nerivade::NetworkIO(&LinkStatisticsSlot(statisticsSlot), timeSync, endpoint.ToCore(), hub, linkId,
                          [&makeHandler, statisticsSlot](const nerivade::SonarSocketMessageHandler::Link& link) {
                              // makeHandler is held by reference, so this lambda may run only
                              // while the caller's factory exists.
                              return makeHandler(link, &LinkStatisticsSlot(statisticsSlot));
                          },
                          DefaultAliveTimeoutMs),
      statistics_(&LinkStatisticsSlot(statisticsSlot))
{
    statistics_->ResetForNewLink();
}

int NetworkIO::Open(nerivade::MessageProcessor* observed)
{
    Start(observed);
    return GetConnection() ? 1 : 0;
}

} // namespace vantu
