#pragma once
// Frames sonar messages on one of Vantu's sonar links. The core handler does
// the framing, the pending-post retry, the control messages before the send
// queue and the sonar's own time messages (the sonar moves this computer's
// clock only while time synchronisation is on, and sets it only while the
// program allows clock setting). Vantu's handler adds:
//   - a keep-alive (41/1) once after each connect, before anything queued,
//     and again (the core handler's) whenever the link was quiet for the
//     alive time-out: a quiet sonar that answers keeps its link, and the
//     commands queued for it are not dropped by a needless reconnect;
//   - one size limit for a whole message, checked at the header: a bad
//     marker or an oversized message closes the connection (the socket layer
//     reconnects);
//   - its own answer to the sonar's time (22/2): within a reply delay under
//     100 ms, a difference of 2000 ms or more sets the sonar's clock and one
//     above 5 ms sends the sonar a correction of -d/5;
//   - the idle count and the time-difference and reply-delay words.
// The headers it builds carry the protocol version it is given.

#include "core/SonarSocketMessageHandler.h"

#include <cstdint>

namespace vantu {

class LinkStatistics;

class SonarSocketMessageHandler : public nerivade::SonarSocketMessageHandler {
public:
    static constexpr std::int64_t MaxMessageBytes = 2000000;
    static constexpr std::uint32_t TimeRequestIntervalMs = 15000;

    SonarSocketMessageHandler(const Link& link, LinkStatistics* statistics, std::uint8_t protocolVersion);

    std::int64_t GetPayloadSize(std::span<const std::uint8_t> header, int linkId) override;
    void OnLinkUp(int linkId) override;
    void OnIdle(int linkId) override;
    // Every received message and every sent command go to the message log.
    std::span<std::uint8_t> GetReceiveBuffer(std::int64_t totalBytes, bool& error, int linkId) override;
    void OnMessageReceived(int linkId) override;
    std::span<const std::uint8_t> GetNextMessage(int linkId) override;
    void OnMessageSent(int linkId) override;

protected:
    void OnTimeAnswer(const nerivade::TimeValue& sonarTime) override;

private:
    bool IsControl(const std::uint8_t* bytes);

    LinkStatistics* statistics_;
    std::span<const std::uint8_t> receiving_;
    std::span<const std::uint8_t> sending_;
};

} // namespace vantu
