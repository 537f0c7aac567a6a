/*
 * Packs blocks of 16-bit or float samples into 32-bit words and checks what comes back, how far it
 * may differ and which calls are refused. The compressor returns a code that names the packing and
 * the signedness, and the decompressor needs that same code with the sample count, since neither
 * is taken from the packed bytes. The tests size their buffers with the codec's own size
 * functions, then read words and results through the little-endian helpers.
 */
#include "core/LittleEndian.h"
#include "core/SampleCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace nerivade {
namespace {

// Sizes the output to exactly two bytes a sample. The check inside is an EXPECT because an ASSERT
// needs a function returning void, so after a refused decompression the caller still gets a vector
// of zeros to compare.
std::vector<std::uint16_t> Unpack16(const std::vector<std::uint8_t>& packed, std::uint32_t count, std::uint8_t code)
{
    std::vector<std::uint8_t> out(2 * count);
    EXPECT_EQ(SampleCodecDecompress(out, packed, count, code), 0);
    std::vector<std::uint16_t> v(count);
    for (std::uint32_t i = 0; i < count; ++i)
        v[i] = LeRead16(out, 2 * i);
    return v;
}

TEST(SampleCodec, SmallBlocksRoundTripExactlyForEveryPackingAndCount)
{
    // Values that fit the field width unshifted come back exactly, including
    // partial last blocks.
    for (int packing = 0; packing <= 3; ++packing) {
        for (bool isSigned : {false, true}) {
            for (std::uint32_t count = 1; count <= 15; ++count) {
                std::vector<std::uint16_t> in(count);
                // Signed values run from -2 to 2 and unsigned ones from 0 to 5, so both fit even
                // the 4-bit fields of packing 3 and no shift may cost a bit.
                for (std::uint32_t i = 0; i < count; ++i)
                    in[i] = isSigned ? static_cast<std::uint16_t>(static_cast<int>(i % 5) - 2) : static_cast<std::uint16_t>(i % 6);
                std::vector<std::uint8_t> packed(SampleCodecPackedSize(count, packing));
                std::uint8_t code = SampleCodecCompress(packed, in, packing, isSigned);
                ASSERT_NE(code, SampleCodecError);
                // Packing 1 gives code 1 or 2, packing 2 gives 3 or 4 and packing 3 gives 5 or 6,
                // the even one being signed.
                EXPECT_EQ(code, packing == 0 ? 0 : 2 * packing - 1 + isSigned);
                EXPECT_EQ(Unpack16(packed, count, code), in) << "packing " << packing << " count " << count;
            }
        }
    }
}

TEST(SampleCodec, ShiftFollowsTheBlockMagnitude)
{
    struct Case { std::vector<std::uint16_t> in; int packing; bool isSigned; std::uint32_t shiftField; };
    const std::vector<Case> cases{
        {{1023, 0, 0}, 1, false, 0},   // 10-bit field holds 1023 unshifted
        {{1024, 0, 0}, 1, false, 1},   // shift 2 stored as 1 in bits 30-31
        {{65535, 0, 0}, 1, false, 3},  // shift 6
        {{static_cast<std::uint16_t>(-8), static_cast<std::uint16_t>(-7), static_cast<std::uint16_t>(-6),
          static_cast<std::uint16_t>(-5), 0, 3, 6}, 3, true, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> packed(4);
        std::uint8_t code = SampleCodecCompress(packed, c.in, c.packing, c.isSigned);
        std::uint32_t word = LeRead32(packed, 0);
        // Codes 1 and 2 hold three 10-bit fields, which leaves two bits for the shift. The denser
        // packings use 28 bits for samples and leave four.
        std::uint32_t shift = code <= 2 ? word >> 30 : word >> 28;
        EXPECT_EQ(shift, c.shiftField) << c.in[0];
    }
    // Seven signed samples -8 … 6 in one word, shift 0, code 6, back unchanged.
    std::vector<std::uint16_t> seven;
    for (int v : {-8, -6, -3, 0, 2, 4, 6})
        seven.push_back(static_cast<std::uint16_t>(v));
    std::vector<std::uint8_t> packed(4);
    ASSERT_EQ(SampleCodecCompress(packed, seven, 3, true), 6);
    EXPECT_EQ(LeRead32(packed, 0) >> 28, 0u);
    EXPECT_EQ(Unpack16(packed, 7, 6), seven);
}

TEST(SampleCodec, LargeValuesKeepTheirTopBits)
{
    const std::vector<std::uint16_t> in{40000, 1000, 65535, 12345, 7};
    for (int packing = 1; packing <= 3; ++packing) {
        std::vector<std::uint8_t> packed(SampleCodecPackedSize(5, packing));
        std::uint8_t code = SampleCodecCompress(packed, in, packing, false);
        auto out = Unpack16(packed, 5, code);
        for (std::size_t i = 0; i < in.size(); ++i) {
            // Low bits are cut off, not rounded, so a result is never above its input. Under
            // packing 3 the value 65535 needs a shift of 12 to fit four bits; 40000 then becomes 9
            // and unpacks to 36864, which is 3136 too low but under one step of 4096.
            EXPECT_LE(out[i], in[i]);
            // The error is below one step of the block's shift.
            EXPECT_LT(in[i] - out[i], 1 << 12) << "packing " << packing;
        }
    }
}

TEST(SampleCodec, PartialWordLeavesTheRestOfTheDestinationAlone)
{
    // Four samples at three a word leave one in the second word. Unpacking must write 8 bytes and
    // not the 12 that two full words would give.
    const std::vector<std::uint16_t> in{5, 6, 7, 8};
    std::vector<std::uint8_t> packed(SampleCodecPackedSize(4, 1));
    ASSERT_EQ(packed.size(), 8u);
    ASSERT_EQ(SampleCodecCompress(packed, in, 1, false), 1);
    EXPECT_EQ(LeRead32(packed, 4) & 0x3FFFFC00u, 0u); // unused fields of the last word are zero
    std::vector<std::uint8_t> out(10, 0xAA);
    ASSERT_EQ(SampleCodecDecompress(out, packed, 4, 1), 0);
    EXPECT_EQ(out[8], 0xAA);
    EXPECT_EQ(out[9], 0xAA);
}

TEST(SampleCodec, FloatStreamsRoundTripWithinTheirPrecision)
{
    const std::vector<float> in{0.001f, -3.5f, 120.25f, 7.0f, -0.5f, 64.0f, 1.0f, 2.0f};
    for (int packing = 1; packing <= 3; ++packing) {
        std::vector<std::uint8_t> packed(SampleCodecPackedSizeFloat(8, packing));
        std::uint8_t code = SampleCodecCompressFloat(packed, in, packing);
        EXPECT_EQ(code, 5 + 2 * packing + 1); // signed: one sample is negative
        std::vector<std::uint8_t> out(4 * in.size());
        ASSERT_EQ(SampleCodecDecompress(out, packed, 8, code), 0);
        // The tolerance is a quarter of the largest magnitude, about 30, and is shared by all
        // three packings. The block has one common scale, so tiny samples such as 0.001 may be
        // lost beside 120.25.
        for (std::size_t i = 0; i < in.size(); ++i)
            EXPECT_NEAR(LeReadFloat(out, 4 * i), in[i], 120.25 / 4) << "packing " << packing;
    }
    // All zero: unpacks to zeros.
    const std::vector<float> zeros(5, 0.0f);
    std::vector<std::uint8_t> packed(SampleCodecPackedSizeFloat(5, 2));
    std::uint8_t code = SampleCodecCompressFloat(packed, zeros, 2);
    // Filled with 0xFF so that the zeros have to be written by the decompressor.
    std::vector<std::uint8_t> out(20, 0xFF);
    ASSERT_EQ(SampleCodecDecompress(out, packed, 5, code), 0);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(LeReadFloat(out, 4 * i), 0.0f);
}

TEST(SampleCodec, RefusesWhatDoesNotFit)
{
    std::vector<std::uint8_t> packed(8, 0);
    std::vector<std::uint8_t> out(64, 0x55);
    struct Case { std::uint32_t count; std::uint8_t code; std::size_t destination; };
    for (auto c : {Case{7, 13, 64},   // unknown code
                   Case{7, 1, 64},    // 7 values need 12 packed bytes under code 1
                   Case{5, 0, 64},    // a raw copy of 5 values needs 10 bytes
                   Case{3, 1, 4},     // destination too small
                   Case{4, 7, 64}}) { // a float stream needs its exponent word too
        // The refusals share one output buffer, narrowed by the span to the size under test, so
        // the single look at its first byte afterwards covers them all.
        auto result = SampleCodecDecompress(std::span(out).first(c.destination), packed, c.count, c.code);
        EXPECT_EQ(result, SampleCodecError) << c.count << " " << int(c.code);
    }
    EXPECT_EQ(out[0], 0x55); // untouched
    // Four raw samples take exactly the 8 bytes there are; an exact fit is accepted.
    EXPECT_EQ(SampleCodecDecompress(out, packed, 4, 0), 0);
    // No samples and no buffers at all: nothing to do, nothing read.
    EXPECT_EQ(SampleCodecDecompress({}, {}, 0, 0), 0);
    const std::vector<std::uint16_t> in(3, 1);
    std::vector<std::uint8_t> small(3);
    EXPECT_EQ(SampleCodecCompress(small, in, 1, false), SampleCodecError);
    EXPECT_EQ(SampleCodecCompress(packed, in, 4, false), SampleCodecError);
}

TEST(SampleCodec, OutsideExponentsOfAnySizeUnpack)
{
    // Exponent words at the ends of the 32-bit range scale to infinity or zero.
    for (std::int32_t e : {INT32_MIN, INT32_MIN + 1, INT32_MAX}) {
        // The first word is the exponent and the second holds the samples. The scale grows as the
        // exponent falls, and INT32_MIN has no positive counterpart in 32 bits, so it is tried as
        // well as its neighbour.
        std::vector<std::uint8_t> packed(8, 0);
        LeWriteI32(packed, 0, e);
        LeWrite32(packed, 4, 0x001u); // code 7: first value 1, shift 0
        std::vector<std::uint8_t> out(12);
        ASSERT_EQ(SampleCodecDecompress(out, packed, 3, 7), 0) << e;
        EXPECT_EQ(LeReadFloat(out, 0), e < 0 ? INFINITY : 0.0f) << e;
    }
}

TEST(SampleCodec, Sizes)
{
    // Ten samples round up to whole words: 4, 3 and 2 words at 3, 4 and 7 samples each. Floats add
    // one exponent word, hence 20 bytes for packing 1. A size of 0 means that the request cannot
    // be packed.
    EXPECT_EQ(SampleCodecPackedSize(10, 0), 20u);
    EXPECT_EQ(SampleCodecPackedSize(10, 1), 16u);
    EXPECT_EQ(SampleCodecPackedSize(10, 2), 12u);
    EXPECT_EQ(SampleCodecPackedSize(10, 3), 8u);
    EXPECT_EQ(SampleCodecPackedSize(10, 4), 0u);
    EXPECT_EQ(SampleCodecPackedSizeFloat(2, 1), 0u);
    EXPECT_EQ(SampleCodecPackedSizeFloat(10, 1), 20u);
    EXPECT_EQ(SampleCodecPackedSizeFloat(10, 0), 40u);
    // The ratio takes a code and counts 16-bit samples against a word, so code 8 gives 3 * 2 / 4 =
    // 1.5. The samples per word are asked for by packing instead, and an unknown packing gives 1.
    EXPECT_EQ(SampleCodecExpansionRatio(8), 1.5);
    EXPECT_EQ(SampleCodecExpansionRatio(4), 2.0);
    EXPECT_EQ(SampleCodecExpansionRatio(11), 3.5);
    EXPECT_EQ(SampleCodecExpansionRatio(0), 1.0);
    EXPECT_EQ(SampleCodecSamplesPerWord(3), 7);
    EXPECT_EQ(SampleCodecSamplesPerWord(9), 1);
}

} // namespace
} // namespace nerivade
