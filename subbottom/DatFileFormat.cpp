/*
 * Recognises .dat recordings by the layout of their first records and turns each record into a
 * sonar data message. Records have a fixed size, and a zero word at TrailerSwitchAt means that a
 * trailer follows. Identify leaves the file at its start; ReadMessage then reads on from the
 * current position, skips records without values, maps the header fields and rescales the samples.
 */
#include "subbottom/DatFileFormat.h"

#include "core/LittleEndian.h"
#include "core/MessageTypes.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace subbottom {

using namespace nerivade;

namespace {

constexpr std::size_t ValueCountAt = 114;
constexpr std::size_t TrailerSwitchAt = 210;
constexpr std::uint8_t BuiltVersion = 11;
constexpr std::uint32_t DefaultIntervalNs = 40000;

} // namespace

bool DatFileFormat::Identify(std::FILE* file)
{
    if (!Rewind(file))
        return false;
    std::vector<std::uint8_t> head(RecordBytes * IdentifiedRecords);
    const bool whole = ReadUpTo(file, head.data(), head.size()) == head.size();
    // Done before the result is looked at, so the file is back at its start on failure too.
    Rewind(file);
    if (!whole)
        return false;
    const std::span<const std::uint8_t> b(head);
    const std::uint16_t switchWord = LeRead16(b, TrailerSwitchAt);
    if (switchWord != 0) {
        for (int r = 0; r < IdentifiedRecords; ++r) {
            const std::size_t at = static_cast<std::size_t>(r) * RecordBytes;
            if (LeRead16(b, at + ValueCountAt) != ValueCount || LeRead16(b, at + TrailerSwitchAt) != switchWord)
                return false;
        }
        return true;
    }
    // With trailers the records lie 8352 bytes apart; the fourth starts
    // inside the bytes read only up to its value count.
    for (int r = 0; r < IdentifiedRecords; ++r) {
        const std::size_t at = static_cast<std::size_t>(r) * (RecordBytes + TrailerBytes) + ValueCountAt;
        // The fourth value count lies at 3 * 8352 + 114 = 25170; the size test keeps the read
        // inside the buffer.
        if (at + 2 > head.size() || LeRead16(b, at) != ValueCount)
            return false;
    }
    return LeRead16(b, RecordBytes + TrailerBytes + TrailerSwitchAt) == 0;
}

