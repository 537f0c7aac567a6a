/*
 * Turns sub-bottom pings into SEG-Y traces for recording, and SEG-Y traces back into ping messages
 * for playback. A ping to be written is checked, shortened if too long, aligned and scaled to
 * 32-bit floats; the file headers go out with the first ping that passes, so BeginFile must come
 * before each new file. For reading, Identify must accept the file first, because it leaves the
 * layout, byte order and size that ReadMessage works with. Recording and playback keep their state
 * in separate members of the same object.
 */
#include "subbottom/SegyFileFormat.h"

#include "core/LittleEndian.h"
#include "core/MessageDiagnostics.h"
#include "core/MessageTypes.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "recording/SegyConversion.h"
#include "recording/SegyFileLayout.h"
#include "recording/SegyHeaders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace subbottom {

using namespace nerivade;

namespace {

constexpr std::uint8_t BuiltVersion = 11;
constexpr std::int64_t PayloadTolerance = 500;
// The largest whole coordinate that still fits 32 bits after multiplying by 1000: 2100000 becomes
// 2100000000, just under 2147483647.
constexpr std::int32_t CoordinateLimit = 2100000;
constexpr std::size_t CardColumns = 80;

// Casting a double outside the 32-bit range is undefined behaviour, so the value is clamped first:
// 3e9 gives 2147483647. NaN and infinities give 0. The fraction is cut off, not rounded; RoundAway
// rounds first.
std::int32_t Saturate(double v)
{
    if (!std::isfinite(v))
        return 0;
    return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

std::int32_t RoundAway(double v) { return Saturate(std::round(v)); }

void PutBe16(std::uint8_t* at, std::uint16_t v)
{
    at[0] = static_cast<std::uint8_t>(v >> 8);
    at[1] = static_cast<std::uint8_t>(v);
}

void PutBe32(std::uint8_t* at, std::uint32_t v)
{
    PutBe16(at, static_cast<std::uint16_t>(v >> 16));
    PutBe16(at + 2, static_cast<std::uint16_t>(v));
}

// The product of these two is the size of one input sample, for example 2 * 4 = 8 bytes for format
// 7. It must agree with the strides in InputValue, since WriteMessage checks the payload length
// with it before reading.
int ValuesPerSample(unsigned format) { return format == 1 || format == 7 || format == 9 ? 2 : 1; }
int BytesPerValue(unsigned format) { return format == 6 || format == 7 || format == 8 ? 4 : 2; }

// One input sample as a trace value: real formats keep their sign, pairs
// give their magnitude.
double InputValue(unsigned format, std::span<const std::uint8_t> s, std::size_t i, double scale)
{
    switch (format) {
    case 0:
    case 2:
    case 3:
        return LeReadI16(s, 2 * i) * scale;
    // These two formats ignore the weighting factor; their integers go into the trace as they are.
    case 4:
    case 5:
        return LeReadI16(s, 2 * i);
    case 1:
    case 9:
        return std::hypot(static_cast<double>(LeReadI16(s, 4 * i)), static_cast<double>(LeReadI16(s, 4 * i + 2))) * scale;
    case 6:
        return LeReadI32(s, 4 * i) * scale;
    case 7:
        return std::hypot(static_cast<double>(LeReadFloat(s, 8 * i)), static_cast<double>(LeReadFloat(s, 8 * i + 4))) * scale;
    case 8:
        return LeReadFloat(s, 4 * i) * scale;
    default:
        return 0.0;
    }
}

} // namespace

// The bound matches the cases of InputValue. A format let through here without a case there would
// be recorded as zeros.
bool SegyFileFormat::HasConversion(unsigned format) { return format <= 9; }

std::int64_t SegyFileFormat::WriteMessage(std::FILE* file, const SonarMessage* message)
{
    if (!message)
        return 0;
    const SonarMessageHeader h = SonarMessageGetHeader(message);
    if (h.messageType != MessageTypeSonarData || h.subsystem != 0)
        return 0;
    const std::span<const std::uint8_t> payload = SonarMessagePayload(message);
    SonarDataHeader data;
    if (!data.Read(payload))
        return 0;
    const unsigned format = data.SampleFormat();
    if (!HasConversion(format)) {
        MessageDiagnostic("Record: SEG-Y has no conversion for data format %u\n", format);
        return -1;
    }
    const std::uint32_t samples = data.SampleCount();
    if (samples < MinSamples)
        return 0;
    const std::span<const std::uint8_t> input = payload.subspan(SonarDataHeader::Size);
    // Computed in 64 bits, so a large sample count cannot wrap round and pass the length check.
    const std::uint64_t needed = std::uint64_t{samples} * ValuesPerSample(format) * BytesPerValue(format);
    if (input.size() < needed) {
        MessageDiagnostic("Record: a ping of %u samples carries %zu sample bytes; left out of SEG-Y\n", samples,
                          input.size());
        return 0;
    }
    // Traces longer than the format allows keep every d-th stretch's peak.
    std::uint32_t n = samples;
    std::uint64_t interval = data.SampleIntervalInNS;
    std::int32_t start = data.StartDepth;
    std::uint32_t d = 1;
    if (n > static_cast<std::uint32_t>(MaxTraceSamples)) {
        // The added 1 keeps the result within the limit: 40000 samples give d = 2 and 20000
        // values, 70000 give d = 3 and 23333. A remainder that does not fill a stretch is dropped,
        // here the last sample of the 70000.
        d = n / MaxTraceSamples + 1;
        n /= d;
        interval *= d;
        // The start is counted in samples, so it shrinks by the same factor as the interval grows
        // and the trace keeps its place in time.
        start /= static_cast<std::int32_t>(d);
    }
    if (interval > std::numeric_limits<std::uint32_t>::max())
        return 0;
    const SegyAlignment a = SegyAlign(start, static_cast<std::uint32_t>(interval), n);
    if (!a.usable)
        return 0;

    std::int64_t written = 0;
    // The headers wait for the first usable ping because they are filled from its fields. All
    // checks that leave a ping out come earlier, so such a ping writes nothing, not even the
    // headers.
    if (!headerWritten_) {
        const bool ebcdic = options_.asciiOption == 0;
        const std::array<std::uint8_t, SegyTextHeaderSize> text = SegyTextHeader(data, ebcdic, "NERIVADE SB");
        const std::array<std::uint8_t, SegyBinaryHeaderSize> binary =
            SegyBinaryHeader(data, a, options_.floatOption == 2 ? 1 : 5, ebcdic);
        if (!WriteAll(file, text.data(), text.size()) || !WriteAll(file, binary.data(), binary.size()))
            return -1;
        // Set only after both headers are written, so a failed write does not count as a file with
        // headers.
        headerWritten_ = true;
        traceCounter_ = 1;
        written += static_cast<std::int64_t>(FileHeaderBytes);
    }

    // The samples are stored times 2 to the weighting factor; with a factor of 2 the scale is 0.25
    // and a stored 1000 becomes 250.
    const double scale = std::ldexp(1.0, -data.WeightingFactor);
    trace_.assign(static_cast<std::size_t>(a.count), 0.0f);
    // A positive shift leaves that many zeros ahead of the data, and a negative one skips input
    // instead. The skip is counted in trace values, hence the multiplication: shift -2 with d = 3
    // starts at input sample 6.
    const std::size_t zeros = static_cast<std::size_t>(std::max(a.shift, 0));
    std::size_t in = static_cast<std::size_t>(std::max(-a.shift, 0)) * d;
    for (std::size_t k = 0; k < static_cast<std::size_t>(a.copied); ++k) {
        double peak = 0.0;
        for (std::uint32_t j = 0; j < d; ++j, ++in) {
            const double v = InputValue(format, input, in, scale);
            // Compares magnitudes but keeps the signed value, so a stretch of 3, -9, 5 gives -9.
            if (std::fabs(v) > std::fabs(peak))
                peak = v;
        }
        trace_[zeros + k] = static_cast<float>(peak);
    }
    out_.resize(trace_.size() * 4);
    if (options_.floatOption == 2) {
        IeeeToIbm(trace_.data(), out_.data(), trace_.size());
    } else {
        for (std::size_t k = 0; k < trace_.size(); ++k) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &trace_[k], 4);
            // The bits go out high byte first, whatever the byte order of the machine.
            PutBe32(out_.data() + 4 * k, bits);
        }
    }
    std::array<std::uint8_t, SegyTraceHeaderSize> header = SegyTraceHeader(data, a, traceCounter_++);
    // The source depth in millimetres, big-endian as every other field.
    PutBe32(header.data() + 48, static_cast<std::uint32_t>(data.DepthmM));
    if (!WriteAll(file, header.data(), header.size()) || !WriteAll(file, out_.data(), out_.size()))
        return -1;
    return written + static_cast<std::int64_t>(header.size() + out_.size());
}

