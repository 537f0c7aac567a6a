#pragma once
// One-dimensional fast Fourier transforms of 2^order points, 0 <= order <= 21,
// real and complex, single and double precision, in place.
//
//   platform::mathlib::FftPlans plans;            // one per user (thread)
//   std::vector<float> v(2 * 1024);                // 1024 interleaved complex values
//   plans.ComplexForward(v.data(), 10);            // unscaled
//   plans.ComplexBackward(v.data(), 10);           // scaled by 1/1024: v is back
//
// Conventions, as the signal-processing code relies on them:
// - complex values are interleaved pairs (real, imaginary);
// - forward transforms are unscaled (X[k] = sum x[j] e^(-2 pi i jk/N)), backward
//   transforms are scaled by 1/2^order, so forward then backward returns the input;
// - a real forward transform takes 2^order reals in a buffer of 2^order + 2 and
//   leaves 2^(order-1) + 1 complex values there (for order 0: one), the
//   conjugate-even half spectrum from DC to Nyquist; the real backward transform
//   reads the same layout and leaves 2^order reals.
//
// A plan is made the first time an order and kind is used (one more for a
// buffer that is not aligned for SIMD) and kept until the FftPlans object goes;
// plan making and freeing are serialised across the process, because FFTW's
// planner is not thread-safe. Executing plans is: each thread may use its own
// FftPlans at the same time. One FftPlans is used by one thread at a time.

#include <array>
#include <cstdint>

namespace platform::mathlib {

constexpr int kMaxFftOrder = 21;

// The order of the transform that holds count values: the smallest k with
// 2^k >= count (0 for a count of 0 or 1); -1 for a negative count, and
// kMaxFftOrder + 1 or more when the count is beyond 2^21.
int FftOrder(std::int64_t count);

class FftPlans {
 public:
  FftPlans() = default;
  ~FftPlans();
  FftPlans(const FftPlans&) = delete;
  FftPlans& operator=(const FftPlans&) = delete;

  // Each returns false, leaving the data untouched, when data is null, the
  // order lies outside 0..kMaxFftOrder or no plan could be made.
  bool ComplexForward(float* data, int order);
  bool ComplexBackward(float* data, int order);
  bool ComplexForward(double* data, int order);
  bool ComplexBackward(double* data, int order);
  bool RealForward(float* data, int order);
  bool RealBackward(float* data, int order);
  bool RealForward(double* data, int order);
  bool RealBackward(double* data, int order);

  // How many plans this object has made (for checks that no plan is made
  // after the first call of a size).
  int PlanCount() const { return planCount_; }

 private:
  enum Kind { kComplexSingle, kRealSingle, kComplexDouble, kRealDouble, kKinds };
  enum Direction { kForward, kBackward };
  // Plans by kind, direction, order, and whether made for SIMD-aligned data.
  using Table = std::array<std::array<std::array<std::array<void*, 2>, kMaxFftOrder + 1>, 2>, kKinds>;
  template <class T>
  bool Run(Kind kind, Direction direction, T* data, int order);
  void* PlanFor(Kind kind, Direction direction, void* data, int order, bool aligned);

  Table plans_{};
  int planCount_ = 0;
};

}  // namespace platform::mathlib
