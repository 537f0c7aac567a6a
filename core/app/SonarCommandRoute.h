#pragma once
// The sonar controller's way to the sonar: commands go out through the link
// manager's command hub with source code 1, replies arrive on that hub, and
// messages the controller makes go to the data hub.

#include "core/SonarCommandLink.h"

namespace nerivade {

class NetworkLinks;

class SonarCommandRoute final : public SonarCommandLink {
public:
    explicit SonarCommandRoute(NetworkLinks& links) : links_(links) {}

    int GetConnectionCounter() const override;
    int SendCommand(const void* payload, int length, int messageType, int channel, int commandType,
                    int subsystem) override;
    MessageProcessor* CommandHub() override;
    int PostToDataHub(SonarMessage* message, int source) override;

private:
    NetworkLinks& links_;
};

}  // namespace nerivade