// Compares payload sizes to decide whether the trace length has changed. It changes lastPayload_,
// so asking again about the same message gives false.
bool SegyFileFormat::NeedsNewFile(const SonarMessage* message)
{
    if (!message)
        return false;
    const SonarMessageHeader h = SonarMessageGetHeader(message);
    if (h.messageType != MessageTypeSonarData || h.subsystem != 0 || !(options_.flags & 1))
        return false;
    const std::int64_t p = h.payloadBytes;
    if (p == lastPayload_)
        return false;
    // The old size stays the reference here, so small changes add up: from 10000, a ping of 10400
    // bytes stays in the file, but a following 10800 is 800 away and counts as a change.
    if ((options_.flags & 2) && lastPayload_ >= 0 && std::llabs(p - lastPayload_) <= PayloadTolerance)
        return false;
    lastPayload_ = p;
    // While the current file has no headers yet it holds no traces, so the new length can simply
    // start there.
    return headerWritten_;
}

namespace {

// Measures by seeking to the end and then returns to the old position, so it can be called between
// reads. A size that cannot be measured is reported as 0.
std::uint64_t FileSize(std::FILE* file)
{
    const long here = std::ftell(file);
    std::uint64_t size = 0;
    if (here >= 0 && std::fseek(file, 0, SEEK_END) == 0) {
        const long end = std::ftell(file);
        size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    }
    std::fseek(file, here < 0 ? 0 : here, SEEK_SET);
    return size;
}

} // namespace

