/*
 * Turns the packed and compact forms of sonar messages into plain ones, and side-scan messages
 * into sonar data messages. SonarMessageNormalize drives the work: it sizes the expanded form,
 * allocates a block, has CompactMessageExpand fill it, then completes a sonar data header or
 * rebuilds a side-scan message as sonar data. A compact side-scan message therefore passes through
 * two conversions. Sizing and expanding must agree, because the expanders take their output
 * length, and in the compact case their sample count, from the computed size. Pulse tables and the
 * sonar's status block come from a shared context, which may be absent.
 */
#include "core/CompactMessage.h"

#include "core/LittleEndian.h"
#include "core/MessageDiagnostics.h"
#include "core/MessageTypes.h"
#include "core/SampleCodec.h"
#include "core/SideScanDataHeader.h"
#include "core/SonarDataContext.h"
#include "core/SonarDataHeader.h"
#include "core/UtcCalendar.h"
#include "platform/clock/Clock.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace nerivade {

namespace {

// Not owned. Normalizing reads the pointer without a lock, so a context must stay alive until the
// calls that may have loaded it have returned. Null simply means no pulse lookup and no status
// block.
std::atomic<const SonarDataContext*> g_context{nullptr};

// Layout of one pulse table entry. The start, end and sweep arrays each hold 16 floats of 4 bytes
// and follow one another: 92 + 64 = 156 and 156 + 64 = 220.
constexpr std::size_t PulseEntryBytes = 616;
constexpr std::size_t PulseIdOffset = 80;
constexpr std::size_t PulseCountOffset = 82;
constexpr std::size_t PulseStartOffset = 92;
constexpr std::size_t PulseEndOffset = 156;
constexpr std::size_t PulseSweepOffset = 220;
constexpr std::uint32_t PulseValuesPerEntry = 16;

UtcFields NowUtc() { return UtcFieldsOf(platform::clock::WallTimeMilliseconds()); }

// Drops the fraction, then limits the range before the cast, since converting an out-of-range
// double to an integer is undefined. For example, -1.9 gives -1 and 40000.7 gives 32767.
std::int16_t ClampI16(double v)
{
    return static_cast<std::int16_t>(std::clamp(std::trunc(v), -32768.0, 32767.0));
}

std::uint16_t ClampU16(double v)
{
    return static_cast<std::uint16_t>(std::clamp(std::trunc(v), 0.0, 65535.0));
}

// Expands a logarithmic gain code in steps of a sixteenth of a power of two, rounded to nearest.
// Code 0 gives 1, code 16 gives 2, and the largest code, 255, stays below 65536, so the cast loses
// nothing.
std::uint16_t AdcGainOf(std::uint8_t g)
{
    return static_cast<std::uint16_t>(std::pow(2.0, g * 0.0625) + 0.5);
}


// Values of a packed type-80/82 stream and whether its sizes agree.
struct PackedLayout {
    std::size_t headerBytes = 0;
    std::uint32_t values = 0;
    int bytesPerValue = 2;
    // The codec code; 0 means the samples are not packed.
    std::uint8_t code = 0;
    std::uint8_t format = 0;
};

// Reads only the few header fields that decide the size, so it can run before anything is
// allocated. No value comes back for another message type or for a payload too short to hold its
// data header.
std::optional<PackedLayout> PackedLayoutOf(const SonarMessageHeader& header, std::span<const std::uint8_t> payload)
{
    PackedLayout l;
    std::uint32_t count = 0;
    std::uint16_t dataFormat = 0;
    if (header.messageType == MessageTypeSonarData) {
        if (payload.size() < SonarDataHeader::Size)
            return std::nullopt;
        l.headerBytes = SonarDataHeader::Size;
        dataFormat = LeRead16(payload, 34);
        // The sample count has 20 bits: bits 8 to 11 of the word at 16 become bits 16 to 19, above
        // the word at 114. With 0x0200 and 0x1000 the count is 0x20000 + 0x1000 = 135168.
        count = (static_cast<std::uint32_t>(LeRead16(payload, 16) & 0x0F00) << 8) + LeRead16(payload, 114);
    } else if (header.messageType == MessageTypeSideScanData) {
        if (payload.size() < SideScanDataHeader::Size)
            return std::nullopt;
        l.headerBytes = SideScanDataHeader::Size;
        dataFormat = LeRead16(payload, 36);
        count = LeRead32(payload, 12);
    } else {
        return std::nullopt;
    }
    // One word carries both: 0x0301 means format 1 packed with codec code 3.
    l.format = static_cast<std::uint8_t>(dataFormat & 0xFF);
    l.code = static_cast<std::uint8_t>(dataFormat >> 8);
    // A side-scan sample count is 32 bits from outside; keep the arithmetic in 64 bits.
    std::uint64_t values = static_cast<std::uint64_t>(count) * SampleFormatValuesPerSample(l.format);
    // The cap of 536870911 values keeps the byte size within 32 bits for values of up to 8 bytes.
    // A count that large is then caught by the allocation or length checks.
    if (values > std::numeric_limits<std::uint32_t>::max() / 8)
        values = std::numeric_limits<std::uint32_t>::max() / 8;
    l.values = static_cast<std::uint32_t>(values);
    l.bytesPerValue = SampleFormatBytesPerValue(l.format);
    return l;
}

} // namespace

