#pragma once
// The sub-bottom program's framing handler of a sonar link: Vantu's handler
// with this program's time synchronisation. The peer's time (22/2) counts
// only within a round trip of 0 to 49 ms: a difference of 2000 ms or more
// sets the peer's clock, one above 5 ms moves it by -d/5. The peer may set
// this computer's clock (22/0) or move it (23/0) only while "TimeSyncEnable"
// is on for the link, and never to a time before 1980.

#include "core/acquisition/NetworkIO.h"
#include "core/acquisition/SonarSocketMessageHandler.h"

namespace subbottom {

class SubBottomLinkHandler : public vantu::SonarSocketMessageHandler {
public:
    static constexpr std::uint8_t ProtocolVersion = 11;
    static constexpr std::int32_t RoundTripLimitMs = 50;
    // 1 January 1980, 00:00 UTC.
    static constexpr std::int64_t EarliestClockSeconds = 315532800;

    SubBottomLinkHandler(const Link& link, vantu::LinkStatistics* statistics);

    std::span<std::uint8_t> GetReceiveBuffer(std::int64_t totalBytes, bool& error, int linkId) override;
    void OnMessageReceived(int linkId) override;

    // The factory the links make their handlers with.
    static vantu::NetworkIO::HandlerFactory Factory();

protected:
    void OnTimeAnswer(const nerivade::TimeValue& peerTime) override;

private:
    void Answer(const nerivade::TimeValue& peerTime, bool synchronise);

    vantu::LinkStatistics* statistics_;
    std::span<const std::uint8_t> receiving_;
};

} // namespace subbottom
