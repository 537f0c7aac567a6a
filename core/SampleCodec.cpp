/*
 * Packs 16-bit or float samples into 32-bit words, each holding 3, 4 or 7 small fields and a shift
 * shared by them, and unpacks them again. The compressors choose a code from the packing and the
 * sign, and LayoutOf turns that code into the field layout that PackBlock and UnpackWords both
 * follow. Float streams begin with an exponent word that scales the samples to integers first. The
 * caller must keep the returned code and the sample count, since the packed data holds neither.
 */
#include "core/SampleCodec.h"

#include "core/LittleEndian.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace nerivade {

namespace {

// Fields fill the word from bit 0 and the shift sits at the top: 3 fields of 10 bits leave 2 bits
// for it, the other layouts leave at least 4.
struct CodeLayout {
    int perWord = 0;
    int width = 0;
    bool isSigned = false;
    bool isFloat = false;
    bool halfShift = false; // shift ÷ 2 in bits 30-31 (10-bit fields)
};

bool LayoutOf(std::uint8_t code, CodeLayout& out)
{
    // Indexed by code; entry 0 is filler, as code 0 means unpacked samples and is refused here.
    // Odd codes are unsigned and even ones signed, and from 7 on they are float.
    static constexpr int perWord[] = {0, 3, 3, 4, 4, 7, 7, 3, 3, 4, 4, 7, 7};
    static constexpr int width[] = {0, 10, 10, 7, 7, 4, 4, 9, 9, 7, 7, 4, 4};
    if (code < 1 || code > 12)
        return false;
    out.perWord = perWord[code];
    out.width = width[code];
    out.isSigned = (code % 2) == 0;
    out.isFloat = code >= 7;
    out.halfShift = code <= 2;
    return true;
}

std::size_t Words(std::uint32_t count, int perWord)
{
    // Rounds up, so a partial last block takes a whole word: 7 values at 3 per word need 3 words.
    return (static_cast<std::size_t>(count) + perWord - 1) / perWord;
}

// One block of up to perWord values (missing ones count as zero) into a word.
std::uint32_t PackBlock(const std::int32_t* values, int n, const CodeLayout& l)
{
    std::int64_t largest = 0;
    std::int64_t smallest = 0;
    for (int i = 0; i < n; ++i) {
        largest = std::max<std::int64_t>(largest, values[i]);
        smallest = std::min<std::int64_t>(smallest, values[i]);
    }
    if (n < l.perWord) { // zero fill of a partial block takes part in the magnitude
        largest = std::max<std::int64_t>(largest, 0);
        smallest = std::min<std::int64_t>(smallest, 0);
    }
    std::int64_t m;
    if (l.isSigned) {
        // The negative side reaches one further than the positive, so -512 needs no more bits than
        // 511.
        m = -smallest - 1;
        if (largest >= 0 && largest >= m)
            m = largest;
    } else {
        // An unsigned field has one more magnitude bit than a signed one; halving lets the same
        // test below serve both.
        m = largest >> 1;
    }
    if (m < 0)
        m = 0;
    // The number of bits that don't fit is the shift. Unsigned 5000 in a 10-bit field: m is 2500,
    // 2500 >> 9 is 4, which has 3 bits. The 10-bit layout stores only half the shift, so it is
    // rounded up to an even number, here 4, and 5000 is packed as 312.
    int shift = std::bit_width(static_cast<std::uint64_t>(m) >> (l.width - 1));
    if (l.halfShift)
        shift = std::min((shift + 1) & ~1, 6);
    else
        shift = std::min(shift, 15);

    const std::int64_t fieldMax = l.isSigned ? (std::int64_t{1} << (l.width - 1)) - 1 : (std::int64_t{1} << l.width) - 1;
    const std::int64_t fieldMin = l.isSigned ? -(std::int64_t{1} << (l.width - 1)) : 0;
    const std::uint32_t mask = (1u << l.width) - 1;
    std::uint32_t word = 0;
    for (int i = 0; i < n; ++i) {
        // The shift rounds towards minus infinity, and the clamp holds the field in range where
        // the shift was capped. The mask then cuts the sign extension off, which would otherwise
        // spill into the neighbouring fields.
        std::int64_t f = std::clamp<std::int64_t>(static_cast<std::int64_t>(values[i]) >> shift, fieldMin, fieldMax);
        word |= (static_cast<std::uint32_t>(f) & mask) << (i * l.width);
    }
    if (l.halfShift)
        word |= static_cast<std::uint32_t>(shift / 2) << 30;
    else
        word |= static_cast<std::uint32_t>(shift) << 28;
    return word;
}

template <typename Emit>
void UnpackWords(std::span<const std::uint8_t> packed, std::uint32_t count, const CodeLayout& l, Emit&& emit)
{
    const std::uint32_t mask = (1u << l.width) - 1;
    const std::uint32_t signBit = 1u << (l.width - 1);
    std::uint32_t done = 0;
    // The count ends the loop, not the span, so the fill fields of the last word are never
    // emitted. The caller must have checked that enough words are there.
    for (std::size_t w = 0; done < count; ++w) {
        std::uint32_t word = LeRead32(packed, w * 4);
        int shift = l.halfShift ? static_cast<int>(word >> 30) * 2 : static_cast<int>(word >> 28);
        for (int i = 0; i < l.perWord && done < count; ++i, ++done) {
            std::uint32_t f = (word >> (i * l.width)) & mask;
            std::int64_t v = f;
            // Restores the sign: a 10-bit field of 1023 becomes -1.
            if (l.isSigned && (f & signBit))
                v -= std::int64_t{1} << l.width;
            // The bits shifted out when packing come back as zeros, so the 312 packed from 5000
            // returns as 4992.
            emit(done, v * (std::int64_t{1} << shift));
        }
    }
}

} // namespace

