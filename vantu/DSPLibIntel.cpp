/*
 * Runs transforms, complex products, sample conversions and matrix decompositions on raw arrays,
 * where a complex value is a real and an imaginary part side by side. The transforms share one
 * template that copies the input to the output, pads it with zeros and transforms it in place with
 * a plan held by the object. The matrix methods copy the caller's data into work vectors of the
 * object and compute there. These vectors have no lock, so calls of one matrix method on one
 * object must not overlap.
 */
#include "vantu/DSPLibIntel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "platform/mathlib/LinearAlgebra.h"

namespace vantu {

namespace ml = platform::mathlib;

std::atomic<int> DSPLibIntel::simdSupport{-1};

// The kind plays no part in the choice. A failed allocation of the object gives null, so the
// caller has to test the result.
std::unique_ptr<DSPLibIF> DSPLibIF::Create(int /*kind*/)
{
    return std::unique_ptr<DSPLibIF>(new (std::nothrow) DSPLibIntel());
}

DSPLibIntel::DSPLibIntel() { simdSupport.store(-1, std::memory_order_relaxed); }

// Real data is count values forward and count + 2 values backward, where the spectrum has one more
// complex bin; complex data is 2 * count values. Null pointers or a count below 1 give false with
// out untouched.
template <class T>
bool DSPLibIntel::Transform(Kind kind, bool forward, const T* in, T* out, int count)
{
    if (in == nullptr || out == nullptr || count < 1) return false;
    const int k = ml::FftOrder(count);
    const std::size_t values = static_cast<std::size_t>(count);
    const std::size_t copied = kind == Kind::Complex ? 2 * values : forward ? values : values + 2;
    if (in != out) std::memmove(out, in, copied * sizeof(T));
    if (k > ml::kMaxFftOrder) return false;
    // The caller reserved the whole transform length: what lies beyond the
    // data is zero, not whatever the buffer held.
    const std::size_t n = std::size_t{1} << k;
    const std::size_t length = kind == Kind::Complex ? 2 * n : n + 2;
    const std::size_t padFrom = std::min(copied, length);
    // A forward real transform reads n values; the two after them are room for its result of n / 2
    // + 1 bins. With order 3, n is 8: for count 5 the real forward call copies 5 values and zeroes
    // out[5] to out[7], the inverse copies 7 and zeroes out[7] to out[9], and a complex call
    // copies 10 and zeroes out[10] to out[15].
    const std::size_t padTo = kind == Kind::Real && forward ? n : length;
    if (padFrom < padTo) std::fill(out + padFrom, out + padTo, T(0));
    if (kind == Kind::Complex)
        return forward ? plans_.ComplexForward(out, k) : plans_.ComplexBackward(out, k);
    return forward ? plans_.RealForward(out, k) : plans_.RealBackward(out, k);
}

bool DSPLibIntel::RealFftForwardDouble(const double* in, double* out, int count)
{
    return Transform(Kind::Real, true, in, out, count);
}
bool DSPLibIntel::RealFftForwardFloat(const float* in, float* out, int count)
{
    return Transform(Kind::Real, true, in, out, count);
}
bool DSPLibIntel::RealFftInverseDouble(const double* in, double* out, int count)
{
    return Transform(Kind::Real, false, in, out, count);
}
bool DSPLibIntel::RealFftInverseFloat(const float* in, float* out, int count)
{
    return Transform(Kind::Real, false, in, out, count);
}
bool DSPLibIntel::ComplexFftForwardDouble(const double* in, double* out, int count)
{
    return Transform(Kind::Complex, true, in, out, count);
}
bool DSPLibIntel::ComplexFftForwardFloat(const float* in, float* out, int count)
{
    return Transform(Kind::Complex, true, in, out, count);
}
bool DSPLibIntel::ComplexFftInverseDouble(const double* in, double* out, int count)
{
    return Transform(Kind::Complex, false, in, out, count);
}
bool DSPLibIntel::ComplexFftInverseFloat(const float* in, float* out, int count)
{
    return Transform(Kind::Complex, false, in, out, count);
}

namespace {

// Each value is read before its own result is written, so out may be a or b.
template <class T>
void MultiplyPlain(const T* a, const T* b, T* out, int count)
{
    for (int i = 0; i < count; ++i) {
        const T ar = a[2 * i], ai = a[2 * i + 1], br = b[2 * i], bi = b[2 * i + 1];
        out[2 * i] = ar * br - ai * bi;
        out[2 * i + 1] = ar * bi + ai * br;
    }
}

} // namespace

void DSPLibIntel::MultiplyScalar(const float* a, const float* b, float* out, int count)
{
    MultiplyPlain(a, b, out, count);
}

void DSPLibIntel::MultiplySimd(const float* a, const float* b, float* out, int count)
{
#if defined(__SSE__)
    if (count < 1) return;
    int i = 0;
    // Taking one value first leaves an even number, so the loop stays inside the arrays. With
    // count 5 it runs at i = 1 and i = 3.
    if (count % 2 == 1) {
        MultiplyPlain(a, b, out, 1);
        i = 1;
    }
    // Flips the sign of lanes 0 and 2, the real parts, so that the addition below subtracts there.
    // _mm_set_epi32 takes lane 3 first.
    const __m128 signs = _mm_castsi128_ps(_mm_set_epi32(0, static_cast<int>(0x80000000u), 0,
                                                        static_cast<int>(0x80000000u)));
    for (; i < count; i += 2) {
        // The loads are unaligned because an odd count shifts the start by 8 bytes. Both come
        // before the store, so out may be a or b.
        const __m128 va = _mm_loadu_ps(a + 2 * i);
        const __m128 vb = _mm_loadu_ps(b + 2 * i);
        const __m128 re = _mm_shuffle_ps(vb, vb, _MM_SHUFFLE(2, 2, 0, 0));
        const __m128 im = _mm_shuffle_ps(vb, vb, _MM_SHUFFLE(3, 3, 1, 1));
        // For a = 1 + 2i and b = 3 + 4i, va times re gives (3, 6), the swapped a times im gives
        // (8, 4), the sign change makes that (-8, 4), and the sum is (-5, 10).
        const __m128 swapped = _mm_shuffle_ps(va, va, _MM_SHUFFLE(2, 3, 0, 1));
        const __m128 cross = _mm_xor_ps(_mm_mul_ps(swapped, im), signs);
        _mm_storeu_ps(out + 2 * i, _mm_add_ps(_mm_mul_ps(va, re), cross));
    }
#else
    MultiplyPlain(a, b, out, count);
#endif
}

void DSPLibIntel::ComplexMultiplyDouble(const double* a, const double* b, double* out, int count)
{
    if (a == nullptr || b == nullptr || out == nullptr || count < 1) return;
    MultiplyPlain(a, b, out, count);
}

void DSPLibIntel::ComplexMultiplyFloat(const float* a, const float* b, float* out, int count)
{
    if (a == nullptr || b == nullptr || out == nullptr || count < 1) return;
    // Relaxed order is enough: no other data depends on the flag, and threads that test at the
    // same time store the same answer.
    int simd = simdSupport.load(std::memory_order_relaxed);
    if (simd < 0) {
#if defined(__SSE__)
        simd = __builtin_cpu_supports("sse") ? 1 : 0;
#else
        simd = 0;
#endif
        simdSupport.store(simd, std::memory_order_relaxed);
    }
    if (simd == 1)
        MultiplySimd(a, b, out, count);
    else
        MultiplyScalar(a, b, out, count);
}

void DSPLibIntel::ShortToFloat(const std::int16_t* in, float* out, int count)
{
    if (in == nullptr || out == nullptr) return;
    for (int i = 0; i < count; ++i) out[i] = static_cast<float>(in[i]);
}

// Drops the fraction and keeps the low 16 bits, so a result out of range wraps and is not clipped:
// 40000 becomes -25536.
void DSPLibIntel::FloatToShortScaled(const float* in, std::int16_t* out, int count, float scale)
{
    if (in == nullptr || out == nullptr) return;
    for (int i = 0; i < count; ++i) {
        const float v = scale * in[i];
        // The conversion of a value beyond 32 bits (or of a NaN) is undefined
        // in the language; the processor gives a pattern whose low bits are 0.
        const std::int32_t whole = v > -2147483648.0f && v < 2147483648.0f ? static_cast<std::int32_t>(v) : 0;
        out[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(whole)));
    }
}

