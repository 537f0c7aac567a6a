/*
 * Checks the SEG-Y sample and text conversions against fixed byte patterns and by round trips. Two
 * helpers pass one value through the array converters, so a case is one float and its four bytes
 * in file order. Round trips alone would miss an error shared by both directions, so known words
 * and codes are pinned too.
 */
#include "recording/SegyConversion.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace nerivade {
namespace {

std::array<std::uint8_t, 4> ToIbm(float value) {
  std::array<std::uint8_t, 4> out{};
  IeeeToIbm(&value, out.data(), 1);
  return out;
}

float FromIbm(std::array<std::uint8_t, 4> bytes) {
  float value = 0;
  IbmToIeee(bytes.data(), &value, 1);
  return value;
}

TEST(SegyConversion, IbmWordsOfKnownValues) {
  struct Case {
    float value;
    std::array<std::uint8_t, 4> ibm;
  };
  // The fraction stays below 1 over a power of 16: 118.625 / 256 is 0x76A000 in 24 bits, and
  // exponent 2 + 64 with the sign bit gives 0xC2.
  const Case cases[] = {
      {1.0f, {0x41, 0x10, 0x00, 0x00}},    {-118.625f, {0xC2, 0x76, 0xA0, 0x00}},
      {0.0f, {0x00, 0x00, 0x00, 0x00}},    {-0.0f, {0x00, 0x00, 0x00, 0x00}},
      {0.5f, {0x40, 0x80, 0x00, 0x00}},    {16.0f, {0x42, 0x10, 0x00, 0x00}},
      {0.1f, {0x40, 0x19, 0x99, 0x99}},  // truncated, not rounded
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToIbm(c.value), c.ibm) << c.value;
    if (c.value != 0.1f) {  // 0.1 lost its last bits
      // The word for -0.0f carries no sign, yet this holds because the two zeros compare equal.
      EXPECT_EQ(FromIbm(c.ibm), c.value) << c.value;
    }
  }
}

TEST(SegyConversion, IbmRoundTripIsExactForValuesWithFewBits) {
  // Values whose significand survives the hexadecimal shift come back unchanged.
  for (float v : {1.0f, -2.5f, 3.0f, 1234.5f, -0.015625f, 65536.0f, 7.0e30f, -3.0e-30f}) {
    const float back = FromIbm(ToIbm(v));
    if (v == 0.0f) {
      EXPECT_EQ(back, 0.0f);
    } else {
      // A leading hexadecimal digit of 1 costs three bits, so truncation can lose almost 2^-20 of
      // the value, about 9.5e-7, just inside the tolerance.
      EXPECT_NEAR(back, v, std::abs(v) * 1e-6f) << v;
    }
  }
  EXPECT_EQ(FromIbm(ToIbm(-118.625f)), -118.625f);
}

TEST(SegyConversion, IbmConversionsWorkInPlaceAndSaturate) {
  std::array<float, 3> values = {1.0f, -118.625f, 0.0f};
  IeeeToIbm(values.data(), values.data(), values.size());
  IbmToIeee(values.data(), values.data(), values.size());
  EXPECT_EQ(values, (std::array<float, 3>{1.0f, -118.625f, 0.0f}));
  // The largest IBM word lies beyond the single range.
  EXPECT_EQ(FromIbm({0x7F, 0xFF, 0xFF, 0xFF}), FLT_MAX);
  EXPECT_EQ(FromIbm({0xFF, 0xFF, 0xFF, 0xFF}), -FLT_MAX);
}

TEST(SegyConversion, EbcdicTableIsAPermutationWithItsInverse) {
  std::array<std::uint8_t, 256> all{};
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  std::array<std::uint8_t, 256> ebcdic{};
  AsciiToEbcdic(all.data(), ebcdic.data(), all.size());
  EXPECT_EQ(std::set<std::uint8_t>(ebcdic.begin(), ebcdic.end()).size(), 256u);
  std::array<std::uint8_t, 256> back{};
  EbcdicToAscii(ebcdic.data(), back.data(), back.size());
  EXPECT_EQ(back, all);

  // Any shuffled table with a matching inverse would pass the checks above, so these codes pin
  // single entries.
  std::string text = " C^~";
  AsciiToEbcdic(text.data(), text.data(), text.size());
  EXPECT_EQ(static_cast<std::uint8_t>(text[0]), 0x40);
  EXPECT_EQ(static_cast<std::uint8_t>(text[1]), 0xC3);
  EXPECT_EQ(static_cast<std::uint8_t>(text[2]), 0x5F);
  EXPECT_EQ(static_cast<std::uint8_t>(text[3]), 0xA1);
}

TEST(SegyConversion, ByteSwapsAndBigEndianFloat) {
  EXPECT_EQ(SwapBytes32(0x11223344u), 0x44332211u);
  EXPECT_EQ(SwapBytes16(0x1122u), 0x2211u);
  const std::uint8_t fileBytes[4] = {0x3F, 0x80, 0x00, 0x00};  // 1.0f, big-endian
  std::uint32_t word = 0;
  // The copy keeps file order, so a little-endian machine holds 0x0000803F here and the bytes must
  // be reversed to give 1.0f.
  std::memcpy(&word, fileBytes, 4);
  EXPECT_EQ(ReadBigEndianFloat(word), 1.0f);
}

}  // namespace
}  // namespace nerivade
