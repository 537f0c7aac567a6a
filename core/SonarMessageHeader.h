#pragma once
// The 16-byte header that starts every sonar message on every link and in
// every recording, and the heap block that carries one message through the
// queues and hubs.
//
// Wire layout (little-endian, no padding):
//   0 uint16 marker (0x1601)      2 uint8 protocol version   3 uint8 client link
//   4 uint16 message type         6 uint8 command type       7 uint8 subsystem
//   8 uint8 channel               9 uint8 sequence          10 uint16 reserved
//  12 uint32 payload byte count
//
// A message block is one heap allocation holding the 16 header bytes and the
// payload back to back, exactly as they travel on the wire. It is created by
// SonarMessageAllocate and freed by SonarMessageFree, nothing else. The block
// knows its own allocated size; the header's payload count is outside data
// and may disagree with it, so every reader of payload fields goes through
// SonarMessagePayload, which never reaches past the allocation.
//
// Ownership: whoever holds the pointer frees it; a successful queue put or
// hub post hands it over, and the hub frees it after its last pass.

#include <cstddef>
#include <cstdint>
#include <span>

namespace nerivade {

struct SonarMessageHeader {
    static constexpr std::size_t Size = 16;
    static constexpr std::uint16_t Marker = 0x1601;
    static constexpr std::uint8_t OwnVersion = 13;   // version of headers we build
    static constexpr std::uint8_t OwnSequence = 250; // sequence of headers we build

    std::uint16_t marker = Marker;
    std::uint8_t protocolVersion = OwnVersion;
    std::uint8_t clientLink = 0;
    std::uint16_t messageType = 0;
    std::uint8_t commandType = 0; // 0 set or plain data, 1 query, 2 reply
    std::uint8_t subsystem = 0;
    std::uint8_t channel = 0;
    std::uint8_t sequence = OwnSequence;
    std::uint16_t reserved = 0;
    std::uint32_t payloadBytes = 0;

    // A header as this program builds it: marker, version 13, sequence 250.
    static SonarMessageHeader Make(std::uint16_t messageType, std::uint8_t commandType,
                                   std::uint8_t subsystem, std::uint8_t channel,
                                   std::uint32_t payloadBytes);

    // Reads the first 16 bytes; false (and *this untouched) when fewer exist.
    bool Read(std::span<const std::uint8_t> bytes);
    // Writes 16 bytes; false when the destination is shorter.
    bool Write(std::span<std::uint8_t> bytes) const;
};

// Command types.
inline constexpr std::uint8_t CommandTypeSet = 0;
inline constexpr std::uint8_t CommandTypeQuery = 1;
inline constexpr std::uint8_t CommandTypeReply = 2;

// Largest whole message (header and payload) accepted on the sonar links.
inline constexpr std::uint32_t SonarLinkMaxMessageBytes = 1000000;
inline constexpr std::uint32_t SonarLinkMaxPayloadBytes =
    SonarLinkMaxMessageBytes - static_cast<std::uint32_t>(SonarMessageHeader::Size);

// Largest block SonarMessageAllocate will make: the largest message any
// reader of this program builds (a fully expanded compact message fits).
inline constexpr std::size_t SonarMessageMaxBlockBytes = 64u * 1024u * 1024u;

// Opaque handle of a message block. Its bytes are SonarMessageBytes(m).
struct SonarMessage;

// A zero-filled block of totalBytes (at least 16); null when totalBytes is out
// of range or memory is lacking. The header is left zero: callers write it.
SonarMessage* SonarMessageAllocate(std::size_t totalBytes);
// As SonarMessageAllocate, but the bytes are left as they are: for a caller
// that writes every byte before anyone reads one (a copy, a socket read).
SonarMessage* SonarMessageAllocateUnfilled(std::size_t totalBytes);
// A block holding `header` (its payload count set to payload.size()) and a copy
// of `payload`; null on failure.
SonarMessage* SonarMessageCreate(SonarMessageHeader header, std::span<const std::uint8_t> payload);
// A whole copy of a block, or null.
SonarMessage* SonarMessageClone(const SonarMessage* message);
// Frees a block; null is allowed.
void SonarMessageFree(SonarMessage* message);

// Freed large blocks are kept for reuse, up to this many bytes in all (not
// under AddressSanitizer, which must see every free).
inline constexpr std::size_t SonarMessageMaxCachedBytes = 16u << 20;
bool SonarMessageCacheEnabled();
// Bytes of freed blocks held for reuse at the moment.
std::size_t SonarMessageCachedBytes();

// All bytes of the block (header then payload), as allocated.
std::span<std::uint8_t> SonarMessageBytes(SonarMessage* message);
std::span<const std::uint8_t> SonarMessageBytes(const SonarMessage* message);

// The header as stored in the block.
SonarMessageHeader SonarMessageGetHeader(const SonarMessage* message);
// Rewrites the header bytes of the block.
void SonarMessageSetHeader(SonarMessage* message, const SonarMessageHeader& header);

// The payload: the header's payload count, cut to what the block holds.
std::span<std::uint8_t> SonarMessagePayload(SonarMessage* message);
std::span<const std::uint8_t> SonarMessagePayload(const SonarMessage* message);

// True when the block holds all the payload its header announces.
bool SonarMessageIsComplete(const SonarMessage* message);

// Convenience readers of header fields (0 for a null block).
std::uint16_t SonarMessageType(const SonarMessage* message);
std::uint8_t SonarMessageCommandType(const SonarMessage* message);

} // namespace nerivade