bool SegyFileFormat::Identify(std::FILE* file)
{
    // Makes the next ReadMessage seek past the file headers, and drops the state of the file
    // examined before.
    firstRead_ = true;
    bigEndian_ = true;
    problem_.clear();
    if (!Rewind(file))
        return false;
    std::array<std::uint8_t, SegyTextHeaderSize> text{};
    std::array<std::uint8_t, SegyBinaryHeaderSize> binary{};
    const std::size_t got = ReadUpTo(file, text.data(), text.size());
    const bool whole = got == text.size() && ReadUpTo(file, binary.data(), binary.size()) == binary.size();
    fileBytes_ = FileSize(file);
    // Done before the contents are judged, so all the refusals below leave the file at its start.
    Rewind(file);
    if (!whole) {
        problem_ = fileBytes_ == 0 ? "the file is empty"
                                   : "too short for a SEG-Y file (" + std::to_string(fileBytes_) +
                                         " bytes, the headers alone take 3600)";
        return false;
    }
    // An ASCII card starts with the byte for "C". Any other first byte is taken as EBCDIC and the
    // text is converted in place; if that yields no "C" either, the check of the 40 cards refuses
    // the file.
    if (text[0] != 'C')
        EbcdicToAscii(text.data(), text.data(), text.size());
    // What makes a SEG-Y file here is its cards' labels and the binary
    // header; the cards' free text may hold any byte.
    for (std::size_t card = 0; card < text.size() / CardColumns; ++card) {
        if (text[card * CardColumns] != 'C') {
            problem_ = "card " + std::to_string(card + 1) + " of the SEG-Y textual header does not begin with \"C\"";
            return false;
        }
    }
    std::string why;
    const std::optional<SegyFileLayout> layout = ReadSegyBinaryHeader(binary, why);
    if (!layout) {
        problem_ = why;
        return false;
    }
    if (layout->sampleFormat != 1 && layout->sampleFormat != 5) {
        problem_ = SegyFormatName(layout->sampleFormat) + " cannot be played; formats 1 and 5 play";
        return false;
    }
    if (layout->measurement != 1) {
        problem_ = layout->measurement == 2 ? "the file measures in feet; only files in metres play"
                                            : "the binary header names no measurement system; only files in metres play";
        return false;
    }
    if (layout->extendedTextHeaders < 0) {
        problem_ = "a variable number of extended textual headers (-1) cannot be played";
        return false;
    }
    // Each extended header takes 3200 bytes, so two of them put the first trace at 3600 + 6400 =
    // 10000. A file ending exactly there is accepted and simply has no traces to play.
    const std::uint64_t start = FileHeaderBytes + 3200ull * static_cast<std::uint64_t>(layout->extendedTextHeaders);
    if (start > fileBytes_) {
        problem_ = "the binary header counts " + std::to_string(layout->extendedTextHeaders) +
                   " extended textual headers, more than the file holds";
        return false;
    }
    // Kept only once all checks have passed, because ReadMessage takes the sample format and
    // header count from it without checking them again.
    layout_ = *layout;
    bigEndian_ = layout->bigEndian;
    return true;
}

