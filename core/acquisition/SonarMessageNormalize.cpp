/*
 * Brings a message to its full form in up to two steps: a compact message is expanded, and the
 * outcome, if it is a side-scan message with samples, is rebuilt as a sonar data message. The
 * given block is never freed here, a block made between the steps is, and the returned one belongs
 * to the caller. A null result means either keep the given block or skip it, and only the
 * malformed flag tells the two apart.
 */
#include "core/acquisition/SonarMessageNormalize.h"

#include "core/CompactMessage.h"
#include "core/LittleEndian.h"
#include "core/MessageDiagnostics.h"
#include "core/MessageTypes.h"
#include "core/SonarDataHeader.h"

#include <cstring>
#include <vector>

namespace vantu {

using namespace nerivade;

namespace {

constexpr std::size_t SideScanHeaderBytes = 80;

// Side-scan header offset, data header offset, width in bytes (1, 2 or 4).
struct FieldCopy {
    std::size_t from;
    std::size_t to;
    int fromWidth;
    int toWidth;
};

// Where the widths differ the value is zero-extended: the byte at 38 fills two bytes at 170. Data
// header bytes that no entry covers stay zero.
constexpr FieldCopy SideScanFields[] = {
    {2, 12, 2, 4},   {4, 8, 4, 4},     {8, 220, 2, 2},   {10, 182, 2, 2},  {12, 114, 2, 2},
    {16, 116, 4, 4}, {20, 4, 4, 4},    {24, 168, 2, 2},  {26, 120, 2, 2},  {28, 204, 2, 2},
    {30, 130, 2, 2}, {32, 142, 2, 2},  {34, 184, 2, 2},  {36, 34, 2, 2},   {38, 170, 1, 2},
    {40, 200, 4, 4}, {44, 156, 2, 2},  {46, 158, 2, 2},  {48, 160, 2, 2},  {50, 162, 2, 2},
    {52, 164, 2, 2}, {56, 174, 2, 2},  {58, 176, 2, 2},  {60, 180, 2, 2},
};

std::uint32_t ReadField(std::span<const std::uint8_t> p, std::size_t at, int width)
{
    return width == 1 ? LeRead8(p, at) : width == 2 ? LeRead16(p, at) : LeRead32(p, at);
}

void WriteField(std::span<std::uint8_t> p, std::size_t at, int width, std::uint32_t v)
{
    // Target widths are 2 or 4 only; any other value would write four bytes and run into the next
    // field.
    if (width == 2)
        LeWrite16(p, at, static_cast<std::uint16_t>(v));
    else
        LeWrite32(p, at, v);
}

SonarMessage* SideScanToSonarData(const SonarMessage* message, bool* malformed)
{
    const SonarMessageHeader h = SonarMessageGetHeader(message);
    auto payload = SonarMessagePayload(message);
    if (payload.size() < 16 || LeRead32(payload, 12) == 0)
        return nullptr; // no samples: dispatched as it is
    // Kept in 64 bits because the count comes from the message: even 4294967295 samples, doubled
    // twice below, do not overflow.
    const std::uint64_t count = LeRead32(payload, 12);
    std::uint64_t words = count;
    // The format field ends at byte 38. Formats 1 and 9 carry two 16-bit words for each sample,
    // the others one.
    if (payload.size() >= 38) {
        const std::uint8_t format = static_cast<std::uint8_t>(LeRead16(payload, 36) & 0xFF);
        if (format == 1 || format == 9)
            words *= 2;
    }
    // With 1000 samples in format 1, words is 2000, so 4000 bytes must follow the 80-byte header.
    // The first test keeps the unsigned subtraction from wrapping on a short payload.
    if (payload.size() < SideScanHeaderBytes || payload.size() - SideScanHeaderBytes < 2 * words) {
        MessageDiagnostic("Side-scan message with %llu samples in a payload of %zu bytes skipped\n",
                          static_cast<unsigned long long>(count), payload.size());
        if (malformed)
            *malformed = true;
        return nullptr;
    }
    const std::size_t sampleBytes = static_cast<std::size_t>(2 * words);
    // Allocated only after the check, so its size is bound by the bytes that really arrived.
    std::vector<std::uint8_t> full(SonarDataHeader::Size + sampleBytes, 0);
    for (const FieldCopy& f : SideScanFields)
        WriteField(full, f.to, f.toWidth, ReadField(payload, f.from, f.fromWidth));
    std::memcpy(full.data() + SonarDataHeader::Size, payload.data() + SideScanHeaderBytes, sampleBytes);
    SonarMessageHeader nh = h;
    nh.messageType = MessageTypeSonarData;
    return SonarMessageCreate(nh, full);
}

} // namespace

SonarMessage* SonarMessageNormalize(SonarMessage* message, bool* malformed)
{
    // Cleared first so that the caller never reads a result left from an earlier message.
    if (malformed)
        *malformed = false;
    if (!message)
        return nullptr;
    SonarMessage* expanded = nullptr;
    const SonarMessageHeader h = SonarMessageGetHeader(message);
    auto payload = SonarMessagePayload(message);
    if ((h.messageType == MessageTypeCompactSonarData || h.messageType == MessageTypeCompactSideScanData)
        && CompactMessageNeedsExpansion(h, payload)) {
        const std::size_t size = CompactMessageExpandedSize(h, payload);
        std::vector<std::uint8_t> full(size);
        SonarMessageHeader nh;
        if (!CompactMessageExpand(h, payload, nh, full)) {
            if (malformed)
                *malformed = true;
            return nullptr;
        }
        expanded = SonarMessageCreate(nh, full);
        if (!expanded) {
            if (malformed)
                *malformed = true;
            return nullptr;
        }
    }
    // Looks at the expanded block if there is one, because an expanded message may itself be of
    // the side-scan type.
    const SonarMessage* current = expanded ? expanded : message;
    if (SonarMessageType(current) == MessageTypeSideScanData) {
        bool bad = false;
        SonarMessage* converted = SideScanToSonarData(current, &bad);
        if (bad) {
            SonarMessageFree(expanded);
            if (malformed)
                *malformed = true;
            return nullptr;
        }
        if (converted) {
            // The converted block holds its own copy of the samples, so the one in between can go.
            SonarMessageFree(expanded);
            return converted;
        }
    }
    return expanded;
}

} // namespace vantu
