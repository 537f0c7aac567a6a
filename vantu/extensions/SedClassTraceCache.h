#pragma once
// The last pings of the sediment classification, every band of each: a ring
// of traces of equal shape, written by the processing thread and read by the
// displays and the layer statistics, both under the extension's lock.
//
// One entry, in 32-bit words:
//   0        n, complex samples per block; 0 or less = never written
//   1        output sample rate, f32, Hz
//   2        b, the block count (bands + 1)
//   3        ping number of the source ping
//   4, 5     the source ping's group coordinates X and Y
//   7        the source ping's start depth
//   8 + j    weighting exponent e of block j (a sample stands for sample x 2^-e)
//   29, 30   sample of the seabed and of the internal layer mark (0 = none)
//   32 ..    blocks 0 .. b - 1, each n pairs of i16 (real, imaginary): block 0
//            the processed full band, block j band j - 1

#include <complex>
#include <cstdint>
#include <vector>

namespace vantu {

// A view of one entry of the ring.
class SedClassTrace {
public:
    enum Word : int {
        BlockLengthWord = 0,
        RateWord = 1,
        BlockCountWord = 2,
        PingWord = 3,
        GroupXWord = 4,
        GroupYWord = 5,
        StartDepthWord = 7,
        ExponentWord = 8,  // + block
        SeabedMarkWord = 29,
        LayerMarkWord = 30,
        HeaderWords = 32,
    };
    static constexpr int MaxBlocks = SeabedMarkWord - ExponentWord; // 21

    explicit SedClassTrace(std::int32_t* words) : w_(words) {}

    std::int32_t& operator[](int word) const { return w_[word]; }
    int BlockLength() const { return w_[BlockLengthWord]; }
    int BlockCount() const { return w_[BlockCountWord]; }
    float Rate() const;
    void SetRate(float rate) const;
    std::uint32_t PingNumber() const { return static_cast<std::uint32_t>(w_[PingWord]); }
    // Mark 0 the seabed, 1 the internal layer.
    std::int32_t& Mark(int k) const { return w_[SeabedMarkWord + (k != 0)]; }
    std::int32_t& Exponent(int block) const { return w_[ExponentWord + block]; }
    // Sample i of block j as stored (i16 pair); the caller keeps j below the
    // block count and i below the block length.
    std::complex<float> Raw(int block, int i) const;
    void SetRaw(int block, int i, std::int16_t re, std::int16_t im) const;
    // Sample i of block j scaled by its exponent.
    std::complex<double> Value(int block, int i) const;

private:
    std::int32_t* w_;
};

class SedClassTraceCache {
public:
    // The most words the ring may hold (256 MB); a shape beyond gives no ring.
    static constexpr std::int64_t MaxWords = std::int64_t{1} << 26;

    // The entry at the write index for block length n, block count b and
    // capacity c; other dimensions than the current ones reshape and clear
    // the ring first. n <= 0, b < 3, c < 3 (or a ring beyond MaxWords) give
    // an empty ring and no entry. The entry gets word 0 = n and word 2 = b.
    SedClassTrace* Entry(int n, int b, int c);
    // The write index moves to the next entry.
    void Advance();
    // Age 0 the newest stored entry, up to c - 1; none for other ages or an
    // entry never written.
    bool Get(int age, SedClassTrace& trace);
    std::int32_t* GetWords(int age);

    int BlockLength() const { return n_; }
    int BlockCount() const { return b_; }
    int Capacity() const { return c_; }
    int WriteIndex() const { return index_; }
    int EntryWords() const { return n_ * (b_ + 1) + SedClassTrace::HeaderWords; }

private:
    std::int32_t* At(int index) { return words_.data() + static_cast<std::size_t>(index) * EntryWords(); }

    int n_ = 0;
    int b_ = 0;
    int c_ = 0;
    int index_ = -1;
    std::vector<std::int32_t> words_;
    SedClassTrace current_{nullptr};
};

} // namespace vantu
