#pragma once
// The command link of one client link of the topside data server, run on the
// link's own thread. Client link 0 speaks the guarded protocol: every command
// is checked against the command table, the permission table of the system
// type and (on bathymetric installations) the client's admission, and is
// carried out on the program's own live settings; a refused command gets a
// status reply and changes nothing. Client link 1 (Nerivade-Sub-Bottom) and
// client links 2 to 4 pass the client's commands through to the sonar. All
// handle the subscription requests that decide what the data link sends.
//
// Who may command the sonar: a pass-through link hands on only the message
// types of its protocol (others get status 1 and a line in the link log).
// On the installations that admit their clients, client links 0 and 1 pass
// nothing on before the client was admitted, client links 2 to 4 nothing at
// all, and a newcomer on the port never displaces an admitted client: it is
// taken aside and replaces the client only once admitted itself.

#include "recording/AuxiliaryLink.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace nerivade {

class TopsideServer;
class TopsideHost;
struct SonarMessageHeader;
struct SubsystemSettings;

class TopsideCommandLink {
public:
    static constexpr int ReceiveCapacity = 32768;
    static constexpr int EmptyWaitMs = 50;
    static constexpr int EmptyWaitsBeforeCheck = 16;

    TopsideCommandLink(TopsideServer& server, int link);
    ~TopsideCommandLink();
    TopsideCommandLink(const TopsideCommandLink&) = delete;
    TopsideCommandLink& operator=(const TopsideCommandLink&) = delete;

    // Serves the link until the server's stop flag is set.
    void Run();

    // The 20-byte status reply to a command.
    static std::vector<std::uint8_t> StatusReply(const SonarMessageHeader& command, std::int32_t code,
                                                 bool withChannel, std::uint8_t clientLink = 1);
    // A name a client may give a recording: no folder part, no parent
    // reference, no drive, no control characters, not empty.
    static bool IsPlainFileName(const std::string& name);

private:
    void HandleGuarded(std::vector<std::uint8_t>& message);
    void Execute(const SonarMessageHeader& h, std::span<const std::uint8_t> payload);
    void HandlePassThrough(std::vector<std::uint8_t>& message);
    void HandleSubBottom(std::vector<std::uint8_t>& message);
    bool SetSonarOn(int slot, std::int32_t value);
    bool SetPulseMode(int slot, std::int32_t value);
    void Subscription(const SonarMessageHeader& h, std::span<const std::uint8_t> payload);
    void ToSonar(const std::vector<std::uint8_t>& message);

    bool Reply(std::vector<std::uint8_t> message);
    bool Status(const SonarMessageHeader& h, std::int32_t code, bool withChannel = false);
    std::vector<std::uint8_t> Value(const SonarMessageHeader& h, std::span<const std::int32_t> words,
                                    bool withChannel = false) const;
    bool DrainQueue();
    void LoseClient(int waitMs);
    // Client link 1: true when the sonar link's connection counter has moved
    // to a new odd value (the link came up) since it was last looked at.
    bool SonarLinkCameUp();

    using Sender = std::function<bool(std::vector<std::uint8_t>)>;
    // One message of the admission exchange, with its state and challenge:
    // the client kind when this message admitted the client, 0 when it was
    // answered here (challenge or refusal).
    int AdmissionStep(const SonarMessageHeader& h, std::span<const std::uint8_t> payload, int& state,
                      std::uint32_t& challenge, const Sender& send);
    // True where this link's clients must be admitted before they command.
    bool NeedsAdmission() const;
    bool ClientAdmitted() const;
    // Takes a newcomer aside while an admitted client holds the link, and
    // lets it replace the client once it is admitted itself.
    void ServeNewcomer();
    // Asks the socket whether the link must be opened again: after a
    // failure, or for a newcomer that may displace the client.
    bool LinkMustReopen();
    void Refuse(const SonarMessageHeader& h, const char* why);
    std::uint8_t ReplyClientLink() const;

    TopsideServer& server_;
    TopsideHost& host_;
    const int link_;
    std::unique_ptr<AuxiliaryLink> aux_;
    bool readOnly_ = false;
    bool replyFailed_ = false;
    std::uint32_t challenge_ = 0;
    int lastSonarCounter_ = 0;
    int linkAdmission_ = 0; // client link 1's own admission state
    std::unique_ptr<ESocket> newcomer_;
    std::vector<std::uint8_t> newcomerBytes_; // what the newcomer has sent of its next message
    int newcomerState_ = 0;
    std::uint32_t newcomerChallenge_ = 0;
    std::uint32_t newcomerSince_ = 0;
};

} // namespace nerivade
