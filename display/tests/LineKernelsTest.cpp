// The display processing's line loops: the ones the program runs give the
// same bytes and values as the plain loops for every input, at every length
// and alignment.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "display/LineKernels.h"

namespace nerivade::test {
namespace {

using namespace linekernels;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Values around every edge of the clamp, then a spread of ordinary ones.
std::vector<float> Values(std::size_t count, unsigned seed) {
    // The last two are the first floats beyond either end of a 32-bit integer, so a kernel that
    // converts before it clamps gives itself away. The values near 1 and 255 catch rounding where
    // truncation is wanted.
    std::vector<float> v = {kNaN, -kNaN, kInf, -kInf, -0.0f, 0.0f, 1e-40f, -1e-40f, 0.99999f, 1.0f,
                            254.99998f, 255.0f, 255.00002f, 256.0f, -1.0f, -0.5f, 127.5f, 1e30f, -1e30f,
                            std::numeric_limits<float>::max(), 2147483648.0f, -2147483904.0f};
    // The seed is fixed by the caller, so a failure comes back with the same values on the next
    // run.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> spread(-400.0f, 600.0f);
    while (v.size() < count) v.push_back(spread(random));
    v.resize(count);
    return v;
}

TEST(LineKernels, ClampToByteAtItsEdges) {
    // The fraction is cut, not rounded: 127.9 gives 127 and 254.99998 gives 254. What is not a
    // number gives 0, which a clamp made of plain comparisons can easily miss.
    const struct {
        float in;
        int out;
    } cases[] = {{kNaN, 0},  {-kInf, 0},        {-1.0f, 0},   {-0.0f, 0},    {0.99999f, 0}, {1.0f, 1},
                 {127.9f, 127}, {254.99998f, 254}, {255.0f, 255}, {300.0f, 255}, {kInf, 255},   {1e30f, 255}};
    for (const auto& c : cases) EXPECT_EQ(ClampToByte(c.in), c.out) << c.in;
}

TEST(LineKernels, ScaleToBytesMatchesThePlainLoop) {
    const std::vector<float> values = Values(16384 + 40, 1);
    std::vector<float> gains = Values(16384 + 40, 2);
    for (float& g : gains) g = std::isfinite(g) ? g / 100.0f : g;  // gains about 1, and a few not numbers
    // Lengths just below, at and above 32 and 64 exercise the change from whole vectors to the
    // leftover tail, and 0 must write nothing. The inputs have 40 values to spare, which covers
    // the longest line, 16391, at offset 3.
    const int lengths[] = {0, 1, 7, 31, 32, 33, 64, 95, 1000, 16384, 16384 + 7};
    const float oneGains[] = {1.0f, 0.0f, -1.0f, 0.37f, 3.5f, kInf, kNaN};
    for (int length : lengths) {
        for (int offset : {0, 1, 3}) {  // lines that do not start on a vector boundary
            for (bool ramp : {true, false}) {
                // With a ramp the single gain is passed as 0, so a kernel that used it in place of
                // the ramp would show up. One pass is enough there; without a ramp each single
                // gain gets its own.
                for (float gain : ramp ? std::vector<float>{0.0f} : std::vector<float>(std::begin(oneGains), std::end(oneGains))) {
                    // The vectors are longer than the line and compared whole, so a byte written
                    // past the end, or before the start when the offset is odd, no longer matches
                    // the 0xA5 fill.
                    std::vector<std::uint8_t> expected(static_cast<std::size_t>(length) + 4, 0xA5);
                    std::vector<std::uint8_t> actual(expected);
                    const float* g = ramp ? gains.data() + offset : nullptr;
                    ScaleToBytesPlain(values.data() + offset, g, gain, expected.data() + offset % 2, length);
                    ScaleToBytes(values.data() + offset, g, gain, actual.data() + offset % 2, length);
                    EXPECT_EQ(actual, expected) << "length " << length << " offset " << offset << " ramp " << ramp
                                                << " gain " << gain;
                }
            }
        }
    }
}

TEST(LineKernels, ConvertInt16MatchesThePlainLoop) {
    const int total = 16384 + 40;
    std::vector<std::uint8_t> samples(2 * static_cast<std::size_t>(total) + 2);
    std::mt19937 random(3);
    std::uniform_int_distribution<int> any(-32768, 32767);
    const std::int16_t edges[] = {-32768, 32767, 0, -1, 1, 255, 256, -256};
    for (int i = 0; i < total; ++i) {
        // The edge samples come first, so even short lines meet them: -32768 has no positive
        // counterpart in 16 bits, and 255, 256 and -256 show up swapped bytes.
        const std::int16_t v = i < 8 ? edges[i] : static_cast<std::int16_t>(any(random));
        std::memcpy(samples.data() + 2 * i, &v, 2);  // the wire's little-endian order on this processor
    }
    // Lines of one sign only, where the largest is 0 or one sample.
    std::vector<std::uint8_t> negative(samples.size(), 0xFF);
    negative[2 * 500] = 0x00;
    negative[2 * 500 + 1] = 0x80;  // -32768
    std::vector<std::uint8_t> lone(samples.size(), 0);
    // Short lines do not reach this sample: with offset 5 it sits at index 35, beyond a length of
    // 33 but inside one of 63. The same data therefore tests both an all-zero line and a lone
    // peak.
    lone[2 * 40] = 0x39;  // 57 at sample 40
    // A negative gain turns the order of the samples round, and an infinite raw scale times a
    // sample of 0 is not a number, so the raw bytes must still agree there.
    const struct {
        float gain, rawScale;
    } scales[] = {{255.0f / 32767.0f, 255.0f / 32767.0f}, {0.0123f, 0.5f}, {1.0f, 1.0f}, {-0.01f, -0.01f},
                  {3.0f, kInf}, {kNaN, kNaN}};
    const int lengths[] = {0, 1, 31, 32, 33, 63, 64, 100, 16384, 16384 + 9};
    for (const std::vector<std::uint8_t>* line : {&samples, &negative, &lone}) {
        for (int length : lengths) {
            for (int offset : {0, 1, 5}) {
                for (const auto& s : scales) {
                    for (bool writeRaw : {true, false}) {
                        const std::uint8_t* in = line->data() + 2 * offset;
                        // One spare element on either side of the line holds the fill value, and
                        // output starts at index 1. A write outside the line changes a spare
                        // element and fails the comparison.
                        std::vector<float> outExpected(static_cast<std::size_t>(length) + 2, -7.0f);
                        std::vector<float> outActual(outExpected);
                        std::vector<std::uint8_t> rawExpected(static_cast<std::size_t>(length) + 2, 0x5A);
                        std::vector<std::uint8_t> rawActual(rawExpected);
                        const float largestExpected = ConvertInt16Plain(in, length, s.gain, s.rawScale, writeRaw,
                                                                        outExpected.data() + 1,
                                                                        rawExpected.data() + 1);
                        const float largestActual = ConvertInt16(in, length, s.gain, s.rawScale, writeRaw,
                                                                 outActual.data() + 1, rawActual.data() + 1);
                        const auto where = ::testing::Message() << "line " << (line - &samples) << " length "
                                                                << length << " offset " << offset << " gain "
                                                                << s.gain << " raw " << writeRaw;
                        // A value that is not a number never equals itself, so this also requires
                        // both loops to return a real number under the NaN gain.
                        EXPECT_EQ(largestActual, largestExpected) << where;
                        // Bit for bit, values that are not numbers included.
                        EXPECT_EQ(std::memcmp(outActual.data(), outExpected.data(), outActual.size() * sizeof(float)),
                                  0)
                            << where;
                        EXPECT_EQ(rawActual, rawExpected) << where;
                    }
                }
            }
        }
    }
}

TEST(LineKernels, ConvertInt16FindsTheLargestSample) {
    std::vector<std::uint8_t> samples(2 * 100, 0);
    std::vector<float> out(100);
    std::vector<std::uint8_t> raw(100);
    EXPECT_EQ(ConvertInt16(samples.data(), 100, 1.0f, 1.0f, true, out.data(), raw.data()), 0.0f);
    // With 32 samples to a vector, 100 samples are three vectors and a tail of four, so 99 lies in
    // the tail while 31 and 32 lie on either side of a boundary.
    for (int at : {0, 31, 32, 63, 99}) {  // in a vector, at its edges and in the tail
        std::fill(samples.begin(), samples.end(), std::uint8_t{0xFF});  // -1 everywhere
        samples[2 * at] = 0x10;
        // Low byte first, 0x10 and 0x27 make 0x2710, which is 10000. It is the one positive
        // sample, so missing it cannot give the right answer by chance.
        samples[2 * at + 1] = 0x27;  // 10000
        EXPECT_EQ(ConvertInt16(samples.data(), 100, 1.0f, 1.0f, false, out.data(), raw.data()), 10000.0f) << at;
        EXPECT_EQ(out[static_cast<std::size_t>(at)], 10000.0f);
    }
}

} // namespace
} // namespace nerivade::test