SonarMessage* SegyFileFormat::ReadMessage(std::FILE* file, std::int64_t& count)
{
    // Assumes a fault; only a clean end of file and a finished message replace this value.
    count = -1;
    if (!file)
        return nullptr;
    if (firstRead_) {
        firstRead_ = false;
        const std::uint64_t start = FileHeaderBytes + 3200ull * static_cast<std::uint64_t>(layout_.extendedTextHeaders);
        if (std::fseek(file, static_cast<long>(start), SEEK_SET) != 0)
            return nullptr;
    }
    std::array<std::uint8_t, SegyTraceHeaderSize> t{};
    const std::size_t got = ReadUpTo(file, t.data(), t.size());
    // Nothing read and no error means the file ended exactly between two traces, which is the
    // normal end. A partial header is a fault.
    if (got == 0 && !std::ferror(file)) {
        count = 0;
        return nullptr;
    }
    if (got != t.size()) {
        problem_ = "the file ends inside a trace header";
        return nullptr;
    }
    const SegyFields f(t.data(), bigEndian_);
    auto u16 = [&](std::size_t at) { return f.U16(at); };
    auto i16 = [&](std::size_t at) { return f.I16(at); };
    auto i32 = [&](std::size_t at) { return f.I32(at); };
    // A header that lies loses the framing; the size is measured again
    // before believing so, as a file still being written grows.
    const long here = std::ftell(file);
    // Bytes that follow this trace header. An unknown position, or one at or past the measured
    // end, gives 0 instead of wrapping to a huge unsigned number.
    auto left = [here](std::uint64_t size) {
        return here >= 0 && size > static_cast<std::uint64_t>(here) ? size - static_cast<std::uint64_t>(here) : 0;
    };
    std::string problem = SegyTraceProblem(f, layout_, left(fileBytes_));
    if (!problem.empty()) {
        fileBytes_ = FileSize(file);
        problem = SegyTraceProblem(f, layout_, left(fileBytes_));
    }
    if (!problem.empty()) {
        problem_ = problem + " (trace header at byte " + std::to_string(here - static_cast<long>(t.size())) + ")";
        return nullptr;
    }

    SonarDataHeader d;
    const std::int16_t scalar = i16(70);
    // A negative scalar divides and a positive one multiplies: -100 gives 0.01, so a stored
    // 1234567 means 12345.67. Offsets count from 0, so 70 is byte 71 in the SEG-Y standard's
    // numbering.
    const double c = scalar < 0 ? 1.0 / -scalar : scalar;
    const double gx = i32(80);
    const double gy = i32(84);
    switch (u16(88)) {
    case 1: {
        const double x = c * gx;
        const double y = c * gy;
        d.SourceCoordX = RoundAway(x);
        d.SourceCoordY = RoundAway(y);
        // The group coordinates carry the finer position: thousandths while both axes fit, else
        // tenths for both, with CoordUnits telling which. An x of 500000 with a y of 5900000
        // switches, since 5900000 * 1000 exceeds 32 bits, and y is stored as 59000000. The 64-bit
        // abs also covers the smallest 32-bit value.
        if (std::abs(std::int64_t{d.SourceCoordX}) > CoordinateLimit ||
            std::abs(std::int64_t{d.SourceCoordY}) > CoordinateLimit) {
            d.CoordUnits = 3;
            d.GroupCoordX = RoundAway(x * 10);
            d.GroupCoordY = RoundAway(y * 10);
        } else {
            d.CoordUnits = 1;
            d.GroupCoordX = RoundAway(x * 1000);
            d.GroupCoordY = RoundAway(y * 1000);
        }
        break;
    }
    case 2:
        d.CoordUnits = 2;
        d.SourceCoordX = Saturate(c * gx);
        d.SourceCoordY = Saturate(c * gy);
        // Arc seconds become ten-thousandths of a minute, 10000 / 60 = 166.6667 to the second. One
        // degree, 3600 seconds, gives 600000 after the fraction is cut off.
        d.GroupCoordX = Saturate(c * gx * 166.6667);
        d.GroupCoordY = Saturate(c * gy * 166.6667);
        break;
    default:
        break;
    }
    d.ChannelNumber = SegyTraceChannel(f);
    d.PingNumber = static_cast<std::uint32_t>(i32(8));
    d.TraceIDCode = 1;
    const std::int32_t samples = SegyTraceSampleCount(f, layout_);
    d.Samples = static_cast<std::uint16_t>(samples);
    d.SampleIntervalInNS = SegyIntervalNs(u16(116), layout_);
    d.StartFreq10Hz = static_cast<std::uint16_t>(i16(126) / 10);
    d.EndFreq10Hz = static_cast<std::uint16_t>(i16(128) / 10);
    d.SweepLengthMS = u16(130);
    d.MarkNumber = u16(232);
    d.Year = u16(156);
    d.Day = u16(158);
    d.Hour = u16(160);
    d.Minute = u16(162);
    d.Second = u16(164);
    // The trace header has one clock, so the same time fills both sets of fields.
    d.NMEAYear = static_cast<std::int16_t>(d.Year);
    d.NMEADay = static_cast<std::int16_t>(d.Day);
    d.NMEAHour = static_cast<std::int16_t>(d.Hour);
    d.NMEAMinute = static_cast<std::int16_t>(d.Minute);
    d.NMEASecond = static_cast<std::int16_t>(d.Second);
    // Built from whole seconds: 01:02:03 gives 3723000.
    d.MillisecondsToday =
        static_cast<std::uint32_t>((3600 * std::int64_t{d.Hour} + 60 * std::int64_t{d.Minute} + d.Second) * 1000);
    const std::uint32_t kp = static_cast<std::uint32_t>(i32(236));
    std::memcpy(&d.KP, &kp, 4);
    d.TimeBasis = 3;
    // Depth scalars in floating point: a scalar below -1000 still scales.
    const std::int16_t e = i16(68);
    const double depth = i32(48);
    const double below = static_cast<double>(i32(60)) - depth;
    if (e != 0) {
        // Turns metres with a depth scalar into millimetres: a scalar of -1000 gives factor 1,
        // -100 gives 10, and 1 gives 1000. The altitude is the depth at offset 60 less the source
        // depth, held at 0 when the difference is negative. A scalar of 0 leaves both fields
        // unset.
        const double factor = e < 0 ? -1000.0 / e : e * 1000.0;
        d.DepthmM = Saturate(factor * depth);
        d.Altitude = std::max(Saturate(factor * below), 0);
    }
    // Turns the delay into a count of samples. Half an interval is added before truncating, to
    // round to the nearest: 2 ms at 40000 ns is (2000000 + 20000) / 40000 = 50.5, so 50. Without
    // the test, a zero interval would divide by zero.
    if (d.SampleIntervalInNS != 0)
        d.StartDepth = Saturate(std::trunc((SegyDelayMs(i16(108), i16(214)) * 1000000.0 + d.SampleIntervalInNS / 2) /
                                           d.SampleIntervalInNS));

    // Four bytes per sample holds for both formats Identify lets through.
    raw_.resize(static_cast<std::size_t>(samples) * 4);
    if (ReadUpTo(file, raw_.data(), raw_.size()) != raw_.size()) {
        problem_ = "the file ends inside a trace";
        return nullptr;
    }
    values_.resize(static_cast<std::size_t>(samples));
    DecodeSegySamples(layout_, raw_.data(), values_.size(), values_.data());
    double peak = 0.0;
    for (float& v : values_) {
        // Cleared before the peak is taken, because one infinity would spoil the scale of the
        // whole trace.
        if (!std::isfinite(v))
            v = 0.0f;
        peak = std::max(peak, std::fabs(static_cast<double>(v)));
    }
    int n = 0;
    if (peak > 0.0)
        n = -static_cast<int>(std::ceil(std::log2(peak / 32767.0)));
    const double scale = std::ldexp(1.0, n);
    d.DataFormat = 0;
    d.WeightingFactor = static_cast<std::int16_t>(n);

    SonarMessageHeader h;
    h.protocolVersion = BuiltVersion;
    h.sequence = 0;
    h.messageType = MessageTypeSonarData;
    h.channel = static_cast<std::uint8_t>(d.ChannelNumber & 0xFF);
    h.payloadBytes = static_cast<std::uint32_t>(SonarDataHeader::Size + 2 * values_.size());
    SonarMessage* m = SonarMessageAllocate(SonarMessageHeader::Size + h.payloadBytes);
    if (!m)
        return nullptr;
    SonarMessageSetHeader(m, h);
    const std::span<std::uint8_t> p = SonarMessagePayload(m);
    d.Write(p);
    // The clamp keeps a peak that rounding has pushed slightly past the limit from overflowing the
    // cast.
    for (std::size_t k = 0; k < values_.size(); ++k)
        LeWriteI16(p, SonarDataHeader::Size + 2 * k,
                   static_cast<std::int16_t>(std::clamp(values_[k] * scale, -32767.0, 32767.0)));
    // Counts the 4-byte samples taken from the file, not the 2-byte ones placed in the message.
    count = static_cast<std::int64_t>(SonarDataHeader::Size + raw_.size());
    return m;
}

} // namespace subbottom
