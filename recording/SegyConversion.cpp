/*
 * Converts text between ASCII and EBCDIC and numbers between IEEE singles and big-endian IBM
 * hexadecimal floats. Text goes byte by byte through a table, and the reverse table is derived
 * from the first at compile time. Number arrays are handled word by word: the IEEE side is in the
 * host's byte order, while the IBM side is put together from single bytes, so the result does not
 * depend on the host.
 */
#include "recording/SegyConversion.h"

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace nerivade {
namespace {

constexpr std::array<std::uint8_t, 256> kAsciiToEbcdic = {
    0x00, 0x01, 0x02, 0x03, 0x37, 0x2D, 0x2E, 0x2F, 0x16, 0x05, 0x25, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x3C, 0x3D, 0x32, 0x26, 0x18, 0x19, 0x3F, 0x27, 0x1C, 0x1D, 0x1E, 0x1F,
    0x40, 0x5A, 0x7F, 0x7B, 0x5B, 0x6C, 0x50, 0x7D, 0x4D, 0x5D, 0x5C, 0x4E, 0x6B, 0x60, 0x4B, 0x61,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x5E, 0x4C, 0x7E, 0x6E, 0x6F,
    0x7C, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6,
    0xD7, 0xD8, 0xD9, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xAD, 0xE0, 0xBD, 0x5F, 0x6D,
    0x79, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96,
    0x97, 0x98, 0x99, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xC0, 0x4F, 0xD0, 0xA1, 0x07,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x15, 0x06, 0x17, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x09, 0x0A, 0x1B,
    0x30, 0x31, 0x1A, 0x33, 0x34, 0x35, 0x36, 0x08, 0x38, 0x39, 0x3A, 0x3B, 0x04, 0x14, 0x3E, 0xE1,
    0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57,
    0x58, 0x59, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75,
    0x76, 0x77, 0x78, 0x80, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E,
    0x9F, 0xA0, 0xAA, 0xAB, 0xAC, 0x4A, 0xAE, 0xAF, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7,
    0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0x6A, 0xBE, 0xBF, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xDA, 0xDB,
    0xDC, 0xDD, 0xDE, 0xDF, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

// Gives a true inverse only if each byte value occurs once in the table. With a duplicate the
// later index would win, and a value that never occurs would map to 0.
constexpr std::array<std::uint8_t, 256> Inverse(const std::array<std::uint8_t, 256>& table) {
  std::array<std::uint8_t, 256> inverse{};
  for (std::size_t i = 0; i < table.size(); ++i) inverse[table[i]] = static_cast<std::uint8_t>(i);
  return inverse;
}

constexpr std::array<std::uint8_t, 256> kEbcdicToAscii = Inverse(kAsciiToEbcdic);

void Translate(const std::array<std::uint8_t, 256>& table, const void* source, void* destination,
               std::size_t byteCount) {
  const auto* in = static_cast<const std::uint8_t*>(source);
  auto* out = static_cast<std::uint8_t*>(destination);
  // Each byte is read before its place is written, so source and destination may be the same
  // buffer.
  for (std::size_t i = 0; i < byteCount; ++i) out[i] = table[in[i]];
}

// An IBM word holds a sign, a power of 16 biased by 64 and a 24-bit fraction. For 1.0, frexp gives
// m = 0.5 and e = 1, so the fraction is 0x800000 and k is 3. Shifted, it becomes 0x100000, the
// exponent is (1 + 3) / 4 + 64 = 65, and the word is 0x41100000. NaN and both zeros become 0.
std::uint32_t IbmWord(float value) {
  if (std::isnan(value) || value == 0.0f) return 0;
  const std::uint32_t sign = std::signbit(value) ? 0x80000000u : 0u;
  if (std::isinf(value)) return sign | 0x7FFFFFFFu;  // IBM has no infinity: largest magnitude
  int e = 0;
  const float m = std::frexp(std::fabs(value), &e);  // m in [0.5, 1)
  // m * 2^24 is exact: a single has at most 24 significant bits.
  auto fraction = static_cast<std::uint32_t>(std::ldexp(m, 24));
  // The remainder of a negative number is negative or zero in C++, so 4 is added before the second
  // remainder to bring k into 0..3.
  const int k = ((-e) % 4 + 4) % 4;  // shift that makes the exponent a multiple of 4
  fraction >>= k;                    // truncation, as the format's writers do
  // For singles e runs from -148 to 128, which gives exponents 27 to 96, so the mask cuts nothing
  // off.
  const auto exponent = static_cast<std::uint32_t>(((e + k) / 4 + 64) & 0x7F);
  return sign | (exponent << 24) | fraction;
}

}  // namespace

void AsciiToEbcdic(const void* source, void* destination, std::size_t byteCount) {
  Translate(kAsciiToEbcdic, source, destination, byteCount);
}

void EbcdicToAscii(const void* source, void* destination, std::size_t byteCount) {
  Translate(kEbcdicToAscii, source, destination, byteCount);
}

std::uint32_t SwapBytes32(std::uint32_t word) {
  return ((word & 0xFFu) << 24) | ((word & 0xFF00u) << 8) | ((word >> 8) & 0xFF00u) | (word >> 24);
}

std::uint16_t SwapBytes16(std::uint16_t word) {
  // The operands are widened to int, and the cast drops the bits above 16: 0x1234 gives 0x3412.
  return static_cast<std::uint16_t>((word << 8) | (word >> 8));
}

void IeeeToIbm(const void* source, void* destination, std::size_t wordCount) {
  const auto* in = static_cast<const std::uint8_t*>(source);
  auto* out = static_cast<std::uint8_t*>(destination);
  for (std::size_t i = 0; i < wordCount; ++i) {
    float value = 0;
    // Copying through memcpy allows unaligned buffers, and the word is read before it is replaced,
    // so converting in place works.
    std::memcpy(&value, in + 4 * i, 4);
    const std::uint32_t word = IbmWord(value);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
                                   static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
    std::memcpy(out + 4 * i, bytes, 4);
  }
}

void IbmToIeee(const void* source, void* destination, std::size_t wordCount) {
  const auto* in = static_cast<const std::uint8_t*>(source);
  auto* out = static_cast<std::uint8_t*>(destination);
  for (std::size_t i = 0; i < wordCount; ++i) {
    const std::uint8_t* b = in + 4 * i;
    const std::uint32_t word = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
                               (std::uint32_t{b[2]} << 8) | std::uint32_t{b[3]};
    const std::uint32_t fraction = word & 0x00FFFFFFu;
    const int exponent = static_cast<int>((word >> 24) & 0x7F);
    // Exact for every normalised value within the single range; in double the
    // whole IBM range fits, so unnormalised words keep their value too.
    double magnitude = std::ldexp(static_cast<double>(fraction), 4 * (exponent - 64) - 24);
    // IBM values reach far beyond a single; they are held at FLT_MAX, so an infinity written by
    // IeeeToIbm comes back as the largest finite single with its sign.
    if (magnitude > FLT_MAX) magnitude = FLT_MAX;
    float value = static_cast<float>(magnitude);
    // A zero fraction gives plain zero even when the sign bit is set.
    if ((word & 0x80000000u) != 0 && fraction != 0) value = -value;
    std::memcpy(out + 4 * i, &value, 4);
  }
}

float ReadBigEndianFloat(std::uint32_t word) {
  // The word was loaded in memory order from big-endian file bytes.
  std::uint8_t bytes[4];
  // Taking the bytes from memory gives the same result on either host order: 3F 80 00 00 yields
  // 0x3F800000, which is 1.0.
  std::memcpy(bytes, &word, 4);
  const std::uint32_t value = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                              (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
  return std::bit_cast<float>(value);
}

}  // namespace nerivade
