/*
 * Keeps traces of equal shape in one flat array of words and hands out views into it. A writer
 * calls Entry, fills the view and then calls Advance; readers count back from the write index by
 * age. Views hold bare pointers, so a reshape in Entry makes earlier ones invalid.
 */
#include "vantu/extensions/SedClassTraceCache.h"

#include <bit>
#include <cmath>
#include <new>

namespace vantu {

float SedClassTrace::Rate() const { return std::bit_cast<float>(w_[RateWord]); }

void SedClassTrace::SetRate(float rate) const { w_[RateWord] = std::bit_cast<std::int32_t>(rate); }

std::complex<float> SedClassTrace::Raw(int block, int i) const
{
    const std::uint32_t pair = static_cast<std::uint32_t>(w_[HeaderWords + block * BlockLength() + i]);
    return {static_cast<float>(static_cast<std::int16_t>(pair & 0xFFFF)),
            static_cast<float>(static_cast<std::int16_t>(pair >> 16))};
}

void SedClassTrace::SetRaw(int block, int i, std::int16_t re, std::int16_t im) const
{
    // Each half passes through 16 unsigned bits first; otherwise a negative real part would spread
    // its sign over the imaginary half.
    const std::uint32_t pair = static_cast<std::uint16_t>(re) | static_cast<std::uint32_t>(static_cast<std::uint16_t>(im)) << 16;
    w_[HeaderWords + block * BlockLength() + i] = static_cast<std::int32_t>(pair);
}

std::complex<double> SedClassTrace::Value(int block, int i) const
{
    const std::complex<float> raw = Raw(block, i);
    // With exponent 3, a stored 800 stands for 100.
    const double scale = std::ldexp(1.0, -Exponent(block));
    return {raw.real() * scale, raw.imag() * scale};
}

SedClassTrace* SedClassTraceCache::Entry(int n, int b, int c)
{
    if (n != n_ || b != b_ || c != c_) {
        words_.clear();
        words_.shrink_to_fit();
        // Clearing the shape before the checks leaves a refused request with an empty ring.
        n_ = b_ = c_ = 0;
        index_ = -1;
        if (n <= 0 || b < 3 || c < 3)
            return nullptr;
        // Computed in 64 bits so that a large shape is refused rather than wrapping round.
        const std::int64_t entryWords = std::int64_t{n} * (b + 1) + SedClassTrace::HeaderWords;
        if (entryWords * c > MaxWords)
            return nullptr;
        try {
            words_.assign(static_cast<std::size_t>(entryWords * c), 0);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        n_ = n;
        b_ = b;
        c_ = c;
        index_ = 0;
    }
    if (index_ < 0)
        return nullptr;
    current_ = SedClassTrace(At(index_));
    current_[SedClassTrace::BlockLengthWord] = n_;
    current_[SedClassTrace::BlockCountWord] = b_;
    return &current_;
}

void SedClassTraceCache::Advance()
{
    if (c_ > 0 && index_ >= 0)
        index_ = (index_ + 1) % c_;
}

std::int32_t* SedClassTraceCache::GetWords(int age)
{
    if (age < 0 || age >= c_ || index_ < 0)
        return nullptr;
    // Adding twice the capacity keeps the sum positive. With c_ = 4 and index_ = 1, age 0 gives
    // slot 0 and age 3 gives slot 1, the one at the write index.
    std::int32_t* words = At((2 * c_ + index_ - age - 1) % c_);
    return words[SedClassTrace::BlockLengthWord] > 0 ? words : nullptr;
}

bool SedClassTraceCache::Get(int age, SedClassTrace& trace)
{
    std::int32_t* words = GetWords(age);
    if (!words)
        return false;
    trace = SedClassTrace(words);
    return true;
}

} // namespace vantu