float DSPLibIntel::MaxAbsFloat(const float* values, int count)
{
    const int i = ml::MaxAbsIndex(count, values);
    return i < 0 ? 0.0f : std::fabs(values[i]);
}

// Works in 32 bits because the magnitude of -32768 does not fit in 16. Both extremes start at 0,
// so an empty block gives 0.
std::int32_t DSPLibIntel::MaxAbsShort(const std::int16_t* values, int count)
{
    if (values == nullptr) return 0;
    std::int32_t hi = 0, lo = 0;
    for (int i = 0; i < count; ++i) {
        hi = std::max<std::int32_t>(hi, values[i]);
        lo = std::min<std::int32_t>(lo, values[i]);
    }
    return std::max(hi, -lo);
}

// Sums the squares into out and takes the roots there: the pair (3, 4) becomes 25, then 5. Writing
// at i never overtakes reading at 2 * i, so out may be in.
void DSPLibIntel::Magnitude(const float* in, float* out, int count)
{
    if (in == nullptr || out == nullptr || count < 1) return;
    for (int i = 0; i < count; ++i) out[i] = in[2 * i] * in[2 * i] + in[2 * i + 1] * in[2 * i + 1];
    ml::VectorSqrt(count, out, out);
}

// Takes the first sample of each group of factor samples, without averaging, and drops an
// incomplete last group: count 10 and factor 4 give in[0] and in[4].
void DSPLibIntel::Decimate(const std::int16_t* in, std::int16_t* out, int count, int factor)
{
    if (in == nullptr || out == nullptr || factor < 1 || count < 1) return;
    const int m = count / factor;
    for (int j = 0; j < m; ++j) out[j] = in[static_cast<std::size_t>(j) * factor];
}