// A buffer that is too short leaves the fields as they were.
bool CompactDataHeader::Read(std::span<const std::uint8_t> b)
{
    if (b.size() < Size)
        return false;
    pingNumber = LeRead16(b, 0);
    startDepth = LeRead16(b, 2);
    adcMax = LeRead16(b, 4);
    weightingFactor = static_cast<std::int8_t>(b[6]);
    formatAndCode = b[7];
    sampleIntervalNs = LeRead32(b, 8);
    milliseconds = LeRead16(b, 12);
    gainCode = b[14];
    unused = b[15];
    return true;
}

// Mirrors Read field by field, the unused byte included, so reading and writing back reproduces
// the same sixteen bytes. The two must be changed together.
bool CompactDataHeader::Write(std::span<std::uint8_t> b) const
{
    if (b.size() < Size)
        return false;
    LeWrite16(b, 0, pingNumber);
    LeWrite16(b, 2, startDepth);
    LeWrite16(b, 4, adcMax);
    b[6] = static_cast<std::uint8_t>(weightingFactor);
    b[7] = formatAndCode;
    LeWrite32(b, 8, sampleIntervalNs);
    LeWrite16(b, 12, milliseconds);
    b[14] = gainCode;
    b[15] = unused;
    return true;
}

void SonarMessageSetDataContext(const SonarDataContext* context) { g_context.store(context); }

// Gives the payload size after expansion, or the present size when there is nothing to expand or
// the header cannot be read. Nothing is checked against the samples here; the expanders do that.
std::size_t CompactMessageExpandedSize(const SonarMessageHeader& header, std::span<const std::uint8_t> payload)
{
    const std::size_t length = payload.size();
    switch (header.messageType) {
    case MessageTypeSonarData: {
        auto l = PackedLayoutOf(header, payload);
        if (!l || l->code == 0)
            return length;
        return static_cast<std::size_t>(l->values) * l->bytesPerValue + SonarDataHeader::Size;
    }
    // Unlike sonar data, an unpacked side-scan payload is also measured by its sample count. Bytes
    // beyond the samples make the sizes differ, and ExpandPacked then cuts them off.
    case MessageTypeSideScanData: {
        auto l = PackedLayoutOf(header, payload);
        if (!l)
            return length;
        return static_cast<std::size_t>(l->values) * l->bytesPerValue + SideScanDataHeader::Size;
    }
    case MessageTypeCompactSonarData:
    case MessageTypeCompactSideScanData: {
        if (length < CompactDataHeader::Size)
            return length;
        const std::size_t full = header.messageType == MessageTypeCompactSonarData ? SonarDataHeader::Size
                                                                                  : SideScanDataHeader::Size;
        // The codec code sits in the top five bits of this byte: 0x18 gives code 3.
        const double r = SampleCodecExpansionRatio(payload[7] >> 3);
        // A ratio near 1 is taken as no packing, and the sample bytes count as they are. Otherwise
        // the added 0.1 keeps floor from losing a byte when the product falls just under a whole
        // number: 100 bytes at ratio 2 give floor(200.1) = 200.
        if (r > 1.1)
            return static_cast<std::size_t>(std::floor((length - CompactDataHeader::Size) * r + 0.1)) + full;
        return length - CompactDataHeader::Size + full;
    }
    default:
        return length;
    }
}

