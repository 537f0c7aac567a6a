#pragma once
// Vantu's one road to its numerical library: transforms, element-wise complex
// products, sample-format conversions, peak search, magnitude, decimation and
// three complex matrix operations. Every user (the graph page, each
// extension) creates its own instance with Create, keeps it while it
// processes data and uses it from one thread at a time.
//
// Complex values are interleaved pairs (real, imaginary); matrices are
// column-major with leading dimension n (m for Svd).
//
// Transforms. count is the number of real values (real transforms) or of
// complex values (complex transforms); the transform length is the next power
// of two 2^k >= count, at most 2^21. out may equal in; otherwise in is first
// copied into out (count values for a real forward transform, count + 2 for
// a real inverse, count complex values for complex transforms). The caller
// reserves 2^k values in out (2^k + 2 for real transforms): a count that is
// not a power of two is zero-padded up to 2^k there. Forward transforms are
// unscaled, inverse transforms scaled by 1/2^k, so forward then inverse gives
// the input back. A real forward transform leaves 2^(k-1) + 1 complex values
// (2^k + 2 reals), the conjugate-even half spectrum from DC to Nyquist; the
// real inverse reads the same layout. Each returns false when nothing was
// transformed: a count below 1 or a null buffer (nothing written), a count
// beyond 2^21 (out holds the copy), or a failed library call.

#include <cstdint>
#include <memory>

namespace vantu {

class DSPLibIF {
public:
    virtual ~DSPLibIF() = default;

    virtual bool RealFftForwardDouble(const double* in, double* out, int count) = 0;
    virtual bool RealFftForwardFloat(const float* in, float* out, int count) = 0;
    virtual bool RealFftInverseDouble(const double* in, double* out, int count) = 0;
    virtual bool RealFftInverseFloat(const float* in, float* out, int count) = 0;
    virtual bool ComplexFftForwardDouble(const double* in, double* out, int count) = 0;
    virtual bool ComplexFftForwardFloat(const float* in, float* out, int count) = 0;
    virtual bool ComplexFftInverseDouble(const double* in, double* out, int count) = 0;
    virtual bool ComplexFftInverseFloat(const float* in, float* out, int count) = 0;

    // out[i] = a[i] x b[i] (no conjugation); out may be a or b. A count below
    // 1 does nothing.
    virtual void ComplexMultiplyDouble(const double* a, const double* b, double* out, int count) = 0;
    virtual void ComplexMultiplyFloat(const float* a, const float* b, float* out, int count) = 0;
    virtual void ShortToFloat(const std::int16_t* in, float* out, int count) = 0;
    // The low 16 bits of scale x in[i] truncated toward zero (no saturation);
    // a product that is not a number or lies beyond the 32-bit range gives 0.
    virtual void FloatToShortScaled(const float* in, std::int16_t* out, int count, float scale) = 0;
    // The largest absolute value; 0 for a count below 1.
    virtual float MaxAbsFloat(const float* values, int count) = 0;
    // The larger of the largest value and minus the smallest (so -32768 gives
    // 32768); 0 for a count below 1.
    virtual std::int32_t MaxAbsShort(const std::int16_t* values, int count) = 0;
    // out[i] = |in[i]| for count complex values.
    virtual void Magnitude(const float* in, float* out, int count) = 0;
    // out[j] = in[j x factor] for j < count / factor; a factor below 1 does nothing.
    virtual void Decimate(const std::int16_t* in, std::int16_t* out, int count, int factor) = 0;

    // The m largest eigenvalues (ascending, m floats into values) and their
    // eigenvectors (n x m into vectors, column j for values[j]) of the complex
    // Hermitian n x n matrix given by its upper triangle: packed, n(n + 1)/2
    // values column by column; else n x n. n must be 1..100 and m 1..n;
    // otherwise, or when the library fails, nothing is written and the
    // result is false.
    virtual bool HermitianEigen(const float* /*matrix*/, int /*n*/, int /*m*/, float* /*vectors*/,
                                float* /*values*/, bool /*packed*/)
    {
        return false;
    }
    // The upper triangle of data x data^H, data being n x k: not packed into
    // covariance (n x n; its strict lower triangle is left as it was), packed
    // as n(n + 1)/2 values column by column.
    virtual bool CovarianceUpdate(const float* /*data*/, int /*n*/, int /*k*/, float* /*covariance*/,
                                  bool /*packed*/)
    {
        return false;
    }
    // Singular values of the m x n matrix (left unchanged): m x m complex
    // values into left, whose first min(m, n) columns are the left singular
    // vectors (the rest zero), and n floats into values, the first min(m, n)
    // of them the singular values, descending (the rest zero).
    virtual bool Svd(int /*m*/, int /*n*/, const float* /*matrix*/, float* /*left*/, float* /*values*/)
    {
        return false;
    }

    // A new instance of the one implementation for every kind (1 names it;
    // callers pass 0), or null when memory runs out.
    static std::unique_ptr<DSPLibIF> Create(int kind);
};

} // namespace vantu
