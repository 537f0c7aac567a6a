/*
 * Adds clock rules to the socket handler of a sonar link. GetReceiveBuffer remembers where a
 * message is being stored, so that OnMessageReceived can inspect a time message before the base
 * class handles it. Replies end in Answer, which measures the peer's clock offset, queues a
 * correction if asked to, and records delay and offset in the link statistics.
 */
#include "subbottom/SubBottomLinkHandler.h"

#include "core/LittleEndian.h"
#include "core/MessageDiagnostics.h"
#include "core/MessageTypes.h"
#include "core/SonarMessageHeader.h"
#include "core/acquisition/LinkStatistics.h"

#include <cstdlib>

namespace subbottom {

using namespace nerivade;

SubBottomLinkHandler::SubBottomLinkHandler(const Link& link, vantu::LinkStatistics* statistics)
    : vantu::SonarSocketMessageHandler(link, statistics, ProtocolVersion), statistics_(statistics)
{
}

vantu::NetworkIO::HandlerFactory SubBottomLinkHandler::Factory()
{
    return [](const nerivade::SonarSocketMessageHandler::Link& link, vantu::LinkStatistics* statistics)
               -> std::unique_ptr<nerivade::SonarSocketMessageHandler> {
        return std::make_unique<SubBottomLinkHandler>(link, statistics);
    };
}

std::span<std::uint8_t> SubBottomLinkHandler::GetReceiveBuffer(std::int64_t totalBytes, bool& error, int linkId)
{
    const std::span<std::uint8_t> buffer = vantu::SonarSocketMessageHandler::GetReceiveBuffer(totalBytes, error, linkId);
    // Kept because OnMessageReceived is given only the link id; it is cleared there once the
    // message is done.
    receiving_ = buffer;
    return buffer;
}

void SubBottomLinkHandler::OnMessageReceived(int linkId)
{
    // A clock setting to before 1980 is a broken peer, never a time to take.
    bool refused = false;
    if (receiving_.size() >= SonarMessageHeader::Size + TimeSyncPayloadBytes && GetTimeSync()) {
        SonarMessageHeader h;
        h.Read(receiving_);
        if (h.messageType == MessageTypeTimeSync && h.commandType == CommandTypeSet &&
            LeReadI32(receiving_, SonarMessageHeader::Size) < EarliestClockSeconds) {
            MessageDiagnostic("Sonar link: a clock setting before 1980 was refused\n");
            refused = true;
        }
    }
    // With time synchronisation off a time reply still counts in the link's
    // statistics; the peer's clock is left alone.
    if (!GetTimeSync() && receiving_.size() >= SonarMessageHeader::Size + TimeSyncPayloadBytes) {
        SonarMessageHeader h;
        h.Read(receiving_);
        if (h.messageType == MessageTypeTimeSync && h.commandType == CommandTypeReply) {
            TimeValue peer;
            peer.seconds = LeReadI32(receiving_, SonarMessageHeader::Size);
            peer.milliseconds = LeReadI32(receiving_, SonarMessageHeader::Size + 4);
            Answer(peer, false);
        }
    }
    // The message still goes through the base class, with time synchronisation off for that one
    // call. Since refused is set only while it was on, turning it on again restores the former
    // state.
    if (refused)
        SetTimeSync(false);
    vantu::SonarSocketMessageHandler::OnMessageReceived(linkId);
    if (refused)
        SetTimeSync(true);
    receiving_ = {};
}

void SubBottomLinkHandler::OnTimeAnswer(const TimeValue& peerTime) { Answer(peerTime, true); }

void SubBottomLinkHandler::Answer(const TimeValue& peerTime, bool synchronise)
{
    // Offsets in 64 bits: a peer decades away must not wrap into a small one.
    const TimeValue own = ClockNow();
    // Positive when the own clock is ahead: 100 s 200 ms against 99 s 900 ms gives 300.
    const std::int64_t c = (static_cast<std::int64_t>(own.seconds) - peerTime.seconds) * 1000 +
                           (static_cast<std::int64_t>(own.milliseconds) - peerTime.milliseconds);
    const auto roundTrip = static_cast<std::int32_t>(ClockMilliseconds() - LastTimeRequest());
    if (statistics_)
        statistics_->replyDelay.store(roundTrip);
    if (synchronise && roundTrip >= 0 && roundTrip < RoundTripLimitMs) {
        // From two seconds on the peer is sent the full time; above 5 ms it gets a fifth of the
        // offset with the sign turned, so 300 sends -60 and the rest is left to later rounds.
        // Smaller offsets send nothing.
        if (std::llabs(c) >= 2000) {
            auto m = ControlBytes(ClockSetBit);
            LeWriteI32(m, 16, own.seconds);
            LeWriteI32(m, 20, own.milliseconds);
            SetPendingControl(ClockSetBit);
        } else if (std::llabs(c) > 5) {
            LeWriteI32(ControlBytes(ClockAdjustBit), 16, static_cast<std::int32_t>(-(c / 5)));
            SetPendingControl(ClockAdjustBit);
        }
    }
    if (statistics_) {
        const std::int32_t old = statistics_->timeDifferenceWord.load();
        // The low two bits of the previous word give a count that runs 1, 2, 3, 1, starting from
        // 0.
        statistics_->timeDifferenceWord.store(TimeSyncCode(c, ((old & 3) % 3) + 1));
    }
}

} // namespace subbottom