std::size_t SampleCodecPackedSize(std::uint32_t count, int packing)
{
    switch (packing) {
    case 0: return 2 * static_cast<std::size_t>(count);
    case 1: return Words(count, 3) * 4;
    case 2: return Words(count, 4) * 4;
    case 3: return Words(count, 7) * 4;
    default: return 0;
    }
}

std::size_t SampleCodecPackedSizeFloat(std::uint32_t count, int packing)
{
    if (count <= 2)
        return 0;
    switch (packing) {
    case 0: return 4 * static_cast<std::size_t>(count);
    // The extra 4 bytes are the exponent word; unpacked floats have none.
    case 1: return Words(count, 3) * 4 + 4;
    case 2: return Words(count, 4) * 4 + 4;
    case 3: return Words(count, 7) * 4 + 4;
    default: return 0;
    }
}

std::size_t SampleCodecStreamBytes(std::uint32_t count, std::uint8_t code)
{
    if (code == 0)
        return 2 * static_cast<std::size_t>(count);
    CodeLayout l;
    // An unknown code gives 0, just as an empty stream can, so SampleCodecDecompress tells them
    // apart by the value size.
    if (!LayoutOf(code, l))
        return 0;
    return Words(count, l.perWord) * 4 + (l.isFloat ? 4 : 0);
}

int SampleCodecValueBytes(std::uint8_t code)
{
    if (code <= 6)
        return 2;
    return code <= 12 ? 4 : 0;
}

double SampleCodecExpansionRatio(int code)
{
    // Two bytes per sample over the four of a word: 7 samples give 14 / 4 = 3.5. The float codes
    // use the same two-byte measure, although they unpack to four bytes.
    switch (code) {
    case 1: case 2: case 7: case 8: return 1.5;
    case 3: case 4: case 9: case 10: return 2.0;
    case 5: case 6: case 11: case 12: return 3.5;
    default: return 1.0;
    }
}

int SampleCodecSamplesPerWord(int packing)
{
    switch (packing) {
    case 1: return 3;
    case 2: return 4;
    case 3: return 7;
    default: return 1;
    }
}

std::uint8_t SampleCodecCompress(std::span<std::uint8_t> destination,
                                 std::span<const std::uint16_t> samples, int packing, bool isSigned)
{
    if (packing < 0 || packing > 3 || samples.size() > std::numeric_limits<std::uint32_t>::max())
        return SampleCodecError;
    const auto count = static_cast<std::uint32_t>(samples.size());
    // The size is checked before the first write, so a refused call leaves the destination as it
    // was.
    if (destination.size() < SampleCodecPackedSize(count, packing))
        return SampleCodecError;
    if (packing == 0) {
        for (std::size_t i = 0; i < samples.size(); ++i)
            LeWrite16(destination, 2 * i, samples[i]);
        return 0;
    }
    // Packing 2 gives code 3 for unsigned and 4 for signed samples.
    std::uint8_t code = static_cast<std::uint8_t>(2 * packing - 1 + (isSigned ? 1 : 0));
    // Seven is the largest number of fields in a word.
    std::int32_t block[7];
    CodeLayout l;
    LayoutOf(code, l);
    for (std::size_t first = 0; first < samples.size(); first += l.perWord) {
        int n = static_cast<int>(std::min<std::size_t>(l.perWord, samples.size() - first));
        // The same bits are read in two ways: 0xFFFF enters the block as -1 when signed and as
        // 65535 when not.
        for (int i = 0; i < n; ++i)
            block[i] = isSigned ? static_cast<std::int16_t>(samples[first + i]) : samples[first + i];
        LeWrite32(destination, first / l.perWord * 4, PackBlock(block, n, l));
    }
    return code;
}

