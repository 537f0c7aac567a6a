/*
 * Joins one socket connection to the hubs. The constructors reset the statistics and build the
 * framing handler, which shares the link's state by pointer; Start then makes the send queue,
 * joins the observed hub and opens the connection. Outgoing messages reach OnMessage from that
 * hub, are copied into the queue and wake the select thread. The destructor cuts off the hub
 * first, then the select thread, and frees handler and queue last.
 */
#include "core/NetworkIO.h"

#include "core/LinkStatistics.h"
#include "core/MessageProcessor.h"
#include "core/MessageQueue.h"
#include "core/SettingsSection.h"
#include "core/SocketIO.h"
#include "core/SocketIOManager.h"
#include "core/SonarMessageHeader.h"
#include "core/SonarSocketMessageHandler.h"

#include <atomic>

namespace nerivade {

namespace {
// Null selects the global manager. Start, OnMessage and the destructor each ask anew, so a change
// must not fall within a link's life.
std::atomic<SocketIOManager*> socketManager{nullptr};
}

NetworkIO::NetworkIO(int statisticsSlot, bool timeSync, const LinkEndpoint& endpoint, MessageProcessor* hub,
                     int linkId)
    : hub_(hub), linkId_(linkId), endpoint_(endpoint), statistics_(&LinkStatisticsSlot(statisticsSlot)),
      timeSync_(timeSync)
{
    statistics_->ResetForNewLink();
    SonarSocketMessageHandler::Link link;
    link.hub = hub;
    link.linkId = linkId;
    link.statistics = statistics_;
    link.linkState = &linkState_;
    link.timeSync = timeSync;
    handler_ = std::make_unique<SonarSocketMessageHandler>(link);
}

NetworkIO::NetworkIO(LinkStatistics* statistics, bool timeSync, const LinkEndpoint& endpoint,
                     MessageProcessor* hub, int linkId, const HandlerFactory& makeHandler,
                     int defaultAliveTimeoutMs)
    : hub_(hub), linkId_(linkId), endpoint_(endpoint), statistics_(statistics),
      defaultAliveTimeoutMs_(defaultAliveTimeoutMs), aliveTimeoutMs_(defaultAliveTimeoutMs), timeSync_(timeSync)
{
    statistics_->ResetForNewLink();
    SonarSocketMessageHandler::Link link;
    link.hub = hub;
    link.linkId = linkId;
    link.statistics = statistics_;
    link.linkState = &linkState_;
    link.timeSync = timeSync;
    handler_ = makeHandler(link);
}

NetworkIO::~NetworkIO()
{
    // OnMessage puts into the queue that is freed below, so the link leaves the hub before
    // anything else goes.
    if (observed_)
        observed_->RemoveObserver(this);
    // Released under the socket layer's lock: once this returns the select
    // thread no longer touches the connection or the handler.
    SocketManager().Release(connection_);
    connection_ = nullptr;
    handler_.reset();
    if (sendQueue_) {
        // Queue entries point to messages this link owns, so each one is freed before its entry is
        // popped.
        while (MessageQueueEntry* entry = MessageQueuePeek(sendQueue_)) {
            SonarMessageFree(static_cast<SonarMessage*>(entry->data));
            MessageQueuePop(sendQueue_, 0);
        }
        MessageQueueFree(sendQueue_);
    }
}

void NetworkIO::UseSocketManager(SocketIOManager* manager)
{
    socketManager = manager;
}

SocketIOManager& NetworkIO::SocketManager()
{
    SocketIOManager* m = socketManager.load();
    return m ? *m : SocketIOManager::Instance();
}

void NetworkIO::StopSocketThread()
{
    SocketManager().StopThread();
}

void NetworkIO::SetTimeSync(bool on)
{
    timeSync_ = on;
    handler_->SetTimeSync(on);
}

void NetworkIO::Start(MessageProcessor* observed)
{
    // With a queue size of 0 there is no queue, and OnMessage then drops what it gets. The queue
    // is made before the link joins the hub, so the first message already finds it.
    if (endpoint_.queueSize > 0 && !sendQueue_) {
        sendQueue_ = MessageQueueCreate(1, static_cast<std::uint32_t>(endpoint_.queueSize));
        handler_->SetSendQueue(sendQueue_);
    }
    SocketIOManager& manager = SocketManager();
    manager.StartThread();
    if (observed && !observed_) {
        observed_ = observed;
        observed->AddObserver(this);
    }
    SettingsSection network;
    SettingsOpenSection(network, "Network");
    aliveTimeoutMs_ = SettingsReadInt(network, "AliveTimeout", defaultAliveTimeoutMs_);

    connection_ = manager.OpenClient(endpoint_.hostName, endpoint_.port, endpoint_.sendBufferSize,
                                     endpoint_.receiveBufferSize, handler_.get(), ReconnectIntervalMs, 0,
                                     /*refuseOwnPorts=*/true);
    if (connection_) {
        connection_->SetAliveTimeouts(aliveTimeoutMs_, aliveTimeoutMs_);
        if (endpoint_.noDelay)
            connection_->SetNoDelay(true);
    }
}

void NetworkIO::OnMessage(SonarMessage* message, int source, int)
{
    // A reply that came in on the command link (source 1, link identifier 1) stops here instead of
    // going back to the sonar; a topside command with source 3 passes.
    if (!message || source == linkId_ || !sendQueue_)
        return;
    // Exactly the message its header announces; a block that holds less is
    // not a message the sonar could frame.
    if (!SonarMessageIsComplete(message))
        return;
    SonarMessage* copy = SonarMessageCreate(SonarMessageGetHeader(message), SonarMessagePayload(message));
    if (!copy)
        return;
    const auto length = static_cast<std::int32_t>(SonarMessageBytes(copy).size());
    // If the put fails, the copy is still owned here and is freed; the message is then lost for
    // this link without a report.
    if (MessageQueuePut(sendQueue_, 0, length, copy) != kMessageQueuePut)
        SonarMessageFree(copy);
    else
        SocketManager().Wake(); // the select thread sends it now, not after its wait
}

} // namespace nerivade
