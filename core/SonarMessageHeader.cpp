#include "core/SonarMessageHeader.h"

#include "core/LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace nerivade {

// The block: this prefix, then the message bytes. Two words keep the bytes
// 16-byte aligned.
struct SonarMessage {
    std::size_t size;
    std::size_t unused;
};
static_assert(sizeof(SonarMessage) == 2 * sizeof(std::size_t));

namespace {

std::uint8_t* BytesOf(SonarMessage* m) { return reinterpret_cast<std::uint8_t*>(m + 1); }
const std::uint8_t* BytesOf(const SonarMessage* m) { return reinterpret_cast<const std::uint8_t*>(m + 1); }

} // namespace

SonarMessageHeader SonarMessageHeader::Make(std::uint16_t type, std::uint8_t command,
                                            std::uint8_t sub, std::uint8_t chan,
                                            std::uint32_t payload)
{
    SonarMessageHeader h;
    h.messageType = type;
    h.commandType = command;
    h.subsystem = sub;
    h.channel = chan;
    h.payloadBytes = payload;
    return h;
}

bool SonarMessageHeader::Read(std::span<const std::uint8_t> b)
{
    if (b.size() < Size)
        return false;
    marker = LeRead16(b, 0);
    protocolVersion = LeRead8(b, 2);
    clientLink = LeRead8(b, 3);
    messageType = LeRead16(b, 4);
    commandType = LeRead8(b, 6);
    subsystem = LeRead8(b, 7);
    channel = LeRead8(b, 8);
    sequence = LeRead8(b, 9);
    reserved = LeRead16(b, 10);
    payloadBytes = LeRead32(b, 12);
    return true;
}

bool SonarMessageHeader::Write(std::span<std::uint8_t> b) const
{
    if (b.size() < Size)
        return false;
    LeWrite16(b, 0, marker);
    LeWrite8(b, 2, protocolVersion);
    LeWrite8(b, 3, clientLink);
    LeWrite16(b, 4, messageType);
    LeWrite8(b, 6, commandType);
    LeWrite8(b, 7, subsystem);
    LeWrite8(b, 8, channel);
    LeWrite8(b, 9, sequence);
    LeWrite16(b, 10, reserved);
    LeWrite32(b, 12, payloadBytes);
    return true;
}

SonarMessage* SonarMessageAllocate(std::size_t totalBytes)
{
    if (totalBytes < SonarMessageHeader::Size || totalBytes > SonarMessageMaxBlockBytes)
        return nullptr;
    void* raw = ::operator new(sizeof(SonarMessage) + totalBytes, std::nothrow);
    if (!raw)
        return nullptr;
    auto* m = new (raw) SonarMessage{totalBytes, 0};
    std::memset(BytesOf(m), 0, totalBytes);
    return m;
}

SonarMessage* SonarMessageCreate(SonarMessageHeader header, std::span<const std::uint8_t> payload)
{
    if (payload.size() > SonarMessageMaxBlockBytes - SonarMessageHeader::Size)
        return nullptr;
    SonarMessage* m = SonarMessageAllocate(SonarMessageHeader::Size + payload.size());
    if (!m)
        return nullptr;
    header.payloadBytes = static_cast<std::uint32_t>(payload.size());
    SonarMessageSetHeader(m, header);
    if (!payload.empty())
        std::memcpy(BytesOf(m) + SonarMessageHeader::Size, payload.data(), payload.size());
    return m;
}

SonarMessage* SonarMessageClone(const SonarMessage* message)
{
    if (!message)
        return nullptr;
    SonarMessage* copy = SonarMessageAllocate(message->size);
    if (copy)
        std::memcpy(BytesOf(copy), BytesOf(message), message->size);
    return copy;
}

void SonarMessageFree(SonarMessage* message)
{
    if (!message)
        return;
    message->~SonarMessage();
    ::operator delete(static_cast<void*>(message));
}

std::span<std::uint8_t> SonarMessageBytes(SonarMessage* message)
{
    if (!message)
        return {};
    return {BytesOf(message), message->size};
}

std::span<const std::uint8_t> SonarMessageBytes(const SonarMessage* message)
{
    if (!message)
        return {};
    return {BytesOf(message), message->size};
}

SonarMessageHeader SonarMessageGetHeader(const SonarMessage* message)
{
    SonarMessageHeader h;
    h.marker = 0;
    h.protocolVersion = 0;
    h.sequence = 0;
    h.Read(SonarMessageBytes(message));
    return h;
}

void SonarMessageSetHeader(SonarMessage* message, const SonarMessageHeader& header)
{
    header.Write(SonarMessageBytes(message));
}

std::span<std::uint8_t> SonarMessagePayload(SonarMessage* message)
{
    auto bytes = SonarMessageBytes(message);
    if (bytes.size() < SonarMessageHeader::Size)
        return {};
    std::size_t announced = LeRead32(bytes, 12);
    std::size_t held = bytes.size() - SonarMessageHeader::Size;
    return bytes.subspan(SonarMessageHeader::Size, std::min(announced, held));
}

std::span<const std::uint8_t> SonarMessagePayload(const SonarMessage* message)
{
    return SonarMessagePayload(const_cast<SonarMessage*>(message));
}

bool SonarMessageIsComplete(const SonarMessage* message)
{
    auto bytes = SonarMessageBytes(message);
    if (bytes.size() < SonarMessageHeader::Size)
        return false;
    return static_cast<std::size_t>(LeRead32(bytes, 12)) <= bytes.size() - SonarMessageHeader::Size;
}

std::uint16_t SonarMessageType(const SonarMessage* message)
{
    auto bytes = SonarMessageBytes(message);
    return bytes.size() >= SonarMessageHeader::Size ? LeRead16(bytes, 4) : 0;
}

std::uint8_t SonarMessageCommandType(const SonarMessage* message)
{
    auto bytes = SonarMessageBytes(message);
    return bytes.size() >= SonarMessageHeader::Size ? bytes[6] : 0;
}

} // namespace nerivade
