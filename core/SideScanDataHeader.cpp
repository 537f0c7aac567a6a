/*
 * Converts the side-scan header between its 80 little-endian bytes and the struct's fields.
 * VisitFields is the single table of offsets and members, and both Read and Write run through it,
 * so the two directions share one layout. The size of a member's type selects how many bytes are
 * moved.
 */
#include "core/SideScanDataHeader.h"

#include "core/LittleEndian.h"

namespace nerivade {

namespace {

// H is deduced as const for Write and as non-const for Read. The offsets are written out, so
// padding in the struct has no effect on the bytes.
template <typename H, typename F>
constexpr void VisitFields(H& h, F&& f)
{
    f(0, h.subsystem);
    f(2, h.channel);
    f(4, h.pingNumber);
    f(8, h.packetNumber);
    f(10, h.triggerSource);
    f(12, h.sampleCount);
    f(16, h.sampleIntervalNs);
    f(20, h.startDepth);
    f(24, h.weightingFactor);
    f(26, h.adcGain);
    f(28, h.adcMax);
    f(30, h.sweepLengthMs);
    f(32, h.pulseId);
    f(34, h.markNumber);
    f(36, h.dataFormat);
    f(38, h.numPulses);
    f(39, h.unused39);
    f(40, h.millisecondsToday);
    f(44, h.year);
    f(46, h.day);
    f(48, h.hour);
    f(50, h.minute);
    f(52, h.second);
    f(54, h.heading);
    f(56, h.pitch);
    f(58, h.roll);
    f(60, h.heaveCompensation);
    f(62, h.unused62);
    f(64, h.pressure);
    f(68, h.temperature);
    f(70, h.waterTemperature);
    f(72, h.altitude);
    f(76, h.unused76);
}

constexpr std::size_t FieldBytes()
{
    std::size_t total = 0;
    SideScanDataHeader h;
    VisitFields(h, [&](std::size_t, auto& v) { total += sizeof(v); });
    return total;
}
// Stops the build when a field is left out or changes width. Swapped offsets keep the same total
// and pass unnoticed.
static_assert(FieldBytes() == SideScanDataHeader::Size);

} // namespace

bool SideScanDataHeader::Read(std::span<const std::uint8_t> b)
{
    // Checked before the first field, so a short payload leaves the header as it was.
    if (b.size() < Size)
        return false;
    VisitFields(*this, [&](std::size_t at, auto& v) {
        using T = std::remove_reference_t<decltype(v)>;
        // The cast gives signed fields their sign back: the bytes of 0xFFC4 in pitch become -60,
        // which is -1 degree.
        if constexpr (sizeof(T) == 1)
            v = static_cast<T>(LeRead8(b, at));
        else if constexpr (sizeof(T) == 2)
            v = static_cast<T>(LeRead16(b, at));
        else
            v = static_cast<T>(LeRead32(b, at));
    });
    return true;
}

bool SideScanDataHeader::Write(std::span<std::uint8_t> b) const
{
    if (b.size() < Size)
        return false;
    VisitFields(*this, [&](std::size_t at, const auto& v) {
        using T = std::remove_cvref_t<decltype(v)>;
        if constexpr (sizeof(T) == 1)
            LeWrite8(b, at, static_cast<std::uint8_t>(v));
        else if constexpr (sizeof(T) == 2)
            LeWrite16(b, at, static_cast<std::uint16_t>(v));
        else
            LeWrite32(b, at, static_cast<std::uint32_t>(v));
    });
    return true;
}

} // namespace nerivade
