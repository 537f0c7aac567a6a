/*
 * Converts the 240-byte header in front of sonar sample data between its little-endian bytes and a
 * struct, and combines fields whose values are spread over several words. Read and Write walk the
 * same field list, which hands each offset and member to a reader or writer chosen by the member's
 * type. The combining methods work on the struct alone, so a change made through a setter reaches
 * the bytes only with the next Write. The size of the sample data follows from the combined sample
 * count and the format code.
 */
#include "core/SonarDataHeader.h"

#include "core/LittleEndian.h"

#include <type_traits>

namespace nerivade {

namespace {

// One list of (offset, field) serves both directions, so reading and writing
// cannot drift apart.
template <typename H, typename F>
constexpr void VisitFields(H& h, F&& f)
{
    f(0, h.TimeSince1970);
    f(4, h.StartDepth);
    f(8, h.PingNumber);
    f(12, h.ChannelNumber);
    // Carries the upper four bits of four other values: bits 0 to 3 for the start frequency, 4 to
    // 7 for the end frequency, 8 to 11 for the sample count and 12 to 15 for the mark number.
    f(16, h.MSB1);
    f(18, h.LSB1);
    f(20, h.LSB2);
    f(22, h.Unused1A);
    f(24, h.Unused1B);
    f(26, h.Unused1C);
    f(28, h.TraceIDCode);
    f(30, h.ValidityFlags);
    f(32, h.Reserved1);
    f(34, h.DataFormat);
    f(36, h.NMEAAntennaeR);
    f(38, h.NMEAAntennaeO);
    f(40, h.AttitudeMilliseconds);
    f(42, h.NavFixMilliseconds);
    f(44, h.KP);
    f(48, h.Reserved3A);
    f(52, h.Reserved3B);
    f(56, h.Reserved3C);
    f(60, h.Reserved3AD);
    f(64, h.PulseGenInfo0);
    f(68, h.PulseGenInfo1);
    f(72, h.SourceCoordX);
    f(76, h.SourceCoordY);
    f(80, h.GroupCoordX);
    f(84, h.GroupCoordY);
    f(88, h.CoordUnits);
    // The space from offset 90 up to the next field at 114 holds twelve two-byte words.
    for (std::size_t i = 0; i < h.AnnotationWord.size(); ++i)
        f(90 + 2 * i, h.AnnotationWord[i]);
    f(114, h.Samples);
    f(116, h.SampleIntervalInNS);
    f(120, h.ADCGain);
    f(122, h.PulsePower);
    f(124, h.Reserved3A2);
    f(126, h.StartFreq10Hz);
    f(128, h.EndFreq10Hz);
    f(130, h.SweepLengthMS);
    f(132, h.PressurePSI1000);
    f(136, h.DepthmM);
    f(140, h.AliasFreq);
    f(142, h.PulseID);
    f(144, h.Altitude);
    f(148, h.SoundSpeed);
    f(152, h.MixerFrequency);
    f(156, h.Year);
    f(158, h.Day);
    f(160, h.Hour);
    f(162, h.Minute);
    f(164, h.Second);
    f(166, h.TimeBasis);
    f(168, h.WeightingFactor);
    f(170, h.NumOfPulses);
    f(172, h.Heading100Degrees);
    f(174, h.Pitch);
    f(176, h.Roll);
    f(178, h.Temperature10DegC);
    f(180, h.HeaveCompensationSamples);
    f(182, h.TriggerSource);
    f(184, h.MarkNumber);
    f(186, h.NMEAHour);
    f(188, h.NMEAMinute);
    f(190, h.NMEASecond);
    f(192, h.NMEACourse);
    f(194, h.NMEASpeed);
    f(196, h.NMEADay);
    f(198, h.NMEAYear);
    f(200, h.MillisecondsToday);
    f(204, h.ADCMax);
    f(206, h.CalConst);
    f(208, h.VehicleID);
    for (std::size_t i = 0; i < h.SoftwareVersionWord.size(); ++i)
        f(210 + 2 * i, h.SoftwareVersionWord[i]);
    f(216, h.SphericalCorrection);
    f(220, h.PacketNumber);
    f(222, h.ADCDecimationPre);
    f(224, h.ADCDecimationPost);
    f(226, h.WaterTemperature);
    f(228, h.LaybackFloat);
    f(232, h.FoundBottomOffset);
    f(236, h.CableOut);
    f(238, h.PulseGenType);
}

// The member's type alone decides how many bytes are read, so changing a type in the struct
// changes the layout. Float is tested first because it is also four bytes wide and would otherwise
// be converted as an integer.
template <typename T>
void ReadField(std::span<const std::uint8_t> b, std::size_t at, T& v)
{
    static_assert(sizeof(T) == 2 || sizeof(T) == 4);
    if constexpr (std::is_same_v<T, float>)
        v = LeReadFloat(b, at);
    else if constexpr (sizeof(T) == 2)
        v = static_cast<T>(LeRead16(b, at));
    else
        v = static_cast<T>(LeRead32(b, at));
}

// Signed values pass through the unsigned type of the same width, which keeps their bits: -1 is
// written as 0xFFFF and reads back as -1.
template <typename T>
void WriteField(std::span<std::uint8_t> b, std::size_t at, T v)
{
    static_assert(sizeof(T) == 2 || sizeof(T) == 4);
    if constexpr (std::is_same_v<T, float>)
        LeWriteFloat(b, at, v);
    else if constexpr (sizeof(T) == 2)
        LeWrite16(b, at, static_cast<std::uint16_t>(v));
    else
        LeWrite32(b, at, static_cast<std::uint32_t>(v));
}

// The field list must cover the header exactly: sum of widths is 240.
constexpr std::size_t FieldBytes()
{
    std::size_t total = 0;
    SonarDataHeader h;
    VisitFields(h, [&](std::size_t, auto& v) { total += sizeof(v); });
    return total;
}
// Stops the build when a field is added, dropped or resized. Only widths are summed, so the
// offsets in the list have to be kept in step by hand.
static_assert(FieldBytes() == SonarDataHeader::Size);

} // namespace

// A short payload leaves the struct unchanged; bytes after the first 240 are ignored.
bool SonarDataHeader::Read(std::span<const std::uint8_t> payload)
{
    if (payload.size() < Size)
        return false;
    VisitFields(*this, [&](std::size_t at, auto& v) { ReadField(payload, at, v); });
    return true;
}

bool SonarDataHeader::Write(std::span<std::uint8_t> payload) const
{
    if (payload.size() < Size)
        return false;
    VisitFields(*this, [&](std::size_t at, const auto& v) { WriteField(payload, at, v); });
    return true;
}

// With 0x0200 in MSB1 and 1000 in Samples, the result is 131072 + 1000 = 132072.
std::uint32_t SonarDataHeader::SampleCount() const
{
    return (static_cast<std::uint32_t>(MSB1 & 0x0F00) << 8) + Samples;
}

void SonarDataHeader::SetSampleCount(std::uint32_t count)
{
    Samples = static_cast<std::uint16_t>(count & 0xFFFF);
    // Only the count's own four bits are replaced, so the frequencies and the mark number keep
    // theirs. Bits above the twentieth are lost: 1048575 is the largest count that fits, and
    // 1048576 is stored as 0.
    MSB1 = static_cast<std::uint16_t>((MSB1 & ~0x0F00u) | ((count >> 8) & 0x0F00u));
}

std::uint32_t SonarDataHeader::StartFrequency10Hz() const
{
    return (static_cast<std::uint32_t>(MSB1 & 0x000F) << 16) + StartFreq10Hz;
}

std::uint32_t SonarDataHeader::EndFrequency10Hz() const
{
    // The bits start at position 4, so a shift of 12 brings them to position 16: 0x0010 adds
    // 65536.
    return (static_cast<std::uint32_t>(MSB1 & 0x00F0) << 12) + EndFreq10Hz;
}

std::uint32_t SonarDataHeader::MarkNumber20() const
{
    return (static_cast<std::uint32_t>(MSB1 & 0xF000) << 4) + MarkNumber;
}

// A mark of 70000 (0x11170) leaves 4464 in MarkNumber and 0x1000 in MSB1, from which MarkNumber20
// rebuilds 70000.
void SonarDataHeader::SetMarkNumber20(std::uint32_t mark)
{
    MarkNumber = static_cast<std::uint16_t>(mark & 0xFFFF);
    MSB1 = static_cast<std::uint16_t>((MSB1 & ~0xF000u) | ((mark >> 4) & 0xF000u));
}

double SonarDataHeader::SpeedKnots() const
{
    // Tenths plus a separate hundredths digit: 45 and 3 give 4.53.
    return NMEASpeed / 10.0 + (LSB2 & 0x000F) / 100.0;
}

double SonarDataHeader::CourseDegrees() const
{
    // The upper byte of LSB1 adds hundredths: 123 with 0x2D00 gives 123.45.
    return NMEACourse + (LSB1 >> 8) / 100.0;
}

std::size_t SonarDataHeader::SampleDataBytes() const
{
    unsigned format = SampleFormat();
    // The cast comes first so that the product is formed in size_t. For 1000 samples of format 1
    // this is 1000 * 2 * 2 = 4000 bytes.
    return static_cast<std::size_t>(SampleCount()) * SampleFormatValuesPerSample(format)
        * SampleFormatBytesPerValue(format);
}

int SampleFormatValuesPerSample(unsigned format)
{
    // Only the low byte selects the format, so 0x0107 counts as 7. Codes not listed fall back to
    // one value per sample.
    format &= 0xFF;
    return (format == 1 || format == 7 || format == 9) ? 2 : 1;
}

int SampleFormatBytesPerValue(unsigned format)
{
    format &= 0xFF;
    // Format 7 thus takes 8 bytes per sample, formats 1, 9 and 10 take 4, and the rest take 2.
    return (format == 7 || format == 10) ? 4 : 2;
}

} // namespace nerivade