// Asks for all eigenpairs when m equals n and for m of them otherwise. vectors needs room for n *
// m complex values and values for m floats; both stay untouched when the kernel reports an error.
bool DSPLibIntel::HermitianEigen(const float* matrix, int n, int m, float* vectors, float* values, bool packed)
{
    if (matrix == nullptr || vectors == nullptr || values == nullptr || n < 1 || n > 100 || m < 1 || m > n)
        return false;
    const std::size_t size = static_cast<std::size_t>(n);
    const std::size_t entries = packed ? size * (size + 1) / 2 : size * size;
    eigenMatrix_.resize(entries);
    eigenVectors_.resize(size * size);
    eigenValues_.resize(size);
    std::memcpy(static_cast<void*>(eigenMatrix_.data()), matrix, entries * sizeof(Complex));
    int info = 0;
    const Complex* result = eigenVectors_.data();
    if (m == n && !packed) {
        info = ml::HermitianEigenAll(n, eigenMatrix_.data(), eigenValues_.data());
        // This kernel leaves the vectors in the matrix block itself; the other three are given
        // eigenVectors_ for them.
        result = eigenMatrix_.data();
    } else if (m == n) {
        info = ml::HermitianEigenAllPacked(n, eigenMatrix_.data(), eigenVectors_.data(), eigenValues_.data());
    } else if (!packed) {
        info = ml::HermitianEigenLargest(n, m, eigenMatrix_.data(), eigenVectors_.data(), eigenValues_.data());
    } else {
        info = ml::HermitianEigenLargestPacked(n, m, eigenMatrix_.data(), eigenVectors_.data(), eigenValues_.data());
    }
    if (info != 0) return false;
    std::memcpy(vectors, result, size * static_cast<std::size_t>(m) * sizeof(Complex));
    std::memcpy(values, eigenValues_.data(), static_cast<std::size_t>(m) * sizeof(float));
    return true;
}

// data holds k columns of n complex values, one after another. The packed path never reads
// covariance but overwrites it with the new product.
bool DSPLibIntel::CovarianceUpdate(const float* data, int n, int k, float* covariance, bool packed)
{
    if (data == nullptr || covariance == nullptr || n < 1 || k < 1) return false;
    const std::size_t rows = static_cast<std::size_t>(n), columns = static_cast<std::size_t>(k);
    columnWork_.resize(rows * columns);
    std::memcpy(static_cast<void*>(columnWork_.data()), data, rows * columns * sizeof(Complex));
    covarianceWork_.resize(rows * rows);
    if (!packed) {
        // The caller's lower triangle stays as it was.
        std::memcpy(static_cast<void*>(covarianceWork_.data()), covariance, rows * rows * sizeof(Complex));
        ml::HermitianRankUpdate(n, k, columnWork_.data(), covarianceWork_.data());
        std::memcpy(covariance, covarianceWork_.data(), rows * rows * sizeof(Complex));
        return true;
    }
    // Column j of data x data^H is data times the conjugate of row j of data.
    std::vector<Complex> row(columns);
    for (std::size_t j = 0; j < rows; ++j) {
        for (std::size_t l = 0; l < columns; ++l) row[l] = std::conj(columnWork_[l * rows + j]);
        ml::MatrixVector(n, k, columnWork_.data(), row.data(), covarianceWork_.data() + j * rows);
    }
    std::size_t p = 0;
    // Column c gives its entries down to the diagonal. For n = 3 the columns start at p = 0, 1 and
    // 3, six entries in all; p counts complex values, hence 2 * p in floats.
    for (std::size_t c = 0; c < rows; ++c) {
        std::memcpy(covariance + 2 * p, covarianceWork_.data() + c * rows, (c + 1) * sizeof(Complex));
        p += c + 1;
    }
    return true;
}

// left needs room for m * m complex values and values for n floats, but the kernel fills only
// min(m, n) columns and values; the rest is zeroed. With m = 4 and n = 2 the last two columns of
// left are zero; with m = 2 and n = 3 the third value is. A kernel error returns before either is
// written.
bool DSPLibIntel::Svd(int m, int n, const float* matrix, float* left, float* values)
{
    if (matrix == nullptr || left == nullptr || values == nullptr || m < 1 || n < 1) return false;
    const std::size_t rows = static_cast<std::size_t>(m), columns = static_cast<std::size_t>(n);
    const std::size_t shared = std::min(rows, columns);
    // The matrix is copied, never into a fixed buffer: any size the caller
    // holds fits.
    svdMatrix_.resize(rows * columns);
    svdLeft_.resize(rows * shared);
    svdValues_.resize(shared);
    std::memcpy(static_cast<void*>(svdMatrix_.data()), matrix, rows * columns * sizeof(Complex));
    if (ml::SingularValues(m, n, svdMatrix_.data(), svdValues_.data(), svdLeft_.data()) != 0) return false;
    std::fill(left, left + 2 * rows * rows, 0.0f);
    std::memcpy(left, svdLeft_.data(), rows * shared * sizeof(Complex));
    std::fill(values, values + columns, 0.0f);
    std::memcpy(values, svdValues_.data(), shared * sizeof(float));
    return true;
}

} // namespace vantu
