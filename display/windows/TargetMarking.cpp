/*
 * Builds the messages that describe a marked target and picks the waterfall rows they cover. The
 * start, line and end builders each fill a payload and hand it to one helper, which puts the type,
 * address and payload size in the header. The row choice and the enable test are plain arithmetic
 * and touch no shared state.
 */
#include "display/windows/TargetMarking.h"

#include <cstring>
#include <vector>

#include "core/LittleEndian.h"
#include "core/MessageTypes.h"
#include "core/SonarMessageHeader.h"

namespace nerivade {

namespace {

SonarMessage* Build(std::uint16_t type, TargetAddress address, std::span<const std::uint8_t> payload) {
    SonarMessageHeader h = SonarMessageHeader::Make(type, CommandTypeReply, address.subsystem, address.channel,
                                                    static_cast<std::uint32_t>(payload.size()));
    h.clientLink = 240;
    h.sequence = 0;
    return SonarMessageCreate(h, payload);
}

} // namespace

// Entry i is spread over three planes: the red, green and blue of entry 5 go to bytes 5, 261 and
// 517.
std::array<std::uint8_t, TargetStartBody::PaletteSize> TargetPalette(const platform::draw::ColourTable& table) {
    std::array<std::uint8_t, TargetStartBody::PaletteSize> planes{};
    for (std::size_t i = 0; i < 256; ++i) {
        planes[i] = table[i].red;
        planes[256 + i] = table[i].green;
        planes[512 + i] = table[i].blue;
    }
    return planes;
}

SonarMessage* BuildTargetStart(const TargetStartBody& body, TargetAddress address) {
    std::array<std::uint8_t, TargetStartBody::Size> payload{};
    body.Write(payload);
    return Build(MessageTypeTargetStart, address, payload);
}

SonarMessage* BuildTargetLine(const SonarDataHeader& header, std::int32_t side, std::int32_t bottomSample,
                              std::span<const std::uint8_t> samples, TargetAddress address) {
    std::vector<std::uint8_t> payload(SonarDataHeader::Size + 2 * samples.size());
    SonarDataHeader h = header;
    h.ChannelNumber = side;
    h.DataFormat = 0;
    h.WeightingFactor = 0;
    h.FoundBottomOffset = bottomSample;
    h.Write(payload);
    // Each sample takes two bytes, low byte first, so 255 is stored as FF 00; the payload is sized
    // for this with twice the sample count.
    for (std::size_t i = 0; i < samples.size(); ++i) LeWrite16(payload, SonarDataHeader::Size + 2 * i, samples[i]);
    return Build(MessageTypeSonarData, address, payload);
}

SonarMessage* BuildTargetEnd(std::int32_t lineCount, TargetAddress address) {
    std::array<std::uint8_t, 4> payload{};
    LeWriteI32(payload, 0, lineCount);
    return Build(MessageTypeTargetEnd, address, payload);
}

bool TargetMarkingEnabled(int targetLogging, int targetWindow) {
    return targetLogging == 1 && targetWindow >= 41 && targetWindow <= 999;
}

// With height 500, strip 17 and window 200, h is 483 and half is 100. A click at y 300 gives c 283
// and lowest 383, one at y 480 is held at the last row, 482, and one at y 40 gives 200.
TargetRows ChooseTargetRows(int clientHeight, int y, int targetWindow, int strip) {
    TargetRows r;
    const int h = clientHeight - strip;
    if (y < strip || h < 40) return r;
    const int half = targetWindow / 2;
    const int c = y - strip;
    r.valid = true;
    if (h < targetWindow) {
        // With h 40 this gives lowest 39 and count 39, which is rows 39 to 1.
        r.lowest = h - 1;
        r.count = h - 1;
    } else if (y >= clientHeight - half) {
        r.lowest = h - 1;
        r.count = targetWindow;
    } else if (c > half) {
        // Here y is under clientHeight - half, so c + half stays below h.
        r.lowest = c + half;
        r.count = targetWindow;
    } else {
        r.lowest = targetWindow;
        r.count = targetWindow;
    }
    return r;
}

} // namespace nerivade