// Compares sizes only, so the answer is also true when the resulting form would be the smaller
// one.
bool CompactMessageNeedsExpansion(const SonarMessageHeader& header, std::span<const std::uint8_t> payload)
{
    return CompactMessageExpandedSize(header, payload) != payload.size();
}

namespace {

// The result is always false, so that an expander can report and fail in one return statement.
bool Malformed(const SonarMessageHeader& header, const char* why)
{
    MessageDiagnostic("Sonar message type %u (%u payload bytes) skipped: %s\n",
                      static_cast<unsigned>(header.messageType), static_cast<unsigned>(header.payloadBytes), why);
    return false;
}

// Expects out to be cut to exactly the expanded size, because the room behind the header is taken
// as the sample area to fill.
bool ExpandPacked(const SonarMessageHeader& header, std::span<const std::uint8_t> payload,
                  std::span<std::uint8_t> out)
{
    auto l = PackedLayoutOf(header, payload);
    if (!l)
        return Malformed(header, "payload shorter than its data header");
    std::memcpy(out.data(), payload.data(), l->headerBytes);
    const std::size_t formatAt = header.messageType == MessageTypeSonarData ? 34 : 36;
    // Clears the codec code in the copied header. Left in place, it would mark the plain samples
    // as still packed for the next reader.
    LeWrite16(out, formatAt, l->format);
    auto samples = payload.subspan(l->headerBytes);
    auto destination = out.subspan(l->headerBytes);
    if (l->code == 0) { // not packed: the samples as they are, cut to the described size
        // The destination was sized from the sample count, so fewer source bytes than that means
        // the header promises more than the message holds.
        if (samples.size() < destination.size())
            return Malformed(header, "sample count disagrees with the payload length");
        std::memcpy(destination.data(), samples.data(), destination.size());
        return true;
    }
    if (l->code > 12)
        return Malformed(header, "unknown codec code");
    // The output was sized with the width of the sample format, while the codec writes values of
    // its own width. They must match before decompression starts.
    if (SampleCodecValueBytes(l->code) != l->bytesPerValue)
        return Malformed(header, "codec code does not match the sample format");
    if (SampleCodecDecompress(destination, samples, l->values, l->code) != 0)
        return Malformed(header, "sample count disagrees with the packed length");
    return true;
}

// Builds a full data header from the compact one and unpacks the samples behind it. As in
// ExpandPacked, out must have exactly the expanded size, since the sample count is worked out from
// it.
bool ExpandCompact(const SonarMessageHeader& header, std::span<const std::uint8_t> payload,
                   std::span<std::uint8_t> out)
{
    CompactDataHeader c;
    if (!c.Read(payload))
        return Malformed(header, "payload shorter than its compact header");
    const std::uint8_t code = c.CodecCode();
    if (code > 6)
        return Malformed(header, "float or unknown codec code in a compact message");
    const bool toSonarData = header.messageType == MessageTypeCompactSonarData;
    const std::size_t full = toSonarData ? SonarDataHeader::Size : SideScanDataHeader::Size;
    const std::uint8_t format = c.SampleFormat();
    // Counts 16-bit values first; formats 1 and 9 use two values per sample. With 400 sample bytes
    // there are 200 values, so format 1 gives 100 samples. Multiplying back below makes the value
    // count even: 201 values become 100 samples and 200 values.
    std::uint32_t count = static_cast<std::uint32_t>((out.size() - full) / 2);
    if (format == 1 || format == 9)
        count /= 2;
    const std::uint32_t values = count * ((format == 1 || format == 9) ? 2 : 1);
    // The compact header carries neither year nor day, so the date is that of the moment of
    // expansion.
    const UtcFields now = NowUtc();

    // The caller's buffer may hold anything, so whatever the header and the codec do not write
    // must read as zero.
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    if (toSonarData) {
        SonarDataHeader h;
        h.PingNumber = c.pingNumber;
        h.StartDepth = c.startDepth;
        h.ADCMax = c.adcMax;
        h.WeightingFactor = c.weightingFactor;
        h.DataFormat = format;
        h.SampleIntervalInNS = c.sampleIntervalNs;
        h.MillisecondsToday = c.milliseconds;
        h.ADCGain = AdcGainOf(c.gainCode);
        h.Year = static_cast<std::uint16_t>(now.year);
        h.Day = static_cast<std::uint16_t>(now.dayOfYear);
        h.Hour = static_cast<std::uint16_t>(now.hour);
        h.Minute = static_cast<std::uint16_t>(now.minute);
        h.Second = static_cast<std::uint16_t>(now.second);
        h.SetSampleCount(count);
        h.Write(out);
    } else {
        SideScanDataHeader h;
        h.subsystem = header.subsystem;
        h.channel = header.channel;
        h.pingNumber = c.pingNumber;
        h.startDepth = c.startDepth;
        h.adcMax = c.adcMax;
        h.weightingFactor = c.weightingFactor;
        h.dataFormat = format;
        h.sampleIntervalNs = c.sampleIntervalNs;
        h.millisecondsToday = c.milliseconds;
        h.adcGain = AdcGainOf(c.gainCode);
        h.year = static_cast<std::uint16_t>(now.year);
        h.day = static_cast<std::uint16_t>(now.dayOfYear);
        h.hour = static_cast<std::uint16_t>(h.millisecondsToday / 3600000);
        h.minute = static_cast<std::uint16_t>(h.millisecondsToday % 3600000 / 60000);
        h.second = static_cast<std::uint16_t>(h.millisecondsToday % 60000 / 1000);
        h.sampleCount = count;
        h.Write(out);
    }
    if (SampleCodecDecompress(out.subspan(full), payload.subspan(CompactDataHeader::Size), values, code) != 0)
        return Malformed(header, "sample count disagrees with the packed length");
    return true;
}

} // namespace

