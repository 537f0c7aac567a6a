#pragma once

// The display processing's loops over whole lines of samples. Each is built
// twice: a plain loop, and on x86-64 one over 256-bit vectors that the
// program takes when its processor has them. Both give the same bytes and
// values for every input, numbers or not (the tests hold them to that).

#include <bit>
#include <cstdint>
#include <cstring>

namespace nerivade::linekernels {

// A little-endian 16-bit sample at p, which need not be aligned.
inline std::int16_t LoadInt16(const std::uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        std::int16_t v;
        std::memcpy(&v, p, sizeof v);  // one load, which vectorises
        return v;
    } else {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
    }
}

// 255 above 255, 0 below 0 (and for values that are not numbers), else truncated.
// Two selects and a conversion, so that loops over whole lines vectorise.
inline std::uint8_t ClampToByte(float v) {
    const float low = v > 0.0f ? v : 0.0f;  // also takes a value that is not a number to 0
    const float high = low < 255.0f ? low : 255.0f;
    return static_cast<std::uint8_t>(static_cast<int>(high));
}

// destination[i] = ClampToByte(values[i] * gains[i]), or with one gain for
// all when gains is null.
void ScaleToBytes(const float* values, const float* gains, float gain, std::uint8_t* destination, int count);

// Little-endian 16-bit samples: out[i] = sample * gain, and where writeRaw
// raw[i] = ClampToByte(sample * rawScale). Returns the largest sample (0
// when none is above 0).
float ConvertInt16(const std::uint8_t* samples, int count, float gain, float rawScale, bool writeRaw, float* out,
                   std::uint8_t* raw);

// The plain loops, whatever the processor (the vector ones must match them).
void ScaleToBytesPlain(const float* values, const float* gains, float gain, std::uint8_t* destination, int count);
float ConvertInt16Plain(const std::uint8_t* samples, int count, float gain, float rawScale, bool writeRaw, float* out,
                        std::uint8_t* raw);

// Whether ScaleToBytes and ConvertInt16 run the vector loops here.
bool VectorLoops();

} // namespace nerivade::linekernels
