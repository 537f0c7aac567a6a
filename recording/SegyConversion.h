#pragma once
// Conversions between the in-memory forms of this program and the forms a
// SEG-Y file carries: EBCDIC text, IBM single-precision floats and big-endian
// words. Every function works element by element, so source and destination
// may be the same buffer.

#include <cstddef>
#include <cstdint>

namespace nerivade {

// Byte-for-byte text translation through the fixed code table (a permutation).
void AsciiToEbcdic(const void* source, void* destination, std::size_t byteCount);
void EbcdicToAscii(const void* source, void* destination, std::size_t byteCount);

// In: IEEE singles in memory order. Out: IBM words in file (big-endian) order.
// The fraction is truncated, never rounded.
void IeeeToIbm(const void* source, void* destination, std::size_t wordCount);

// In: IBM words as read from a file. Out: IEEE singles in memory order.
// Values beyond the single range saturate to the largest finite single.
void IbmToIeee(const void* source, void* destination, std::size_t wordCount);

// The word as loaded from the file's four bytes, taken as a big-endian IEEE single.
float ReadBigEndianFloat(std::uint32_t word);

std::uint32_t SwapBytes32(std::uint32_t word);
std::uint16_t SwapBytes16(std::uint16_t word);

}  // namespace nerivade
