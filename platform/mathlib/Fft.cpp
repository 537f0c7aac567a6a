/*
 * Runs in-place FFTW transforms through a per-object table of plans that fills on demand. The
 * public calls fix a kind and a direction and hand over to Run, which checks the arguments, gets a
 * plan from PlanFor, executes it on the caller's buffer and scales backward results. Single and
 * double precision use separate FFTW libraries, so the kind decides which plan type a table entry
 * holds. One process-wide mutex guards making and destroying plans, while execution takes no lock.
 */
#include "platform/mathlib/Fft.h"

#include <fftw3.h>

#include <mutex>
#include <type_traits>

namespace platform::mathlib {

namespace {

// FFTW's planner keeps global state; only plan execution may run in parallel.
std::mutex& PlannerLock() {
  // Being a local static, the mutex is constructed on first use, even when several threads arrive
  // together, and all FftPlans objects share it.
  static std::mutex lock;
  return lock;
}

// Plans never overwrite the data they are made on under FFTW_ESTIMATE, so
// the caller's buffer itself serves for planning.
constexpr unsigned kPlannerFlags = FFTW_ESTIMATE;

}  // namespace

int FftOrder(std::int64_t count) {
  if (count < 0) return -1;
  int k = 0;
  std::int64_t p = 1;
  // For a count of 1000 p doubles ten times to 1024 and the result is 10; counts of 0 and 1 skip
  // the loop and give 0.
  while (p < count) {
    p *= 2;
    ++k;
  }
  return k;
}

FftPlans::~FftPlans() {
  std::lock_guard<std::mutex> hold(PlannerLock());
  for (int kind = 0; kind < kKinds; ++kind)
    for (auto& byDirection : plans_[kind])
      for (auto& byOrder : byDirection)
        for (void* plan : byOrder) {
          // The table starts out null and fills only for sizes in use. A plan must go back to the
          // library that made it, hence the split by kind.
          if (plan == nullptr) continue;
          if (kind == kComplexSingle || kind == kRealSingle)
            fftwf_destroy_plan(static_cast<fftwf_plan>(plan));
          else
            fftw_destroy_plan(static_cast<fftw_plan>(plan));
        }
}

void* FftPlans::PlanFor(Kind kind, Direction direction, void* data, int order, bool aligned) {
  // Alignment is part of the key because a plan made for aligned data may use SIMD instructions
  // that fail on other addresses; FFTW_UNALIGNED plans avoid them.
  void*& slot = plans_[kind][direction][order][aligned ? 1 : 0];
  // The lookup needs no lock, since the table belongs to one object used by one thread. A failed
  // attempt leaves the slot null, so the next call tries again.
  if (slot != nullptr) return slot;
  const int n = 1 << order;
  const unsigned flags = kPlannerFlags | (aligned ? 0u : static_cast<unsigned>(FFTW_UNALIGNED));
  const int sign = direction == kForward ? FFTW_FORWARD : FFTW_BACKWARD;
  std::lock_guard<std::mutex> hold(PlannerLock());
  switch (kind) {
    case kComplexSingle: {
      auto* c = static_cast<fftwf_complex*>(data);
      slot = fftwf_plan_dft_1d(n, c, c, sign, flags);
      break;
    }
    case kRealSingle: {
      // Both pointers name the same storage. For order 3, 8 reals become 5 complex values, which
      // fill 10 floats.
      auto* r = static_cast<float*>(data);
      auto* c = static_cast<fftwf_complex*>(data);
      slot = direction == kForward ? fftwf_plan_dft_r2c_1d(n, r, c, flags) : fftwf_plan_dft_c2r_1d(n, c, r, flags);
      break;
    }
    case kComplexDouble: {
      auto* c = static_cast<fftw_complex*>(data);
      slot = fftw_plan_dft_1d(n, c, c, sign, flags);
      break;
    }
    case kRealDouble: {
      auto* r = static_cast<double*>(data);
      auto* c = static_cast<fftw_complex*>(data);
      slot = direction == kForward ? fftw_plan_dft_r2c_1d(n, r, c, flags) : fftw_plan_dft_c2r_1d(n, c, r, flags);
      break;
    }
    default:
      break;
  }
  if (slot != nullptr) ++planCount_;
  return slot;
}

template <class T>
bool FftPlans::Run(Kind kind, Direction direction, T* data, int order) {
  // The order is checked before it is used as a table index or a shift count.
  if (data == nullptr || order < 0 || order > kMaxFftOrder) return false;
  constexpr bool single = std::is_same_v<T, float>;
  bool aligned = false;
  if constexpr (single)
    aligned = fftwf_alignment_of(data) == 0;
  else
    aligned = fftw_alignment_of(data) == 0;
  void* plan = PlanFor(kind, direction, data, order, aligned);
  if (plan == nullptr) return false;
  const bool real = kind == kRealSingle || kind == kRealDouble;
  if constexpr (single) {
    auto p = static_cast<fftwf_plan>(plan);
    auto* c = reinterpret_cast<fftwf_complex*>(data);
    // The plan may have been made on an earlier buffer, so the new-array execute calls are given
    // this one. They require the same size, alignment and in-place use as at planning.
    if (!real)
      fftwf_execute_dft(p, c, c);
    else if (direction == kForward)
      fftwf_execute_dft_r2c(p, data, c);
    else
      fftwf_execute_dft_c2r(p, c, data);
  } else {
    auto p = static_cast<fftw_plan>(plan);
    auto* c = reinterpret_cast<fftw_complex*>(data);
    if (!real)
      fftw_execute_dft(p, c, c);
    else if (direction == kForward)
      fftw_execute_dft_r2c(p, data, c);
    else
      fftw_execute_dft_c2r(p, c, data);
  }
  if (direction == kBackward) {
    const std::size_t n = std::size_t{1} << order;
    // A real result has n values to scale, a complex one 2n: for order 10 that is 1024 or 2048
    // values times 1/1024. The two spare values of a real buffer are not scaled.
    const std::size_t values = real ? n : 2 * n;
    const T scale = T(1) / static_cast<T>(n);
    for (std::size_t i = 0; i < values; ++i) data[i] *= scale;
  }
  return true;
}

// The overload chosen by the pointer type sets the kind, which keeps the element type in Run and
// the plan type in step.
bool FftPlans::ComplexForward(float* data, int order) { return Run(kComplexSingle, kForward, data, order); }
bool FftPlans::ComplexBackward(float* data, int order) { return Run(kComplexSingle, kBackward, data, order); }
bool FftPlans::ComplexForward(double* data, int order) { return Run(kComplexDouble, kForward, data, order); }
bool FftPlans::ComplexBackward(double* data, int order) { return Run(kComplexDouble, kBackward, data, order); }
bool FftPlans::RealForward(float* data, int order) { return Run(kRealSingle, kForward, data, order); }
bool FftPlans::RealBackward(float* data, int order) { return Run(kRealSingle, kBackward, data, order); }
bool FftPlans::RealForward(double* data, int order) { return Run(kRealDouble, kForward, data, order); }
bool FftPlans::RealBackward(double* data, int order) { return Run(kRealDouble, kBackward, data, order); }

}  // namespace platform::mathlib
