/*
 * Stores multi-ping replies under one mutex, so that the thread calling OnMessage and those
 * calling the getters can share them. A payload must match the exact size for its message type
 * before anything is stored. New replies overwrite the algorithm, gain balance and focus table
 * name, whereas a calibration block waits behind received_ until TakeBlock or ClearReceived frees
 * the slot.
 */
#include "vantu/extensions/MPMessageHandler.h"

#include "core/LittleEndian.h"
#include "core/SonarMessageHeader.h"

#include <algorithm>

namespace vantu {

void MPMessageHandler::OnMessage(nerivade::SonarMessage* message, int /*source*/, int /*value*/)
{
    if (!message)
        return;
    const nerivade::SonarMessageHeader h = nerivade::SonarMessageGetHeader(message);
    if (h.commandType != nerivade::CommandTypeReply)
        return;
    const std::span<const std::uint8_t> body = nerivade::SonarMessagePayload(const_cast<const nerivade::SonarMessage*>(message));
    std::lock_guard l(lock_);
    switch (h.messageType) {
    case CalibrationMessage:
        if (body.size() == std::size_t(MultiPingCalibrationBlock::Bytes) && !received_) {
            std::copy(body.begin(), body.end(), block_.bytes.begin());
            received_ = true;
        }
        break;
    case FocusTableMessage:
        if (body.size() == std::size_t(FocusTableBytes)) {
            // At most 99 characters, ending at the first zero.
            const auto end = std::find(body.begin(), body.begin() + FocusTableNameChars, std::uint8_t(0));
            // Without a zero in the first 99 bytes, `end` stops there and the name is cut.
            focusTable_.assign(body.begin(), end);
        }
        break;
    case AlgorithmMessage:
        if (body.size() == 4)
            algorithm_ = nerivade::LeReadI32(body, 0);
        break;
    case GainBalanceMessage:
        if (body.size() == 4)
            gainBalance_ = nerivade::LeReadI32(body, 0);
        break;
    default:
        break;
    }
}

// Copies the block and clears the flag under one lock, so a reply arriving next can refill block_
// without touching the caller's copy.
std::optional<MultiPingCalibrationBlock> MPMessageHandler::TakeBlock()
{
    std::lock_guard l(lock_);
    if (!received_)
        return std::nullopt;
    received_ = false;
    return block_;
}

void MPMessageHandler::ClearReceived()
{
    std::lock_guard l(lock_);
    received_ = false;
}

std::int32_t MPMessageHandler::Algorithm() const
{
    std::lock_guard l(lock_);
    return algorithm_;
}

std::int32_t MPMessageHandler::GainBalance() const
{
    std::lock_guard l(lock_);
    return gainBalance_;
}

std::string MPMessageHandler::FocusTable() const
{
    std::lock_guard l(lock_);
    return focusTable_;
}

} // namespace vantu
