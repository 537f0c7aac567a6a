/*
 * Builds and splits values byte by byte with shifts, so the result depends on neither the host's
 * byte order nor the alignment of the offset. The signed, float and double helpers handle no bytes
 * themselves: they go through the 16-bit and 32-bit ones and reinterpret the bits unchanged. An
 * access of n bytes needs at + n <= b.size().
 */
#pragma once
// Little-endian field access for the binary formats (sonar messages, headers,
// recordings). Callers check the length of the span before reading; these
// helpers take an offset that the caller has already proved in range.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace nerivade {

inline std::uint8_t LeRead8(std::span<const std::uint8_t> b, std::size_t at) { return b[at]; }

inline std::uint16_t LeRead16(std::span<const std::uint8_t> b, std::size_t at)
{
    // The low byte comes first: bytes 34 12 (hex) give 0x1234.
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

inline std::uint32_t LeRead32(std::span<const std::uint8_t> b, std::size_t at)
{
    // Each byte is widened before its shift; left as a promoted int, a top byte of 0x80 or more
    // would be shifted into the sign bit.
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8)
        | (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

inline std::int16_t LeReadI16(std::span<const std::uint8_t> b, std::size_t at)
{
    // The bit pattern is kept as two's complement: bytes FE FF give 0xFFFE, which becomes -2.
    return static_cast<std::int16_t>(LeRead16(b, at));
}

inline std::int32_t LeReadI32(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::int32_t>(LeRead32(b, at));
}

inline float LeReadFloat(std::span<const std::uint8_t> b, std::size_t at)
{
    return std::bit_cast<float>(LeRead32(b, at));
}

inline void LeWrite8(std::span<std::uint8_t> b, std::size_t at, std::uint8_t v) { b[at] = v; }

inline void LeWrite16(std::span<std::uint8_t> b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void LeWrite32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    b[at + 2] = static_cast<std::uint8_t>(v >> 16);
    b[at + 3] = static_cast<std::uint8_t>(v >> 24);
}

inline void LeWriteI16(std::span<std::uint8_t> b, std::size_t at, std::int16_t v)
{
    LeWrite16(b, at, static_cast<std::uint16_t>(v));
}

inline double LeReadDouble(std::span<const std::uint8_t> b, std::size_t at)
{
    const std::uint64_t low = LeRead32(b, at);
    // Held in 64 bits because shifting a 32-bit value by 32 is undefined.
    const std::uint64_t high = LeRead32(b, at + 4);
    return std::bit_cast<double>(low | (high << 32));
}

inline void LeWriteI32(std::span<std::uint8_t> b, std::size_t at, std::int32_t v)
{
    LeWrite32(b, at, static_cast<std::uint32_t>(v));
}

inline void LeWriteFloat(std::span<std::uint8_t> b, std::size_t at, float v)
{
    LeWrite32(b, at, std::bit_cast<std::uint32_t>(v));
}

inline void LeWriteDouble(std::span<std::uint8_t> b, std::size_t at, double v)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    // The cast keeps the low 32 bits, which go first to match LeReadDouble.
    LeWrite32(b, at, static_cast<std::uint32_t>(bits));
    LeWrite32(b, at + 4, static_cast<std::uint32_t>(bits >> 32));
}

} // namespace nerivade
