/*
 * Checks how incoming messages are normalized: packed samples are unpacked, and compact and
 * side-scan messages are rebuilt as sonar data messages with the full 240-byte header. Each test
 * builds a payload, hands the message to Normalize, and reads the rebuilt header and samples back.
 * A null result with the malformed flag clear means the message passes as it is; with the flag set
 * it was refused. Rebuilt headers draw on the clock for missing date fields and on a shared data
 * context for pulse and temperature values.
 */
#include "core/CompactMessage.h"
#include "core/LittleEndian.h"
#include "core/MessageTypes.h"
#include "core/SampleCodec.h"
#include "core/SideScanDataHeader.h"
#include "core/SonarDataContext.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "core/UtcCalendar.h"
#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace nerivade {
namespace {

constexpr std::int64_t Ms2021Jan1 = 1609459200000; // 2021-01-01 00:00:00 UTC

// Returns a block that the caller must release with SonarMessageFree; in these tests a Normalized
// takes that over.
SonarMessage* Make(std::uint16_t type, const std::vector<std::uint8_t>& payload, std::uint8_t subsystem = 0)
{
    return SonarMessageCreate(SonarMessageHeader::Make(type, 0, subsystem, 1, 0), payload);
}

// Holds the message handed in and the rebuilt one, if there is one, and frees both on leaving the
// scope, also when an ASSERT returns early. Pass it by reference: a copy would free the same
// blocks again.
struct Normalized {
    SonarMessage* given = nullptr;
    SonarMessage* result = nullptr;
    bool malformed = false;
    SonarMessage* Full() const { return result ? result : given; }
    ~Normalized()
    {
        SonarMessageFree(given);
        SonarMessageFree(result);
    }
};

void Normalize(Normalized& n, SonarMessage* m)
{
    n.given = m;
    n.result = SonarMessageNormalize(m, &n.malformed);
}

// Builds a header with a fixed date, followed by the samples. The count is written as given and
// not checked against the samples, so that a test can announce more than the payload holds.
std::vector<std::uint8_t> SonarData(std::uint16_t dataFormat, std::uint32_t count, const std::vector<std::uint8_t>& samples)
{
    SonarDataHeader h;
    h.DataFormat = dataFormat;
    h.SetSampleCount(count);
    h.Year = 2021;
    h.Day = 32;
    h.Hour = 1;
    std::vector<std::uint8_t> p(SonarDataHeader::Size);
    h.Write(p);
    p.insert(p.end(), samples.begin(), samples.end());
    return p;
}

TEST(CompactMessage, PackedSonarDataIsUnpackedAndItsFormatCleared)
{
    const std::vector<std::uint16_t> samples{10, 20, 30, 40, 50, 60, 70, 80, 90};
    std::vector<std::uint8_t> packed(SampleCodecPackedSize(9, 2));
    // The returned code belongs in the high byte of the data format, above the format itself: code
    // 3 with format 2 makes the 0x0302 used below.
    ASSERT_EQ(SampleCodecCompress(packed, samples, 2, false), 3);

    // Format 0x0002 stays as it is; 0x0302 is unpacked with code 3.
    std::vector<std::uint8_t> raw(18);
    Normalized plain;
    Normalize(plain, Make(MessageTypeSonarData, SonarData(0x0002, 9, raw)));
    EXPECT_EQ(plain.result, nullptr);
    EXPECT_FALSE(plain.malformed);

    Normalized n;
    Normalize(n, Make(MessageTypeSonarData, SonarData(0x0302, 9, packed)));
    ASSERT_NE(n.result, nullptr);
    SonarDataHeader h;
    auto payload = SonarMessagePayload(n.result);
    // A 240-byte header and nine samples of two bytes, 18 in all.
    ASSERT_EQ(payload.size(), 240u + 18u);
    ASSERT_TRUE(h.Read(payload));
    EXPECT_EQ(h.DataFormat, 0x0002);
    for (std::size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(LeRead16(payload, 240 + 2 * i), samples[i]);
    // The ping time is filled from the date fields: 2021, day 32, 01:00.
    EXPECT_EQ(h.TimeSince1970, 1612141200);
}

TEST(CompactMessage, CompactSonarDataIsRebuiltWithTodaysDate)
{
    // The compact header is given no date here, so the year, day and time checked below come from
    // this clock.
    platform::clock::ScopedTestClock clock(Ms2021Jan1 + 3723000); // 01:02:03
    CompactDataHeader c;
    c.pingNumber = 77;
    c.startDepth = 5;
    c.adcMax = 999;
    c.weightingFactor = -3;
    c.formatAndCode = 2; // format 2, code 0: raw samples
    c.sampleIntervalNs = 25000;
    c.milliseconds = 1234;
    c.gainCode = 32; // 2^(32/16) = 4
    std::vector<std::uint8_t> payload(16);
    c.Write(payload);
    // Three 16-bit samples, 1, 2 and 3, low byte first.
    for (std::uint8_t v : {1, 0, 2, 0, 3, 0})
        payload.push_back(v);
    const SonarMessageHeader header = SonarMessageHeader::Make(MessageTypeCompactSonarData, 0, 0, 0, 22);
    // The 16-byte compact header gives way to the 240-byte one, a growth of 224. Here 22 bytes
    // become 246, and the six sample bytes stay the same.
    EXPECT_EQ(CompactMessageExpandedSize(header, payload), payload.size() + 224);

    Normalized n;
    Normalize(n, Make(MessageTypeCompactSonarData, payload));
    ASSERT_NE(n.result, nullptr);
    EXPECT_EQ(SonarMessageType(n.result), MessageTypeSonarData);
    SonarDataHeader h;
    ASSERT_TRUE(h.Read(SonarMessagePayload(n.result)));
    EXPECT_EQ(h.PingNumber, 77u);
    EXPECT_EQ(h.WeightingFactor, -3);
    EXPECT_EQ(h.ADCGain, 4);
    // The test sets no sample count; three follows from six sample bytes at two bytes per value.
    EXPECT_EQ(h.SampleCount(), 3u);
    EXPECT_EQ(h.Year, 2021);
    EXPECT_EQ(h.Day, 1);
    EXPECT_EQ(h.Hour, 1);
    EXPECT_EQ(h.Second, 3);
    EXPECT_EQ(LeRead16(SonarMessagePayload(n.result), 244), 3);
}

TEST(CompactMessage, SideScanDataBecomesSonarData)
{
    struct Case {
        std::int64_t nowMs;
        std::uint32_t millisecondsToday;
        int year, day, hour;
    };
    // A ping stamped 23:53:20 handled at 00:00:30 belongs to yesterday, across a year.
    for (auto c : {Case{Ms2021Jan1 + 30000, 86000000, 2020, 366, 23},
                   Case{Ms2021Jan1 + 5 * 3600000, 3600000, 2021, 1, 1}}) {
        // The stamp holds just the time of day, so the date has to come from the clock. A stamp
        // later than the present time means the ping is from the day before; one earlier than it,
        // as 01:00 at 05:00, is from today.
        platform::clock::ScopedTestClock clock(c.nowMs);
        SideScanDataHeader s;
        s.channel = 1;
        s.pingNumber = 12;
        s.sampleCount = 4;
        s.dataFormat = 7; // two 4-byte values per sample
        s.millisecondsToday = c.millisecondsToday;
        s.heading = 600;  // 10 degrees in 1/60
        // In the rebuilt header -180 degrees is -32768, the lowest 16-bit value, so a scaling slip
        // would show up as an overflow.
        s.pitch = -10800; // -180 degrees
        s.temperature = 123;
        std::vector<std::uint8_t> payload(SideScanDataHeader::Size + 32);
        s.Write(payload);
        // Marks the last sample byte: four samples of eight bytes fill all 32, and a copy that
        // assumed a smaller sample would lose it.
        payload.back() = 0x5A;

        Normalized n;
        Normalize(n, Make(MessageTypeSideScanData, payload, 20));
        ASSERT_NE(n.result, nullptr);
        EXPECT_EQ(SonarMessageType(n.result), MessageTypeSonarData);
        auto out = SonarMessagePayload(n.result);
        ASSERT_EQ(out.size(), 240u + 32u); // every sample byte kept
        EXPECT_EQ(out.back(), 0x5A);
        SonarDataHeader h;
        ASSERT_TRUE(h.Read(out));
        EXPECT_EQ(h.Year, c.year);
        EXPECT_EQ(h.Day, c.day);
        EXPECT_EQ(h.Hour, c.hour);
        EXPECT_EQ(h.TimeBasis, 3);
        EXPECT_EQ(h.TimeSince1970, UtcSecondsOf(c.year, c.day, h.Hour, h.Minute, h.Second));
        EXPECT_EQ(h.Heading100Degrees, 1000);
        EXPECT_EQ(h.Pitch, -32768);
        EXPECT_EQ(h.Temperature10DegC, 123);
        EXPECT_EQ(h.ChannelNumber, 1);
        EXPECT_EQ(h.SampleCount(), 4u);
    }
}

TEST(CompactMessage, PulseTableAndStatusBlockFillTheRebuiltHeader)
{
    struct Context : SonarDataContext {
        std::vector<std::uint8_t> table = std::vector<std::uint8_t>(2 * 616 + 16);
        bool GetLastType40Reply(std::array<std::uint8_t, 100>& out) const override
        {
            out.fill(0);
            // Both values are divided by 100: 1500 at offset 44 becomes water temperature 15, and
            // 2500 at offset 48 becomes temperature 25.
            LeWriteI32(out, 44, 1500); // water temperature * 100
            LeWriteI32(out, 48, 2500);
            return true;
        }
        void VisitPulseTable(int slot, const std::function<void(std::span<const std::uint8_t>)>& visit) const override
        {
            // Answers for one slot, so the expected values appear only if the lookup asks for slot
            // 1.
            if (slot == 1)
                visit(table);
        }
    } context;
    // A view of the second 616-byte entry; writes through it change the table itself.
    auto entry = std::span(context.table).subspan(616, 616);
    context.table[0] = 'A';
    // The message asks for pulse 5, so the search has to pass over this first entry.
    LeWrite16(context.table, 80, 9); // another pulse
    entry[0] = 'B';
    LeWrite16(entry, 80, 5);
    LeWrite16(entry, 82, 2);
    // ping 3 of 2 pulses on an odd channel: index 1 + 8 = 9
    LeWriteFloat(entry, 92 + 4 * 9, 700000.0f);  // 70,000 in units of 10 Hz
    LeWriteFloat(entry, 156 + 4 * 9, 100000.0f);
    LeWriteFloat(entry, 220 + 4 * 9, 12.0f);
    SonarMessageSetDataContext(&context);

    SideScanDataHeader s;
    s.channel = 1;
    s.pingNumber = 3;
    s.sampleCount = 2;
    s.pulseId = 5;
    s.year = 2021;
    s.day = 1;
    std::vector<std::uint8_t> payload(SideScanDataHeader::Size + 4);
    s.Write(payload);
    Normalized n;
    Normalize(n, Make(MessageTypeSideScanData, payload, 20));
    // The context is a local object behind a shared pointer. It is taken away before the ASSERT
    // lines, because one that fails returns at once and would leave later tests with a dangling
    // pointer.
    SonarMessageSetDataContext(nullptr);
    ASSERT_NE(n.result, nullptr);
    SonarDataHeader h;
    ASSERT_TRUE(h.Read(SonarMessagePayload(n.result)));
    EXPECT_EQ(h.StartFrequency10Hz(), 70000u);
    // 70000 does not fit 16 bits: 65536 goes into the low four bits of MSB1 as 1, and the
    // remaining 4464 into the ordinary field.
    EXPECT_EQ(h.MSB1 & 0x000F, 1);
    EXPECT_EQ(h.EndFrequency10Hz(), 10000u);
    EXPECT_EQ(h.SweepLengthMS, 12);
    EXPECT_EQ(h.Temperature10DegC, 25);
    EXPECT_EQ(h.WaterTemperature, 15);
}

TEST(CompactMessage, BadInputIsRefusedWithoutReadingPastTheEnd)
{
    std::vector<std::uint16_t> nine(9, 100);
    std::vector<std::uint8_t> packed(SampleCodecPackedSize(9, 2));
    SampleCodecCompress(packed, nine, 2, false);
    std::vector<std::uint8_t> compactUnknown(16 + 8);
    // Byte 7 holds the format in its low three bits and the codec code above them, hence the shift
    // by 3.
    compactUnknown[7] = 20 << 3;
    std::vector<std::uint8_t> compactFloat(16 + 8);
    compactFloat[7] = 9 << 3;
    std::vector<std::uint8_t> compactShort(16 + 2);
    compactShort[7] = (1 << 3); // code 1 needs a whole word for 1 value
    SideScanDataHeader s;
    s.sampleCount = 1000; // far more than the payload holds
    std::vector<std::uint8_t> sideScan(SideScanDataHeader::Size + 10);
    s.Write(sideScan);

    struct Case { const char* what; std::uint16_t type; std::vector<std::uint8_t> payload; bool malformed; };
    const std::vector<Case> cases{
        {"count larger than the packed samples", MessageTypeSonarData, SonarData(0x0302, 20, packed), true},
        {"unknown codec code", MessageTypeSonarData, SonarData(0x1E02, 9, packed), true},
        {"float code for 2-byte values", MessageTypeSonarData, SonarData(0x0902, 9, packed), true},
        {"compact with an unknown code", MessageTypeCompactSonarData, compactUnknown, true},
        {"compact with a float code", MessageTypeCompactSideScanData, compactFloat, true},
        {"compact shorter than its samples", MessageTypeCompactSonarData, compactShort, true},
        {"side-scan count beyond the payload", MessageTypeSideScanData, sideScan, true},
        {"short type 80 (a command) passes", MessageTypeSonarData, {1, 2, 3, 4}, false},
        {"short compact header passes", MessageTypeCompactSonarData, {1, 2}, false},
        {"unknown type passes", 4242, {9}, false},
    };
    for (const auto& c : cases) {
        Normalized n;
        Normalize(n, Make(c.type, c.payload));
        EXPECT_EQ(n.malformed, c.malformed) << c.what;
        // The result is null both for refused messages and for those passed unchanged, so the
        // malformed flag is what tells the two apart.
        EXPECT_EQ(n.result, nullptr) << c.what;
    }

    // A block whose header announces more than it holds.
    SonarMessage* m = Make(MessageTypeSonarData, SonarData(0x0002, 0, {}));
    auto h = SonarMessageGetHeader(m);
    // Just the header's count changes; the block still holds its 240 payload bytes, so trusting
    // the count would read past the end.
    h.payloadBytes = 100000;
    SonarMessageSetHeader(m, h);
    Normalized cut;
    Normalize(cut, m);
    EXPECT_TRUE(cut.malformed);
}

TEST(CompactMessage, SideScanWithoutSamplesStaysSideScan)
{
    std::vector<std::uint8_t> payload(SideScanDataHeader::Size);
    SideScanDataHeader{}.Write(payload);
    Normalized n;
    Normalize(n, Make(MessageTypeSideScanData, payload));
    EXPECT_FALSE(n.malformed);
    // Full gives the rebuilt message or else the one handed in, so the check holds whichever way
    // the type was kept.
    EXPECT_EQ(SonarMessageType(n.Full()), MessageTypeSideScanData);
}

} // namespace
} // namespace nerivade
