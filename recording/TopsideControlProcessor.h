#pragma once
// Observer of the command hub: copies the sonar's replies, status and other
// traffic that is not a command to the command queues of the topside clients
// it is addressed to (the header's client-link byte, 0 for every client).

#include "core/MessageObserver.h"

namespace nerivade {

class TopsideServer;

class TopsideControlProcessor : public MessageObserver {
public:
    // Registers with the command hub.
    explicit TopsideControlProcessor(TopsideServer& server);
    ~TopsideControlProcessor() override;
    TopsideControlProcessor(const TopsideControlProcessor&) = delete;
    TopsideControlProcessor& operator=(const TopsideControlProcessor&) = delete;

    void OnMessage(SonarMessage* message, int source, int value) override;

private:
    TopsideServer& server_;
    bool registered_ = false;
};

} // namespace nerivade
