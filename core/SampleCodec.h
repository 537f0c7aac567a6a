#pragma once
// The sample codec shared by every program that reads or writes packed
// samples. Blocks of 3, 4 or 7 samples go into one 32-bit little-endian word
// with a per-block shift (a block floating-point code).
//
// Codes: 0 raw 16-bit copy; 1/2 three 10-bit fields; 3/4 four 7-bit fields;
// 5/6 seven 4-bit fields (odd unsigned, even signed) for 16-bit input;
// 7/8 three 9-bit, 9/10 four 7-bit, 11/12 seven 4-bit fields for float input,
// whose stream starts with one int32 word, the scale exponent E.
// Packings: 0 raw, 1 three per word, 2 four per word, 3 seven per word.
//
// Every function takes spans and never writes or reads past them: a
// destination too small, a packed stream too short or an unknown code gives
// 255 and leaves the destination untouched.

#include <cstddef>
#include <cstdint>
#include <span>

namespace nerivade {

inline constexpr std::uint8_t SampleCodecError = 255;

// Packs 16-bit samples (two's complement when isSigned) → code 0 … 6, or 255.
std::uint8_t SampleCodecCompress(std::span<std::uint8_t> destination,
                                 std::span<const std::uint16_t> samples, int packing, bool isSigned);

// Packs float samples → code 7 … 12 (signed when any sample is negative),
// 0 for packing 0 (raw 4-byte copy), or 255.
std::uint8_t SampleCodecCompressFloat(std::span<std::uint8_t> destination,
                                      std::span<const float> samples, int packing);

// Unpacks `count` values into `destination` as little-endian 16-bit values
// (codes 0 … 6) or floats (codes 7 … 12) → 0, or 255.
std::uint8_t SampleCodecDecompress(std::span<std::uint8_t> destination,
                                   std::span<const std::uint8_t> packed, std::uint32_t count,
                                   std::uint8_t code);

// Bytes of packed 16-bit samples: 2 × count, or whole words for packings 1 … 3; 0 otherwise.
std::size_t SampleCodecPackedSize(std::uint32_t count, int packing);
// Bytes of packed float samples (with the exponent word); 0 for a count of 2 or less.
std::size_t SampleCodecPackedSizeFloat(std::uint32_t count, int packing);
// Bytes a packed stream of `count` values needs for `code`; 0 for an unknown code.
std::size_t SampleCodecStreamBytes(std::uint32_t count, std::uint8_t code);
// Bytes of one unpacked value for `code`: 2 for codes 0 … 6, 4 for 7 … 12, 0 otherwise.
int SampleCodecValueBytes(std::uint8_t code);

double SampleCodecExpansionRatio(int code);
int SampleCodecSamplesPerWord(int packing);

} // namespace nerivade
