/*
 * Checks the byte layout of the 16-byte message header and the 240-byte sonar data header, and the
 * rules of the heap blocks that carry messages. The header tests compare bytes at fixed offsets,
 * so a shifted or swapped field fails even if Write and Read agree with each other. The block
 * tests create, clone and free messages and check that a payload view stays inside its block
 * whatever count the header gives. Freed blocks can be handed out again, so cache counts are
 * compared with an earlier reading.
 */
#include "core/LittleEndian.h"
#include "core/MessageTypes.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace nerivade {
namespace {

TEST(SonarMessageHeader, WireLayoutIsLittleEndianAndFieldByField)
{
    auto h = SonarMessageHeader::Make(MessageTypeSonarData, CommandTypeReply, 21, 3, 0x01020304);
    h.clientLink = 7;
    std::array<std::uint8_t, 16> bytes{};
    ASSERT_TRUE(h.Write(bytes));
    // The marker comes first as 0x01, 0x16, low byte before high. clientLink is byte 3, the type
    // 80 bytes 4 and 5, the subsystem 21 byte 7 and the channel 3 byte 8. The payload count
    // 0x01020304 ends the header as 4, 3, 2, 1.
    const std::array<std::uint8_t, 16> expected{0x01, 0x16, 13, 7, 80, 0, 2, 21, 3, 250, 0, 0, 4, 3, 2, 1};
    EXPECT_EQ(bytes, expected);

    SonarMessageHeader back;
    ASSERT_TRUE(back.Read(bytes));
    EXPECT_EQ(back.marker, SonarMessageHeader::Marker);
    EXPECT_EQ(back.messageType, MessageTypeSonarData);
    EXPECT_EQ(back.subsystem, 21);
    EXPECT_EQ(back.payloadBytes, 0x01020304u);

    // Too few bytes: refused, nothing touched.
    SonarMessageHeader untouched;
    EXPECT_FALSE(untouched.Read(std::span(bytes).first(15)));
    EXPECT_EQ(untouched.messageType, 0);
}

TEST(SonarMessageBlock, PayloadNeverReachesPastTheAllocation)
{
    const std::vector<std::uint8_t> payload{1, 2, 3, 4, 5};
    // The header is made with a payload count of 0, yet the message must come out complete with
    // five payload bytes, so SonarMessageCreate has to set the count from the payload itself.
    SonarMessage* m = SonarMessageCreate(SonarMessageHeader::Make(41, 1, 0, 0, 0), payload);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(SonarMessageBytes(m).size(), 21u);
    EXPECT_EQ(SonarMessagePayload(m).size(), 5u);
    EXPECT_TRUE(SonarMessageIsComplete(m));

    // A header announcing more than the block holds is cut to the block.
    auto h = SonarMessageGetHeader(m);
    h.payloadBytes = 1000;
    SonarMessageSetHeader(m, h);
    EXPECT_EQ(SonarMessagePayload(m).size(), 5u);
    EXPECT_FALSE(SonarMessageIsComplete(m));

    // The clone is compared over the whole block, so it must carry the oversized count of 1000
    // along unchanged.
    SonarMessage* copy = SonarMessageClone(m);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(std::ranges::equal(SonarMessageBytes(copy), SonarMessageBytes(m)));
    SonarMessageFree(copy);
    SonarMessageFree(m);
    SonarMessageFree(nullptr);

    EXPECT_EQ(SonarMessageAllocate(15), nullptr);
    EXPECT_EQ(SonarMessageAllocate(SonarMessageMaxBlockBytes + 1), nullptr);
    EXPECT_EQ(SonarMessagePayload(static_cast<SonarMessage*>(nullptr)).size(), 0u);
}

// Large blocks are reused after a free: a reused one must still come back
// sized exactly as asked and, from SonarMessageAllocate, cleared.
TEST(SonarMessageBlock, ReusedBlocksAreSizedAsAskedAndCleared)
{
    const std::array<std::pair<std::size_t, std::size_t>, 4> sizes{{
        {65536, 65536},       // the same size again
        {65536, 65536 - 100}, // a nearly equal size
        {16400, 16416},       // a slightly larger one
        {2u << 20, 2u << 20}, // beyond the link's largest message
    }};
    for (const auto& [first, second] : sizes) {
        SCOPED_TRACE(first);
        SonarMessage* m = SonarMessageAllocate(first);
        ASSERT_NE(m, nullptr);
        // Fills the block with a nonzero pattern before freeing it; otherwise a reused block that
        // was not cleared could still look cleared.
        std::ranges::fill(SonarMessageBytes(m), std::uint8_t{0xA5});
        SonarMessageFree(m);

        SonarMessage* again = SonarMessageAllocate(second);
        ASSERT_NE(again, nullptr);
        auto bytes = SonarMessageBytes(again);
        EXPECT_EQ(bytes.size(), second);
        EXPECT_TRUE(std::ranges::all_of(bytes, [](std::uint8_t b) { return b == 0; }));

        // A header announcing more than was asked for is cut to the size asked.
        SonarMessageSetHeader(again, SonarMessageHeader::Make(MessageTypeSonarData, 0, 20, 0, 0xFFFFFFFFu));
        EXPECT_EQ(SonarMessagePayload(again).size(), second - SonarMessageHeader::Size);
        SonarMessage* copy = SonarMessageClone(again);
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(std::ranges::equal(SonarMessageBytes(copy), bytes));
        SonarMessageFree(copy);
        SonarMessageFree(again);
    }
}

// The cache of freed blocks (built in plain builds only): a freed large
// block is held and handed out again; small and huge ones go back to the
// heap; however many are freed, it holds no more than its bound.
TEST(SonarMessageBlock, FreedBlocksAreReusedWithinTheCacheBound)
{
    if (!SonarMessageCacheEnabled()) {
        EXPECT_EQ(SonarMessageCachedBytes(), 0u);
        GTEST_SKIP() << "the block cache is not built under the sanitizers";
    }
    const std::size_t before = SonarMessageCachedBytes();
    SonarMessage* m = SonarMessageAllocate(40000);
    ASSERT_NE(m, nullptr);
    SonarMessageFree(m);
    // 40000 / 256 = 156.25, so 157 granules of 256 bytes are counted: 40192. The next request,
    // 40100, also rounds up to 157 granules and so fits the held block.
    EXPECT_EQ(SonarMessageCachedBytes(), before + 40192) << "held, rounded up to whole 256-byte granules";
    SonarMessage* again = SonarMessageAllocate(40100);
    EXPECT_EQ(again, m) << "the same granule reuses the block";
    EXPECT_EQ(SonarMessageCachedBytes(), before);
    SonarMessageFree(again);

    for (const std::size_t bytes : {std::size_t{1000}, std::size_t{2} << 20}) {
        const std::size_t held = SonarMessageCachedBytes();
        SonarMessageFree(SonarMessageAllocate(bytes));
        EXPECT_EQ(SonarMessageCachedBytes(), held) << bytes;
    }

    // All 40 blocks are allocated before the first is freed. Freeing each one at once would let
    // the next allocation reuse it, and the cache would not be pushed to its bound.
    std::vector<SonarMessage*> many;
    for (int i = 0; i < 40; ++i)
        many.push_back(SonarMessageAllocate(1000000));
    for (SonarMessage* b : many)
        SonarMessageFree(b);
    EXPECT_GT(SonarMessageCachedBytes(), SonarMessageMaxCachedBytes / 2);
    EXPECT_LE(SonarMessageCachedBytes(), SonarMessageMaxCachedBytes);
}

TEST(SonarDataHeader, FieldsLandAtTheirOffsets)
{
    SonarDataHeader h;
    h.TimeSince1970 = 0x11223344;
    h.ValidityFlags = ValidityAltitude | ValiditySoundSpeed;
    h.DataFormat = 0x0302;
    h.KP = 1.5f;
    h.AnnotationWord[11] = 0xABCD;
    h.Samples = 0x1000;
    h.Reserved3A2 = -2;
    h.Altitude = -5;
    h.MillisecondsToday = 86399999;
    h.SoftwareVersionWord[2] = 0x4142;
    h.PulseGenType = 0x7FFF;
    std::vector<std::uint8_t> p(SonarDataHeader::Size + 4, 0xEE);
    ASSERT_TRUE(h.Write(p));
    EXPECT_EQ(LeReadI32(p, 0), 0x11223344);
    EXPECT_EQ(LeRead16(p, 30), 0x4040);
    EXPECT_EQ(LeRead16(p, 34), 0x0302);
    EXPECT_EQ(LeReadFloat(p, 44), 1.5f);
    EXPECT_EQ(LeRead16(p, 112), 0xABCD);
    EXPECT_EQ(LeRead16(p, 114), 0x1000);
    EXPECT_EQ(LeReadI16(p, 124), -2);
    EXPECT_EQ(LeReadI32(p, 144), -5);
    EXPECT_EQ(LeRead32(p, 200), 86399999u);
    EXPECT_EQ(LeRead16(p, 214), 0x4142);
    EXPECT_EQ(LeReadI16(p, 238), 0x7FFF);
    EXPECT_EQ(p[240], 0xEE); // nothing written past the header

    SonarDataHeader back;
    ASSERT_TRUE(back.Read(p));
    EXPECT_EQ(back.MillisecondsToday, h.MillisecondsToday);
    EXPECT_EQ(back.AnnotationWord, h.AnnotationWord);
    EXPECT_FALSE(back.Read(std::span(p).first(239)));
}

TEST(SonarDataHeader, DerivedValues)
{
    SonarDataHeader h;
    // Bits 8 to 11 of MSB1 extend the sample count above 16 bits: 0x3 over 0x1000 gives 0x31000.
    h.MSB1 = 0x0300;
    h.Samples = 0x1000;
    EXPECT_EQ(h.SampleCount(), 0x31000u);

    // The 20-bit mark is split: the low 16 bits 0xABCD go to MarkNumber and the top digit 5 into
    // bits 12 to 15 of MSB1, which must leave the sample count's bits alone.
    h.SetMarkNumber20(0x5ABCD);
    EXPECT_EQ(h.MarkNumber, 0xABCD);
    EXPECT_EQ(h.MSB1 & 0xF000, 0x5000);
    EXPECT_EQ(h.MarkNumber20(), 0x5ABCDu);
    EXPECT_EQ(h.SampleCount(), 0x31000u); // other MSB1 bits kept

    // The lowest hex digit of MSB1, 1, heads the start frequency and the next, 2, the end
    // frequency.
    h.MSB1 = 0x0021;
    h.StartFreq10Hz = 0x2345;
    h.EndFreq10Hz = 0x6789;
    EXPECT_EQ(h.StartFrequency10Hz(), 0x12345u);
    EXPECT_EQ(h.EndFrequency10Hz(), 0x26789u);

    // NMEASpeed is in tenths, and the last hex digit of LSB2, 7, adds hundredths; the set bits
    // above it must not count. The course takes its hundredths from the high byte of LSB1, here
    // 25.
    h.NMEASpeed = 45;
    h.LSB2 = 0xFFF7;
    EXPECT_DOUBLE_EQ(h.SpeedKnots(), 4.5 + 0.07);
    h.NMEACourse = 90;
    h.LSB1 = 25 << 8;
    EXPECT_DOUBLE_EQ(h.CourseDegrees(), 90.25);
}

TEST(SonarDataHeader, SampleSizesByFormat)
{
    struct Case { unsigned format; int values; int bytes; };
    // 0x0301 must give the same sizes as format 1, so the high byte of the format does not take
    // part.
    for (auto c : {Case{0, 1, 2}, Case{1, 2, 2}, Case{2, 1, 2}, Case{7, 2, 4}, Case{9, 2, 2}, Case{10, 1, 4},
                   Case{0x0301, 2, 2}}) {
        EXPECT_EQ(SampleFormatValuesPerSample(c.format), c.values) << c.format;
        EXPECT_EQ(SampleFormatBytesPerValue(c.format), c.bytes) << c.format;
    }
    SonarDataHeader h;
    h.DataFormat = 7;
    h.Samples = 10;
    // 10 samples of 2 values of 4 bytes each.
    EXPECT_EQ(h.SampleDataBytes(), 80u);
}

} // namespace
} // namespace nerivade