// Null with a count of 0 means the end of the file or a cut trailer, -1 a short first record or no
// memory, and a positive count an unexpected value count or a short record after skipped ones.
// Only record bytes are counted, not trailers.
SonarMessage* DatFileFormat::ReadMessage(std::FILE* file, std::int64_t& count)
{
    std::vector<std::uint8_t> record(RecordBytes);
    std::int64_t consumed = 0;
    for (;;) {
        const std::size_t got = ReadUpTo(file, record.data(), RecordBytes);
        if (got == 0 && !std::ferror(file)) {
            count = 0;
            return nullptr;
        }
        if (got != RecordBytes) {
            count = consumed > 0 ? consumed : -1;
            return nullptr;
        }
        consumed += static_cast<std::int64_t>(RecordBytes);
        const std::span<const std::uint8_t> r(record);
        const std::uint16_t values = LeRead16(r, ValueCountAt);
        // The trailer is read before the value count is judged, so that skipping an empty record
        // still leaves the file at the next record.
        if (LeRead16(r, TrailerSwitchAt) == 0) {
            std::uint8_t trailer[TrailerBytes];
            if (ReadUpTo(file, trailer, TrailerBytes) != TrailerBytes) {
                count = 0;
                return nullptr;
            }
        }
        if (values == 0)
            continue;
        if (values != ValueCount) {
            count = consumed;
            return nullptr;
        }
        break;
    }
    const std::span<const std::uint8_t> r(record);
    SonarDataHeader d;
    d.PingNumber = LeRead32(r, 0);
    d.SourceCoordX = LeReadI32(r, 72);
    d.SourceCoordY = LeReadI32(r, 76);
    d.GroupCoordX = LeReadI32(r, 80);
    d.GroupCoordY = LeReadI32(r, 84);
    d.CoordUnits = LeReadI16(r, 88);
    for (std::size_t i = 0; i < d.AnnotationWord.size(); ++i)
        d.AnnotationWord[i] = LeRead16(r, 216 + 2 * i);
    for (std::size_t i = 0; i < d.SoftwareVersionWord.size(); ++i)
        d.SoftwareVersionWord[i] = LeRead16(r, 210 + 2 * i);
    d.Year = LeRead16(r, 156);
    d.Day = LeRead16(r, 158);
    d.Hour = LeRead16(r, 160);
    d.Minute = LeRead16(r, 162);
    d.Second = LeRead16(r, 164);
    d.MarkNumber = LeRead16(r, 184);
    d.NMEAHour = LeReadI16(r, 186);
    d.NMEAMinute = LeReadI16(r, 188);
    d.NMEASecond = LeReadI16(r, 190);
    d.NMEACourse = LeReadI16(r, 192);
    d.NMEASpeed = LeReadI16(r, 194);
    d.NMEADay = LeReadI16(r, 196);
    d.NMEAYear = LeReadI16(r, 198);
    // The record's frequency is divided by 10 to fit a field in steps of 10 Hz: 2000 becomes 200.
    d.StartFreq10Hz = static_cast<std::uint16_t>(LeReadI16(r, 126) / 10);
    d.EndFreq10Hz = static_cast<std::uint16_t>(LeReadI16(r, 128) / 10);
    d.SweepLengthMS = LeRead16(r, 130);
    const std::int16_t rate = LeReadI16(r, 140);
    // A rate that is not positive gives the usual interval.
    d.SampleIntervalInNS = rate > 0 ? 1000000000u / static_cast<std::uint32_t>(rate) : DefaultIntervalNs;
    // The delay reaches 32767 ms: the product needs 64 bits.
    d.StartDepth = static_cast<std::int32_t>(std::int64_t{LeReadI16(r, 108)} * 1000000 / d.SampleIntervalInNS);
    d.TraceIDCode = 1;
    d.DataFormat = 1;
    d.Samples = ValueCount / 2;
    d.ADCGain = 1;
    d.PulsePower = 100;
    d.NumOfPulses = 1;
    d.TimeBasis = 3;
    float f = std::fabs(LeReadFloat(r, 200));
    if (!std::isfinite(f))
        f = 0.0f;
    int n = 0;
    double scale = 1.0;
    if (f > 0.0f) {
        // Picks the power of two that brings the factor above 0.5 and up to 1, so the samples use
        // most of the 16-bit range. For 0.001 n is 9 and the product 0.512: a value of 1000 is
        // stored as 512, and 512 / 2^9 gives back 1000 * 0.001. A zero factor keeps n at 0 and
        // makes every sample 0.
        n = -static_cast<int>(std::ceil(std::log2(static_cast<double>(f))));
        scale = std::ldexp(1.0, n);
    }
    d.WeightingFactor = static_cast<std::int16_t>(n);

    SonarMessageHeader h;
    h.protocolVersion = BuiltVersion;
    h.sequence = 0;
    h.messageType = MessageTypeSonarData;
    h.payloadBytes = static_cast<std::uint32_t>(RecordBytes);
    SonarMessage* m = SonarMessageAllocate(SonarMessageHeader::Size + RecordBytes);
    if (!m) {
        count = -1;
        return nullptr;
    }
    SonarMessageSetHeader(m, h);
    const std::span<std::uint8_t> p = SonarMessagePayload(m);
    d.Write(p);
    for (std::size_t i = 0; i < ValueCount; ++i) {
        // The clamp matters when the product is exactly 1: -32768 becomes -32767. The cast then
        // drops the fraction.
        const double v = std::clamp(LeReadI16(r, HeaderBytes + 2 * i) * scale * f, -32767.0, 32767.0);
        LeWriteI16(p, HeaderBytes + 2 * i, static_cast<std::int16_t>(v));
    }
    count = consumed;
    return m;
}

} // namespace subbottom
