#pragma once
// The implementation of DSPLibIF on the maths kernel library
// (platform/mathlib): FFTW plans made once per size and kind and kept for
// the object's life, LAPACK and BLAS for the matrix operations, and work
// blocks that only grow.

#include <atomic>
#include <complex>
#include <vector>

#include "platform/mathlib/Fft.h"
#include "vantu/DSPLibIF.h"

namespace vantu {

class DSPLibIntel : public DSPLibIF {
public:
    DSPLibIntel();

    bool RealFftForwardDouble(const double* in, double* out, int count) override;
    bool RealFftForwardFloat(const float* in, float* out, int count) override;
    bool RealFftInverseDouble(const double* in, double* out, int count) override;
    bool RealFftInverseFloat(const float* in, float* out, int count) override;
    bool ComplexFftForwardDouble(const double* in, double* out, int count) override;
    bool ComplexFftForwardFloat(const float* in, float* out, int count) override;
    bool ComplexFftInverseDouble(const double* in, double* out, int count) override;
    bool ComplexFftInverseFloat(const float* in, float* out, int count) override;

    void ComplexMultiplyDouble(const double* a, const double* b, double* out, int count) override;
    void ComplexMultiplyFloat(const float* a, const float* b, float* out, int count) override;
    void ShortToFloat(const std::int16_t* in, float* out, int count) override;
    void FloatToShortScaled(const float* in, std::int16_t* out, int count, float scale) override;
    float MaxAbsFloat(const float* values, int count) override;
    std::int32_t MaxAbsShort(const std::int16_t* values, int count) override;
    void Magnitude(const float* in, float* out, int count) override;
    void Decimate(const std::int16_t* in, std::int16_t* out, int count, int factor) override;

    bool HermitianEigen(const float* matrix, int n, int m, float* vectors, float* values, bool packed) override;
    bool CovarianceUpdate(const float* data, int n, int k, float* covariance, bool packed) override;
    bool Svd(int m, int n, const float* matrix, float* left, float* values) override;

    // The two kernels of the single-precision product: two complex values
    // per SSE step (an odd first value alone), and the plain loop.
    static void MultiplySimd(const float* a, const float* b, float* out, int count);
    static void MultiplyScalar(const float* a, const float* b, float* out, int count);
    // Whether the processor has SSE: -1 not yet tested, 0 no, 1 yes. Every
    // construction sets it back to -1; the first product tests it again.
    static std::atomic<int> simdSupport;

    // Plans made so far (none are made after the first call of a size).
    int PlanCount() const { return plans_.PlanCount(); }

private:
    using Complex = std::complex<float>;
    enum class Kind { Real, Complex };
    template <class T>
    bool Transform(Kind kind, bool forward, const T* in, T* out, int count);

    platform::mathlib::FftPlans plans_;
    std::vector<Complex> covarianceWork_;
    std::vector<Complex> columnWork_;
    std::vector<Complex> eigenMatrix_;
    std::vector<Complex> eigenVectors_;
    std::vector<float> eigenValues_;
    std::vector<Complex> svdMatrix_;
    std::vector<Complex> svdLeft_;
    std::vector<float> svdValues_;
};

} // namespace vantu
