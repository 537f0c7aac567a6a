#pragma once
// The sonar controller's command road over the link manager: the command
// link's connection counter, commands through NetworkLinks::SendCommand
// (source 3, as every topside command), the command hub to listen on and the
// data hub to forward replies to.

#include "core/SonarCommandLink.h"

namespace nerivade {

class NetworkLinks;

class NetworkCommandLink : public SonarCommandLink {
public:
    explicit NetworkCommandLink(NetworkLinks& links) : links_(links) {}

    int GetConnectionCounter() const override;
    int SendCommand(const void* payload, int length, int messageType, int channel, int commandType,
                    int subsystem) override;
    MessageProcessor* CommandHub() override;
    int PostToDataHub(SonarMessage* message, int source) override;

private:
    NetworkLinks& links_;
};

} // namespace nerivade