std::uint8_t SampleCodecCompressFloat(std::span<std::uint8_t> destination,
                                      std::span<const float> samples, int packing)
{
    if (packing < 0 || packing > 3 || samples.size() > std::numeric_limits<std::uint32_t>::max())
        return SampleCodecError;
    const auto count = static_cast<std::uint32_t>(samples.size());
    if (packing == 0) {
        if (destination.size() < 4 * samples.size())
            return SampleCodecError;
        for (std::size_t i = 0; i < samples.size(); ++i)
            LeWriteFloat(destination, 4 * i, samples[i]);
        return 0;
    }
    const int perWord = SampleCodecSamplesPerWord(packing);
    if (destination.size() < Words(count, perWord) * 4 + 4)
        return SampleCodecError;

    // Non-finite samples cannot be scaled; they pack as zero.
    auto finite = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    // Both extremes start at zero, so n turns negative only when some sample is below zero;
    // otherwise the unsigned code is used and gains a bit of precision.
    float p = 0.0f;
    float n = 0.0f;
    for (float v : samples) {
        p = std::max(p, finite(v));
        n = std::min(n, finite(v));
    }
    const bool isSigned = n < 0.0f;
    const float m = isSigned ? std::max(p, -n) : p;
    // The field widths of the float codes; they must match the widths in LayoutOf.
    const int f = packing == 1 ? 9 : packing == 2 ? 7 : 4;
    // Scaled to stay below half this limit, the largest sample still fits its field with the
    // highest shift of 15. For a peak of 1.0 in unsigned 9-bit fields the limit is 2^25 and e is
    // 23; the sample becomes 2^23, is packed as 256 with shift 15, and unpacks to exactly 1.0.
    const float limit = std::ldexp(1.0f, f + (isSigned ? 15 : 16));
    // All zero: any exponent unpacks to zeros.
    const std::int32_t e = m > 0.0f ? static_cast<std::int32_t>(std::floor(std::log2(limit / m) - 0.01f)) - 1 : 0;
    const std::uint8_t code = static_cast<std::uint8_t>(5 + 2 * packing + (isSigned ? 1 : 0));

    // The exponent takes the first 4 bytes, so the packed words start at offset 4.
    LeWriteI32(destination, 0, e);
    CodeLayout l;
    LayoutOf(code, l);
    std::int32_t block[7];
    for (std::size_t first = 0; first < samples.size(); first += perWord) {
        int k = static_cast<int>(std::min<std::size_t>(perWord, samples.size() - first));
        for (int i = 0; i < k; ++i) {
            // Cuts towards zero; the clamp then keeps the conversion to 32 bits defined.
            double scaled = std::trunc(std::ldexp(static_cast<double>(finite(samples[first + i])), e));
            scaled = std::clamp(scaled, -2147483648.0, 2147483647.0);
            block[i] = static_cast<std::int32_t>(scaled);
        }
        LeWrite32(destination, 4 + first / perWord * 4, PackBlock(block, k, l));
    }
    return code;
}

std::uint8_t SampleCodecDecompress(std::span<std::uint8_t> destination,
                                   std::span<const std::uint8_t> packed, std::uint32_t count,
                                   std::uint8_t code)
{
    const std::size_t need = SampleCodecStreamBytes(count, code);
    const int valueBytes = SampleCodecValueBytes(code);
    // The code is judged by its value size, and both buffers are measured, before anything is read
    // or written.
    if (valueBytes == 0 || packed.size() < need
        || destination.size() < static_cast<std::size_t>(count) * valueBytes)
        return SampleCodecError;
    if (code == 0) {
        // An empty stream may come with no buffer at all; copying from it is undefined.
        if (need > 0)
            std::memcpy(destination.data(), packed.data(), need);
        return 0;
    }
    CodeLayout l;
    LayoutOf(code, l);
    if (!l.isFloat) {
        // Signed and unsigned values are both stored as their low 16 bits, so -1 becomes 0xFFFF
        // and the reader must know the sign from the code.
        UnpackWords(packed, count, l, [&](std::uint32_t i, std::int64_t v) {
            LeWrite16(destination, 2 * static_cast<std::size_t>(i), static_cast<std::uint16_t>(v & 0xFFFF));
        });
        return 0;
    }
    // The exponent word comes from outside: negated wide, as the most
    // negative 32-bit value has no 32-bit negation (ldexp saturates any size).
    const std::int64_t e = LeReadI32(packed, 0);
    // Undoes the scaling by 2^e. 4096 lies far beyond the exponents of a double, so the clamp
    // doesn't alter a result; it only makes the value fit an int.
    const int scale = static_cast<int>(std::clamp<std::int64_t>(-e, -4096, 4096));
    // Skipping the exponent word lets the word index start at 0, as in the integer streams.
    UnpackWords(packed.subspan(4), count, l, [&](std::uint32_t i, std::int64_t v) {
        LeWriteFloat(destination, 4 * static_cast<std::size_t>(i),
                     static_cast<float>(std::ldexp(static_cast<double>(v), scale)));
    });
    return 0;
}

} // namespace nerivade