// The input and output must not overlap, as the bytes are copied with memcpy. On failure newHeader
// and newPayload may already be partly filled and must not be used.
bool CompactMessageExpand(const SonarMessageHeader& header, std::span<const std::uint8_t> payload,
                          SonarMessageHeader& newHeader, std::span<std::uint8_t> newPayload)
{
    const std::size_t size = CompactMessageExpandedSize(header, payload);
    if (newPayload.size() < size)
        return Malformed(header, "no room for the expanded form");
    // A larger buffer is welcome, but the expanders measure the samples by the length of the span,
    // so it is trimmed first.
    newPayload = newPayload.first(size);
    newHeader = header;
    newHeader.payloadBytes = static_cast<std::uint32_t>(size);
    switch (header.messageType) {
    case MessageTypeSonarData:
    case MessageTypeSideScanData:
        if (!CompactMessageNeedsExpansion(header, payload)) {
            std::memcpy(newPayload.data(), payload.data(), size);
            return true;
        }
        return ExpandPacked(header, payload, newPayload);
    case MessageTypeCompactSonarData:
        newHeader.messageType = MessageTypeSonarData;
        return ExpandCompact(header, payload, newPayload);
    case MessageTypeCompactSideScanData:
        newHeader.messageType = MessageTypeSideScanData;
        return ExpandCompact(header, payload, newPayload);
    default:
        std::memcpy(newPayload.data(), payload.data(), size);
        return true;
    }
}

