#pragma once
// One link to the sonar electronics (the command link or the data link): a
// client connection of the socket layer with its SonarSocketMessageHandler,
// the hub that receives what the sonar sends, and a send queue filled from
// the hub it observes.
//
// The handler shares the link's hub, identifier, send queue, statistics and
// state (given at construction).

#include "core/LinkEndpoint.h"
#include "core/MessageObserver.h"
#include "core/SonarSocketMessageHandler.h"

#include <atomic>
#include <functional>
#include <memory>

namespace nerivade {

class LinkStatistics;
class MessageProcessor;
class SocketIO;
class SocketIOManager;
struct MessageQueue;

class NetworkIO : public MessageObserver {
public:
    enum LinkState { LinkNew = 0, LinkDisconnected = 1, LinkConnected = 2 };

    static constexpr int ReconnectIntervalMs = 10000;
    static constexpr int DefaultAliveTimeoutMs = 16000;

    // statisticsSlot 0 … 3 (LinkStatisticsSlot); hub receives what comes in,
    // with linkId (1 command, 2 data) as the source.
    NetworkIO(int statisticsSlot, bool timeSync, const LinkEndpoint& endpoint,
              MessageProcessor* hub, int linkId);

    // Makes a link's framing handler from the link's description.
    using HandlerFactory = std::function<std::unique_ptr<SonarSocketMessageHandler>(
        const SonarSocketMessageHandler::Link&)>;
    // A link of another program: its own statistics record (reset as a new
    // link's), its own handler and its own default alive time-out.
    NetworkIO(LinkStatistics* statistics, bool timeSync, const LinkEndpoint& endpoint, MessageProcessor* hub,
              int linkId, const HandlerFactory& makeHandler, int defaultAliveTimeoutMs);
    // Closes the connection and waits until the select thread has let go of
    // it, then frees the handler, leaves the observed hub and frees what is
    // still queued.
    ~NetworkIO() override;
    NetworkIO(const NetworkIO&) = delete;
    NetworkIO& operator=(const NetworkIO&) = delete;

    // Creates the send queue, starts the select thread if needed, observes
    // `observed` (may be null) and opens the client connection.
    void Start(MessageProcessor* observed);

    // Queues a copy of every message of the observed hub for the sonar,
    // except those that came in on this link (source = link identifier).
    void OnMessage(SonarMessage* message, int source, int value) override;

    void SetTimeSync(bool on);
    bool GetTimeSync() const { return timeSync_; }

    // Ends the socket layer's select thread (program exit).
    static void StopSocketThread();

    // The socket layer that serves the sonar links; tests may give their own
    // before creating links (null = the global one).
    static void UseSocketManager(SocketIOManager* manager);
    static SocketIOManager& SocketManager();

    MessageProcessor* GetHub() const { return hub_; }
    int GetLinkId() const { return linkId_; }
    int GetLinkState() const { return linkState_.load(); }
    void SetLinkState(int state) { linkState_.store(state); }
    MessageQueue* GetSendQueue() const { return sendQueue_; }
    LinkStatistics& GetStatistics() const { return *statistics_; }
    const LinkEndpoint& GetEndpoint() const { return endpoint_; }
    SocketIO* GetConnection() const { return connection_; }
    int GetAliveTimeout() const { return aliveTimeoutMs_; }
    SonarSocketMessageHandler* GetHandler() const { return handler_.get(); }

private:
    std::atomic<int> linkState_{LinkNew};
    MessageProcessor* hub_;
    int linkId_;
    LinkEndpoint endpoint_;
    LinkStatistics* statistics_;
    MessageQueue* sendQueue_ = nullptr;
    MessageProcessor* observed_ = nullptr;
    SocketIO* connection_ = nullptr;
    int defaultAliveTimeoutMs_ = DefaultAliveTimeoutMs;
    int aliveTimeoutMs_ = DefaultAliveTimeoutMs;
    std::unique_ptr<SonarSocketMessageHandler> handler_;
    bool timeSync_;
};

} // namespace nerivade
