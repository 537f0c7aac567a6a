#pragma once
// The command road to the sonar electronics as the sonar controller sees it:
// the connection counter of the command link, the sending of one command,
// the command hub the controller listens on and the data hub it forwards
// replies to. The link manager provides it in the program; tests provide a
// recording one.

namespace nerivade {

class MessageProcessor;
struct SonarMessage;

class SonarCommandLink {
public:
    virtual ~SonarCommandLink() = default;

    // The command link's connection counter: odd while connected.
    virtual int GetConnectionCounter() const = 0;
    // Sends one command (message type, channel, command type 0 set or 1
    // query, subsystem) with the payload; 0 when posted, non-zero when not.
    virtual int SendCommand(const void* payload, int length, int messageType, int channel, int commandType,
                            int subsystem) = 0;
    // The hub on which the sonar's replies arrive, or null.
    virtual MessageProcessor* CommandHub() { return nullptr; }
    // Posts a message block to the data hub: 0 taken, non-zero refused (the
    // caller keeps the block).
    virtual int PostToDataHub(SonarMessage* message, int source) = 0;
};

} // namespace nerivade