namespace {

// Fills in the sweep frequencies and length from the pulse table entry with the ping's pulse id.
// Without a context, a pulse id or a matching entry, h keeps what it had.
void LookUpPulse(const SonarDataContext* context, std::uint8_t subsystem, const SideScanDataHeader& s,
                 SonarDataHeader& h)
{
    if (!context || s.pulseId == 0)
        return;
    const int slot = subsystem == 20 ? 1 : 2;
    context->VisitPulseTable(slot, [&](std::span<const std::uint8_t> table) {
        // An incomplete entry at the end is ignored, and an entry whose first byte is 0 ends the
        // table early.
        for (std::size_t at = 0; at + PulseEntryBytes <= table.size(); at += PulseEntryBytes) {
            auto entry = table.subspan(at, PulseEntryBytes);
            if (entry[0] == 0)
                return;
            if (LeRead16(entry, PulseIdOffset) != s.pulseId)
                continue;
            const std::uint16_t pulses = LeRead16(entry, PulseCountOffset);
            if (pulses == 0)
                return;
            // Pings take the pulses in turn, and odd channels use the upper eight values. Ping 10
            // with 4 pulses on channel 1 gives 10 % 4 + 8 = 10.
            const std::uint32_t i = s.pingNumber % pulses + 8 * (s.channel & 1u);
            if (i >= PulseValuesPerEntry)
                return; // more pulses than the entry has values for
            // Converts to units of 10 Hz and limits the result to 20 bits, the most the header can
            // hold.
            auto frequency = [](float v) {
                return static_cast<std::uint32_t>(std::clamp(std::trunc(v / 10.0), 0.0, 1048575.0));
            };
            const std::uint32_t start = frequency(LeReadFloat(entry, PulseStartOffset + 4 * i));
            const std::uint32_t end = frequency(LeReadFloat(entry, PulseEndOffset + 4 * i));
            h.StartFreq10Hz = static_cast<std::uint16_t>(start);
            h.EndFreq10Hz = static_cast<std::uint16_t>(end);
            // The low 16 bits went into the frequency fields; the top four bits of start and end
            // share the low byte of MSB1, whose upper byte is kept. 850000 Hz is 85000 units:
            // 19464 in the field and 1 in the nibble.
            h.MSB1 = static_cast<std::uint16_t>((h.MSB1 & ~0x00FFu) | ((start >> 16) & 0x0F) | (((end >> 16) & 0x0F) << 4));
            h.SweepLengthMS = ClampU16(LeReadFloat(entry, PulseSweepOffset + 4 * i));
            return;
        }
    });
}

// Date and time of a side-scan ping whose date fields are all zero.
void FillSideScanDate(const SideScanDataHeader& s, SonarDataHeader& h)
{
    const UtcFields now = NowUtc();
    // Zero milliseconds counts as no time stamp, so date and time come from the clock, and
    // TimeBasis is left alone.
    if (s.millisecondsToday == 0) {
        h.Year = static_cast<std::uint16_t>(now.year);
        h.Day = static_cast<std::uint16_t>(now.dayOfYear);
        h.Hour = static_cast<std::uint16_t>(now.hour);
        h.Minute = static_cast<std::uint16_t>(now.minute);
        h.Second = static_cast<std::uint16_t>(now.second);
        h.MillisecondsToday = now.millisecondsToday;
        return;
    }
    const std::uint32_t ms = s.millisecondsToday;
    const int hour = static_cast<int>(ms / 3600000);
    int year = now.year;
    int day = now.dayOfYear;
    // A ping stamped just before midnight but handled just after belongs to
    // the day before, and the reverse.
    if (now.hour == 0 && hour == 23) {
        // On 1 January at 00:00:05, a ping stamped 23:59:58 gets the last day of the previous
        // year.
        if (--day < 1) {
            --year;
            day = UtcDaysInYear(year);
        }
    } else if (now.hour == 23 && hour == 0) {
        if (++day > UtcDaysInYear(year)) {
            ++year;
            day = 1;
        }
    }
    h.Year = static_cast<std::uint16_t>(year);
    h.Day = static_cast<std::uint16_t>(day);
    h.Hour = static_cast<std::uint16_t>(hour);
    // For 45296789 ms the hour is 12, the minute 34 and the second 56.
    h.Minute = static_cast<std::uint16_t>(ms % 3600000 / 60000);
    h.Second = static_cast<std::uint16_t>(ms % 60000 / 1000);
    h.TimeBasis = 3;
}

// Returns a new block that the caller must free and leaves the input untouched. Null with
// malformed unset means there was nothing to convert or no memory, and the message can go on as it
// is; null with malformed set means it must be skipped.
SonarMessage* SideScanToSonarData(const SonarMessage* message, const SonarDataContext* context,
                                  const std::optional<std::array<std::uint8_t, 100>>& status, bool& malformed)
{
    const SonarMessageHeader header = SonarMessageGetHeader(message);
    auto payload = SonarMessagePayload(message);
    SideScanDataHeader s;
    if (!s.Read(payload))
        return nullptr; // too short to be side-scan data; passes as it is
    // The sample count is a full 32-bit number from the message, so the products are formed in 64
    // bits; a wrapped product could slip past the length check below.
    const std::uint64_t values = static_cast<std::uint64_t>(s.sampleCount) * SampleFormatValuesPerSample(s.dataFormat);
    if (values < 1)
        return nullptr;
    const std::uint64_t sampleBytes = values * SampleFormatBytesPerValue(s.dataFormat);
    if (sampleBytes > payload.size() - SideScanDataHeader::Size) {
        malformed = true;
        Malformed(header, "sample count disagrees with the payload length");
        return nullptr;
    }
    SonarMessageHeader outHeader = header;
    outHeader.messageType = MessageTypeSonarData;
    // The cast is harmless because sampleBytes was just shown to fit in the existing payload.
    outHeader.payloadBytes = static_cast<std::uint32_t>(SonarDataHeader::Size + sampleBytes);
    SonarMessage* out = SonarMessageAllocate(SonarMessageHeader::Size + outHeader.payloadBytes);
    if (!out)
        return nullptr;
    SonarMessageSetHeader(out, outHeader);

    SonarDataHeader h;
    h.ChannelNumber = s.channel;
    h.PingNumber = s.pingNumber;
    h.PacketNumber = s.packetNumber;
    h.TriggerSource = s.triggerSource;
    h.SetSampleCount(s.sampleCount);
    h.SampleIntervalInNS = s.sampleIntervalNs;
    h.StartDepth = static_cast<std::int32_t>(s.startDepth);
    h.WeightingFactor = s.weightingFactor;
    h.ADCGain = s.adcGain;
    h.ADCMax = s.adcMax;
    h.SweepLengthMS = s.sweepLengthMs;
    h.PulseID = s.pulseId;
    h.MarkNumber = s.markNumber;
    h.DataFormat = s.dataFormat;
    h.NumOfPulses = s.numPulses;
    h.MillisecondsToday = s.millisecondsToday;
    // One nonzero field is enough to keep the message's own date; only a wholly empty date is
    // filled in.
    if (s.year || s.day || s.hour || s.minute || s.second) {
        h.Year = s.year;
        h.Day = s.day;
        h.Hour = s.hour;
        h.Minute = s.minute;
        h.Second = s.second;
    } else {
        FillSideScanDate(s, h);
    }
    // Must follow the date choice above, since it is computed from the final fields.
    h.TimeSince1970 = UtcSecondsOf(h.Year, h.Day, h.Hour, h.Minute, h.Second);
    // The factor lies slightly above 5/3, so truncation does not fall one short: 5400 gives 9000.
    h.Heading100Degrees = ClampU16(s.heading * 1.6666667);
    // Scales 10800 to the top of the signed 16-bit range, where the result is held at 32767. An
    // input of 1000 gives 3034.
    h.Pitch = ClampI16(s.pitch * 3.034074074074074);
    h.Roll = ClampI16(s.roll * 3.034074074074074);
    h.HeaveCompensationSamples = s.heaveCompensation;
    h.Altitude = s.altitude;
    h.PressurePSI1000 = s.pressure;
    // Has to come after the sweep length and sample count are set, because a match replaces the
    // first and changes part of MSB1.
    LookUpPulse(context, header.subsystem, s, h);
    // The message's own temperature wins here and the status block only stands in for a zero,
    // whereas for sonar data SonarMessageNormalize prefers the status block. The division is in
    // whole numbers: 2150 gives 21.
    if (s.temperature != 0)
        h.Temperature10DegC = s.temperature;
    else if (status)
        h.Temperature10DegC = ClampI16(LeReadI32(*status, 48) / 100);
    if (s.waterTemperature != 0)
        h.WaterTemperature = s.waterTemperature;
    else if (status)
        h.WaterTemperature = ClampI16(LeReadI32(*status, 44) / 100);

    auto outPayload = SonarMessagePayload(out);
    h.Write(outPayload);
    // Samples are copied unchanged, and bytes after the last described sample are dropped.
    std::memcpy(outPayload.data() + SonarDataHeader::Size, payload.data() + SideScanDataHeader::Size, sampleBytes);
    return out;
}

} // namespace

