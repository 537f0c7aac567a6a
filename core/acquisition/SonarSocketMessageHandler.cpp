/*
 * Adds Vantu's rules to the base link handler: a size limit, logging, a keep-alive at link-up and
 * clock correction from the sonar's time answer. The hooks work in pairs: GetReceiveBuffer and
 * GetNextMessage remember a span, and OnMessageReceived and OnMessageSent log it once the transfer
 * is done. Control messages sit in preset buffers, stamped in the constructor, and are sent by
 * setting their pending bit.
 */
#include "core/acquisition/SonarSocketMessageHandler.h"

#include "core/LittleEndian.h"
#include "core/MessageDiagnostics.h"
#include "core/acquisition/LinkStatistics.h"
#include "core/acquisition/MessageLog.h"

#include <cstdlib>

namespace vantu {

using namespace nerivade;

namespace {

// Works on a copy so that the limit is already in the link when the base constructor receives it.
nerivade::SonarSocketMessageHandler::Link WithLimit(nerivade::SonarSocketMessageHandler::Link link)
{
    link.maxMessageBytes = vantu::SonarSocketMessageHandler::MaxMessageBytes;
    return link;
}

} // namespace

SonarSocketMessageHandler::SonarSocketMessageHandler(const Link& link, LinkStatistics* statistics,
                                                     std::uint8_t protocolVersion)
    : nerivade::SonarSocketMessageHandler(WithLimit(link)), statistics_(statistics)
{
    for (ControlBit bit : {KeepAliveBit, TimeAnswerBit, TimeRequestBit, ClockAdjustBit, ClockSetBit}) {
        auto m = ControlBytes(bit);
        m[2] = protocolVersion; // version
        m[9] = 0;               // sequence
    }
}

std::int64_t SonarSocketMessageHandler::GetPayloadSize(std::span<const std::uint8_t> header, int)
{
    if (header.size() < SonarMessageHeader::Size || LeRead16(header, 0) != SonarMessageHeader::Marker) {
        MessageDiagnostic("Sonar link: message without its marker; reconnecting\n");
        return -1;
    }
    // Held in 64 bits so that a length of 0xFFFFFFFF stays large when the header size is added and
    // is refused, where 32 bits would wrap to a small number.
    const std::int64_t payload = LeRead32(header, 12);
    if (payload + static_cast<std::int64_t>(SonarMessageHeader::Size) > MaxMessageBytes) {
        MessageDiagnostic("Sonar link: message of %lld payload bytes refused; reconnecting\n",
                          static_cast<long long>(payload));
        return -1;
    }
    return payload;
}

void SonarSocketMessageHandler::OnLinkUp(int linkId)
{
    nerivade::SonarSocketMessageHandler::OnLinkUp(linkId);
    SetPendingControl(KeepAliveBit);
}

std::span<std::uint8_t> SonarSocketMessageHandler::GetReceiveBuffer(std::int64_t totalBytes, bool& error, int linkId)
{
    const std::span<std::uint8_t> buffer =
        nerivade::SonarSocketMessageHandler::GetReceiveBuffer(totalBytes, error, linkId);
    receiving_ = buffer;
    return buffer;
}

void SonarSocketMessageHandler::OnMessageReceived(int linkId)
{
    // receiving_ is a view and not a copy, so it is logged before the base handler takes the
    // message on.
    if (!receiving_.empty())
        MessageLog::Instance().LogData(receiving_);
    nerivade::SonarSocketMessageHandler::OnMessageReceived(linkId);
}

std::span<const std::uint8_t> SonarSocketMessageHandler::GetNextMessage(int linkId)
{
    sending_ = nerivade::SonarSocketMessageHandler::GetNextMessage(linkId);
    return sending_;
}

bool SonarSocketMessageHandler::IsControl(const std::uint8_t* bytes)
{
    // Compares addresses, not contents, so a queued command with the same bytes as a control
    // message is still logged.
    for (ControlBit bit : {KeepAliveBit, TimeAnswerBit, TimeRequestBit, ClockAdjustBit, ClockSetBit})
        if (ControlBytes(bit).data() == bytes)
            return true;
    return false;
}

void SonarSocketMessageHandler::OnMessageSent(int linkId)
{
    // Queued commands only; the link's own control messages are not logged.
    if (!sending_.empty() && !IsControl(sending_.data()))
        MessageLog::Instance().LogCommand(sending_);
    // Dropped before the base call so that no view of a finished message is kept or logged twice.
    sending_ = {};
    nerivade::SonarSocketMessageHandler::OnMessageSent(linkId);
}

void SonarSocketMessageHandler::OnIdle(int linkId)
{
    nerivade::SonarSocketMessageHandler::OnIdle(linkId);
    if (statistics_)
        statistics_->idleTicks.store((statistics_->idleTicks.load() + 1) % 64);
}

void SonarSocketMessageHandler::OnTimeAnswer(const TimeValue& sonarTime)
{
    const std::int32_t d = TimeDifferenceMs(ClockNow(), sonarTime);
    const auto delay = static_cast<std::int32_t>(ClockMilliseconds() - LastTimeRequest());
    if (statistics_)
        statistics_->replyDelay.store(delay);
    // A slow reply makes the measured difference unreliable, so from 100 ms on it is recorded but
    // corrects nothing.
    if (delay >= 0 && delay < 100) {
        const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(d));
        if (magnitude >= 2000) {
            // Reads the clock again so that the sonar is set to the time now, not to the one
            // compared above.
            const TimeValue now = ClockNow();
            auto m = ControlBytes(ClockSetBit);
            LeWriteI32(m, 16, now.seconds);
            LeWriteI32(m, 20, now.milliseconds);
            SetPendingControl(ClockSetBit);
        } else if (magnitude > 5) {
            // Only a fifth is corrected at a time, with the sign turned: a difference of 50 ms
            // sends -10, one of -12 sends 2. Up to 5 ms nothing is sent, and from 2000 ms the
            // clock is set outright.
            LeWriteI32(ControlBytes(ClockAdjustBit), 16, -d / 5);
            SetPendingControl(ClockAdjustBit);
        }
    }
    if (statistics_) {
        const std::int32_t old = statistics_->timeDifferenceWord.load();
        // Steps the low two bits of the previous word: 0 gives 1, 1 gives 2, 2 gives 3 and 3 gives
        // 1. The argument therefore differs from one answer to the next and is never 0.
        statistics_->timeDifferenceWord.store(TimeSyncCode(d, ((old & 3) % 3) + 1));
    }
}

} // namespace vantu
