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

void TargetStartBody::Write(std::span<std::uint8_t, Size> out) const {
    std::memset(out.data(), 0, out.size());
    LeWriteI32(out, 0, lineCount);
    LeWriteI32(out, 4, pingNumber);
    LeWriteI32(out, 8, sample);
    LeWriteI32(out, 12, zoomCode);
    LeWriteI32(out, 16, soundSpeed);
    std::uint64_t bits = 0;
    static_assert(sizeof(bits) == sizeof(metresPerPixel));
    std::memcpy(&bits, &metresPerPixel, sizeof(bits));
    LeWrite32(out, 24, static_cast<std::uint32_t>(bits));
    LeWrite32(out, 28, static_cast<std::uint32_t>(bits >> 32));
    LeWriteI32(out, 32, systemType);
    LeWrite8(out, 36, byte36);
    const TargetNavigationOffsets& n = navigation;
    const float offsets[10] = {n.XOffset, n.YOffset, n.LatOffset, n.LonOffset, n.DepthOffset,
                               n.HeadingOffset, n.PitchOffset, n.RollOffset, n.AftOffset, n.StarboardOffset};
    for (std::size_t i = 0; i < 10; ++i) LeWriteFloat(out, 68 + 4 * i, offsets[i]);
    for (std::size_t i = 0; i < 256; ++i) {
        out[108 + i] = palette[i].red;
        out[364 + i] = palette[i].green;
        out[620 + i] = palette[i].blue;
    }
    const std::size_t n511 = std::min<std::size_t>(fileName.size(), 511);
    std::memcpy(out.data() + 876, fileName.data(), n511);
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

TargetRows ChooseTargetRows(int clientHeight, int y, int targetWindow, int strip) {
    TargetRows r;
    const int h = clientHeight - strip;
    if (y < strip || h < 40) return r;
    const int half = targetWindow / 2;
    const int c = y - strip;
    r.valid = true;
    if (h < targetWindow) {
        r.lowest = h - 1;
        r.count = h - 1;
    } else if (y >= clientHeight - half) {
        r.lowest = h - 1;
        r.count = targetWindow;
    } else if (c > half) {
        r.lowest = c + half;
        r.count = targetWindow;
    } else {
        r.lowest = targetWindow;
        r.count = targetWindow;
    }
    return r;
}

} // namespace nerivade
