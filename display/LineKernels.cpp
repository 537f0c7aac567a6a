/*
 * Turns whole lines of samples into display bytes and scaled floats. ScaleToBytes and ConvertInt16
 * ask VectorLoops which path the processor can run, then call either the AVX2 or the plain
 * version. The vector versions take 32 samples a round and finish the remainder with the same
 * scalar steps as the plain loops, so both paths must round, clamp and treat non-numbers alike.
 * Nothing is kept between calls except the one processor check.
 */
#include "display/LineKernels.h"

#include <bit>
#include <cstring>

// The vector loops are written with the compiler's own vector types and
// x86 built-in functions: its loop vectoriser turns the byte clamp into a
// long chain of compares, masks and blends, where the processor has one
// instruction for each step (max, min, truncate, two saturating packs).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define LINE_KERNELS_AVX2 1
#endif

namespace nerivade::linekernels {

namespace {

#ifdef LINE_KERNELS_AVX2

using V8F = float __attribute__((vector_size(32)));
using V8I = int __attribute__((vector_size(32)));
using V16S = short __attribute__((vector_size(32)));
using V8S = short __attribute__((vector_size(16)));
using V32C = char __attribute__((vector_size(32)));

// The target attribute compiles these helpers for AVX2 while the rest of the program keeps its
// baseline instruction set. Forced inlining avoids passing 256-bit vectors through calls, and
// works because the callers carry the same target.
#define AVX2_FUNCTION __attribute__((target("avx2"), always_inline)) inline

// Copies through memcpy because lines and samples need not be aligned to 32 bytes; dereferencing a
// vector pointer would require that.
template <class V>
AVX2_FUNCTION V Load(const void* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

AVX2_FUNCTION V8F Broadcast(float x) { return V8F{x, x, x, x, x, x, x, x}; }

// ClampToByte of eight values, still 32 bits wide: max(x, 0) gives 0 for a
// value that is not a number, as the select does.
AVX2_FUNCTION V8I ClampToBytes(V8F x) {
    // The operand order matters: this instruction returns its second operand when either is not a
    // number, so 0 must stand second. Then 300 becomes 255, -4 becomes 0 and 17.9 becomes 17.
    x = __builtin_ia32_maxps256(x, Broadcast(0.0f));
    x = __builtin_ia32_minps256(x, Broadcast(255.0f));
    return __builtin_ia32_cvttps2dq256(x);
}

// Four vectors of values 0..255 as 32 bytes in order. The packs work within
// each 128-bit half, so the last step puts the 4-byte groups back in order.
AVX2_FUNCTION void StoreBytes(std::uint8_t* destination, V8I a, V8I b, V8I c, V8I d) {
    // After both packs the 4-byte groups lie as a, b, c, d low halves, then a, b, c, d high
    // halves. The order 0, 4, 1, 5, 2, 6, 3, 7 joins each low half to its high half again.
    const V16S ab = reinterpret_cast<V16S>(__builtin_ia32_packssdw256(a, b));
    const V16S cd = reinterpret_cast<V16S>(__builtin_ia32_packssdw256(c, d));
    const V8I bytes = reinterpret_cast<V8I>(__builtin_ia32_packuswb256(ab, cd));
    const V8I order = {0, 4, 1, 5, 2, 6, 3, 7};
    const V8I inOrder = __builtin_ia32_permvarsi256(bytes, order);
    std::memcpy(destination, &inOrder, sizeof inOrder);
}

__attribute__((target("avx2"))) void ScaleToBytesAvx2(const float* values, const float* gains, float gain,
                                                      std::uint8_t* destination, int count) {
    int i = 0;
    if (gains != nullptr) {
        // With a count of 70, two rounds cover 64 values and the scalar loop the last six; a count
        // below 32 runs the scalar loop alone.
        for (; i + 32 <= count; i += 32) {
            V8I c[4];
            for (int k = 0; k < 4; ++k) {
                c[k] = ClampToBytes(Load<V8F>(values + i + 8 * k) * Load<V8F>(gains + i + 8 * k));
            }
            StoreBytes(destination + i, c[0], c[1], c[2], c[3]);
        }
        for (; i < count; ++i) {
            destination[i] = ClampToByte(values[i] * gains[i]);
        }
    } else {
        const V8F g = Broadcast(gain);
        for (; i + 32 <= count; i += 32) {
            V8I c[4];
            for (int k = 0; k < 4; ++k) {
                c[k] = ClampToBytes(Load<V8F>(values + i + 8 * k) * g);
            }
            StoreBytes(destination + i, c[0], c[1], c[2], c[3]);
        }
        for (; i < count; ++i) {
            destination[i] = ClampToByte(values[i] * gain);
        }
    }
}

// WriteRaw is a template parameter so that the choice costs nothing inside the loop. When it is
// false, raw is not touched and c is not read.
template <bool WriteRaw>
__attribute__((target("avx2"))) float ConvertInt16Avx2(const std::uint8_t* samples, int count, float gain,
                                                       float rawScale, float* out, std::uint8_t* raw) {
    const V8F g = Broadcast(gain);
    const V8F r = Broadcast(rawScale);
    // Sixteen running maxima, one per lane. Starting from 0 gives the result 0 for a line with no
    // positive sample.
    V16S top = {};
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        const std::uint8_t* s = samples + 2 * i;
        const V16S a = Load<V16S>(s), b = Load<V16S>(s + 32);
        top = a > top ? a : top;
        top = b > top ? b : top;
        V8I c[4];
        for (int k = 0; k < 4; ++k) {
            // Eight 16-bit samples widen to eight floats; a float holds every 16-bit integer
            // exactly, so only the multiplication rounds.
            const V8F v = __builtin_convertvector(Load<V8S>(s + 16 * k), V8F);
            const V8F scaled = v * g;
            std::memcpy(out + i + 8 * k, &scaled, sizeof scaled);
            if constexpr (WriteRaw) {
                c[k] = ClampToBytes(v * r);
            }
        }
        if constexpr (WriteRaw) {
            StoreBytes(raw + i, c[0], c[1], c[2], c[3]);
        }
    }
    // Folds the sixteen lanes into one value, which the tail loop then carries on.
    std::int16_t largest = 0;
    for (int k = 0; k < 16; ++k) {
        largest = top[k] > largest ? top[k] : largest;
    }
    for (; i < count; ++i) {
        const std::int16_t s = LoadInt16(samples + 2 * i);
        const float v = s;
        out[i] = v * gain;
        if constexpr (WriteRaw) {
            raw[i] = ClampToByte(v * rawScale);
        }
        largest = s > largest ? s : largest;
    }
    return static_cast<float>(largest);
}

#endif

} // namespace

bool VectorLoops() {
#ifdef LINE_KERNELS_AVX2
    // The processor is asked once, on the first call; later calls read the stored answer.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

// __restrict promises that the arrays do not overlap. Without it a byte written to destination
// could alias the floats, and the compiler would have to assume so.
void ScaleToBytesPlain(const float* __restrict values, const float* __restrict gains, float gain,
                       std::uint8_t* __restrict destination, int count) {
    if (gains != nullptr) {
        for (int i = 0; i < count; ++i) {
            destination[i] = ClampToByte(values[i] * gains[i]);
        }
    } else {
        for (int i = 0; i < count; ++i) {
            destination[i] = ClampToByte(values[i] * gain);
        }
    }
}

float ConvertInt16Plain(const std::uint8_t* samples, int count, float gain, float rawScale, bool writeRaw,
                        float* __restrict out, std::uint8_t* __restrict raw) {
    // The choice is made outside the loops so that each body stays free of branches. The largest
    // sample is found in a separate pass, since mixing it with float work would widen its lanes.
    if (writeRaw) {
        for (int i = 0; i < count; ++i) {
            const float v = LoadInt16(samples + 2 * i);
            out[i] = v * gain;
            raw[i] = ClampToByte(v * rawScale);
        }
    } else {
        for (int i = 0; i < count; ++i) {
            out[i] = static_cast<float>(LoadInt16(samples + 2 * i)) * gain;
        }
    }
    std::int16_t top = 0;  // kept 16 bits wide: eight lanes per vector
    for (int i = 0; i < count; ++i) {
        const std::int16_t v = LoadInt16(samples + 2 * i);
        top = v > top ? v : top;
    }
    return static_cast<float>(top);
}

void ScaleToBytes(const float* values, const float* gains, float gain, std::uint8_t* destination, int count) {
#ifdef LINE_KERNELS_AVX2
    // This check must come before any AVX2 call: a processor without these instructions would
    // fault on them.
    if (VectorLoops()) {
        ScaleToBytesAvx2(values, gains, gain, destination, count);
        return;
    }
#endif
    ScaleToBytesPlain(values, gains, gain, destination, count);
}

float ConvertInt16(const std::uint8_t* samples, int count, float gain, float rawScale, bool writeRaw, float* out,
                   std::uint8_t* raw) {
#ifdef LINE_KERNELS_AVX2
    if (VectorLoops()) {
        return writeRaw ? ConvertInt16Avx2<true>(samples, count, gain, rawScale, out, raw)
                        : ConvertInt16Avx2<false>(samples, count, gain, rawScale, out, raw);
    }
#endif
    return ConvertInt16Plain(samples, count, gain, rawScale, writeRaw, out, raw);
}

} // namespace nerivade::linekernels