// The caller keeps ownership of message in every case and also owns a returned block, which is
// never message itself. Null alone means carry on with message, whose header may have been updated
// in place; null with malformed set means skip it.
SonarMessage* SonarMessageNormalize(SonarMessage* message, bool* malformed)
{
    bool bad = false;
    if (malformed)
        *malformed = false;
    if (!message)
        return nullptr;
    // Comes before any use of the payload, whose length is taken from the header's count.
    if (!SonarMessageIsComplete(message)) {
        if (malformed)
            *malformed = true;
        Malformed(SonarMessageGetHeader(message), "block shorter than its payload count");
        return nullptr;
    }

    SonarMessage* expanded = nullptr;
    {
        const SonarMessageHeader header = SonarMessageGetHeader(message);
        auto payload = SonarMessagePayload(message);
        if (CompactMessageNeedsExpansion(header, payload)) {
            const std::size_t size = CompactMessageExpandedSize(header, payload);
            expanded = SonarMessageAllocate(SonarMessageHeader::Size + size);
            if (expanded) {
                SonarMessageHeader newHeader;
                auto bytes = SonarMessageBytes(expanded);
                if (!CompactMessageExpand(header, payload, newHeader, bytes.subspan(SonarMessageHeader::Size))) {
                    SonarMessageFree(expanded);
                    if (malformed)
                        *malformed = true;
                    return nullptr;
                }
                // The header is written only after the expansion succeeded, with the new type and
                // payload size.
                newHeader.Write(bytes);
            } else if (size > SonarMessageMaxBlockBytes - SonarMessageHeader::Size) {
                if (malformed)
                    *malformed = true;
                Malformed(header, "expanded form too large");
                return nullptr;
            }
        }
    }

    SonarMessage* current = expanded ? expanded : message;
    // Loaded once, so that the status block and the pulse table come from the same context even if
    // another is set meanwhile.
    const SonarDataContext* context = g_context.load();
    std::optional<std::array<std::uint8_t, 100>> status;
    if (context) {
        std::array<std::uint8_t, 100> block{};
        // The block is used only when the context reports that it has a reply.
        if (context->GetLastType40Reply(block))
            status = block;
    }

    const SonarMessageHeader header = SonarMessageGetHeader(current);
    if (header.messageType == MessageTypeSonarData) {
        auto payload = SonarMessagePayload(current);
        SonarDataHeader h;
        if (h.Read(payload)) {
            if (h.TimeSince1970 == 0)
                h.TimeSince1970 = UtcSecondsOf(h.Year, h.Day, h.Hour, h.Minute, h.Second);
            // The towfish temperature comes from the sonar's status block once
            // there is one; before that the message keeps its own value.
            if (status)
                h.Temperature10DegC = ClampI16(LeReadI32(*status, 48) / 100);
            // Writes into the expanded block if there is one, otherwise straight into the caller's
            // message.
            h.Write(payload);
        }
        return expanded;
    }
    if (header.messageType == MessageTypeSideScanData) {
        SonarMessage* rebuilt = SideScanToSonarData(current, context, status, bad);
        if (bad) {
            SonarMessageFree(expanded);
            if (malformed)
                *malformed = true;
            return nullptr;
        }
        if (rebuilt) {
            // The rebuilt message has its own copy of the samples, so the intermediate block is no
            // longer needed.
            SonarMessageFree(expanded);
            return rebuilt;
        }
        return expanded;
    }
    return expanded;
}

} // namespace nerivade
