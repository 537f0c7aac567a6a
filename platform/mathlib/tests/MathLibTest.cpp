/*
 * Checks the transforms and the matrix routines against results known in closed form or recomputed
 * by plain loops. The transform tests run in both precisions through a small adapter, then cover
 * refusals, reuse of plans and use from several threads. The matrix tests build their inputs
 * column by column and keep an untouched copy, because the solvers overwrite what they are given.
 * One of them takes its expected eigenvalues from the Fourier transform, so it ties the two halves
 * of the library together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <thread>
#include <vector>

#include "platform/mathlib/Fft.h"
#include "platform/mathlib/LinearAlgebra.h"

namespace platform::mathlib {
namespace {

using C = std::complex<float>;
constexpr double kPi = std::numbers::pi;

TEST(FftOrder, IsTheSmallestPowerOfTwoThatHoldsTheCount) {
  // The cases sit on and beside powers of two, where an off-by-one would show. The last one gives
  // 22, one above kMaxFftOrder, which is how a caller can tell that a count is too large.
  const std::pair<std::int64_t, int> cases[] = {
      {-1, -1}, {0, 0}, {1, 0}, {2, 1}, {3, 2}, {1000, 10}, {1024, 10}, {1 << 21, 21}, {(1 << 21) + 1, 22}};
  for (auto [count, order] : cases) EXPECT_EQ(FftOrder(count), order) << count;
}

// The four kinds through one shape: transform n points in place, in float or
// double, so that each analytic case runs on every precision.
template <class T>
struct Kinds {
  // The plans live as long as the adapter, so several transforms in one test share them. The
  // vector passed in must already have the full length: 2n values for complex data, n + 2 for
  // real.
  FftPlans plans;
  bool Complex(std::vector<T>& v, int order, bool forward) {
    return forward ? plans.ComplexForward(v.data(), order) : plans.ComplexBackward(v.data(), order);
  }
  bool Real(std::vector<T>& v, int order, bool forward) {
    return forward ? plans.RealForward(v.data(), order) : plans.RealBackward(v.data(), order);
  }
};

template <class T>
class FftAnalytic : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
// Each TYPED_TEST below is built and run once for float and once for double.
TYPED_TEST_SUITE(FftAnalytic, Precisions);

// Tolerances: single precision carries about 7 digits, so sums over N = 1024
// values of size 1 are good to 1e-3 absolute; double to 1e-9.
template <class T>
constexpr double Tolerance() {
  return std::is_same_v<T, float> ? 1e-3 : 1e-9;
}

TYPED_TEST(FftAnalytic, UnitImpulseGivesAllOnes) {
  using T = TypeParam;
  Kinds<T> k;
  const int order = 8, n = 1 << order;
  std::vector<T> c(2 * n, T(0));
  // A single 1 at index 0 meets the factor e^0 = 1 in each bin, so the spectrum is flat. It would
  // not be 1 if the forward transform were scaled.
  c[0] = 1;
  ASSERT_TRUE(k.Complex(c, order, true));
  std::vector<T> r(n + 2, T(0));
  r[0] = 1;
  ASSERT_TRUE(k.Real(r, order, true));
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(c[2 * i], 1.0, Tolerance<T>());
    EXPECT_NEAR(c[2 * i + 1], 0.0, Tolerance<T>());
  }
  // The real transform leaves only bins 0 to n / 2, here 129 complex values in the 258 places of
  // the buffer.
  for (int i = 0; i <= n / 2; ++i) {
    EXPECT_NEAR(r[2 * i], 1.0, Tolerance<T>());
    EXPECT_NEAR(r[2 * i + 1], 0.0, Tolerance<T>());
  }
}

TYPED_TEST(FftAnalytic, ComplexExponentialLandsInItsBin) {
  using T = TypeParam;
  Kinds<T> k;
  const int order = 10, n = 1 << order, bin = 37;
  std::vector<T> v(2 * n);
  for (int j = 0; j < n; ++j) {
    // The signal turns with a positive exponent, which the forward kernel's negative one cancels
    // at bin 37, so 1024 ones add up there. With the opposite sign convention the peak would land
    // in bin 987.
    v[2 * j] = static_cast<T>(std::cos(2 * kPi * bin * j / n));
    v[2 * j + 1] = static_cast<T>(std::sin(2 * kPi * bin * j / n));
  }
  ASSERT_TRUE(k.Complex(v, order, true));
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(v[2 * i], i == bin ? n : 0.0, Tolerance<T>()) << i;
    EXPECT_NEAR(v[2 * i + 1], 0.0, Tolerance<T>()) << i;
  }
}

TYPED_TEST(FftAnalytic, RealCosineGivesHalfNInTheConjugateEvenLayout) {
  using T = TypeParam;
  Kinds<T> k;
  const int order = 10, n = 1 << order, bin = 100;
  std::vector<T> v(n + 2, T(-7));  // the two spare values are overwritten
  // The cosine splits evenly between bins 100 and 924, and only the first is stored, so it holds
  // 512. The constant 0.5 adds up to 512 in bin 0.
  for (int j = 0; j < n; ++j) v[j] = static_cast<T>(std::cos(2 * kPi * bin * j / n) + 0.5);
  ASSERT_TRUE(k.Real(v, order, true));
  EXPECT_NEAR(v[0], n * 0.5, Tolerance<T>());  // DC from the 0.5 offset
  EXPECT_EQ(v[1], 0);                           // DC and Nyquist are real
  EXPECT_EQ(v[n + 1], 0);
  for (int i = 1; i <= n / 2; ++i) {
    EXPECT_NEAR(v[2 * i], i == bin ? n / 2.0 : 0.0, Tolerance<T>()) << i;
    EXPECT_NEAR(v[2 * i + 1], 0.0, Tolerance<T>()) << i;
  }
}

TYPED_TEST(FftAnalytic, ForwardThenBackwardReturnsTheInputAndParsevalHolds) {
  using T = TypeParam;
  Kinds<T> k;
  // Orders 0 and 1 are the smallest sizes, where the half spectrum has one and two values; order 0
  // leaves the single point as it is.
  for (int order : {0, 1, 5, 12}) {
    const int n = 1 << order;
    std::vector<T> c(2 * n), r(n + 2, T(0));
    for (int j = 0; j < 2 * n; ++j) c[j] = static_cast<T>(std::sin(j * 0.37) + 0.25 * (j % 5));
    // The real transform gets the first n values of the same data. Its two spare places are room
    // for the spectrum and are left out of the comparison at the end.
    for (int j = 0; j < n; ++j) r[j] = c[j];
    const std::vector<T> c0 = c, r0 = r;
    double energy = 0, spectrum = 0;
    for (int j = 0; j < 2 * n; ++j) energy += double(c[j]) * c[j];
    ASSERT_TRUE(k.Complex(c, order, true));
    for (int j = 0; j < 2 * n; ++j) spectrum += double(c[j]) * c[j];
    // An unscaled forward transform multiplies the sum of squares by n, so dividing by n must give
    // back the input's energy. The tolerance grows with the energy because the rounding error does
    // too.
    EXPECT_NEAR(spectrum / n, energy, energy * 10 * Tolerance<T>()) << order;
    ASSERT_TRUE(k.Complex(c, order, false));
    ASSERT_TRUE(k.Real(r, order, true));
    ASSERT_TRUE(k.Real(r, order, false));
    for (int j = 0; j < 2 * n; ++j) EXPECT_NEAR(c[j], c0[j], Tolerance<T>()) << order << " " << j;
    for (int j = 0; j < n; ++j) EXPECT_NEAR(r[j], r0[j], Tolerance<T>()) << order << " " << j;
  }
}

TEST(FftPlans, RefusesWhatItCannotTransform) {
  FftPlans plans;
  std::vector<float> v(8, 3.0f);
  EXPECT_FALSE(plans.ComplexForward(static_cast<float*>(nullptr), 2));
  EXPECT_FALSE(plans.ComplexForward(v.data(), -1));
  // The buffer holds eight floats, far fewer than this order would need, so the refusal has to
  // come before any access to the data.
  EXPECT_FALSE(plans.RealForward(v.data(), kMaxFftOrder + 1));
  EXPECT_EQ(v, std::vector<float>(8, 3.0f));
  EXPECT_EQ(plans.PlanCount(), 0);
}

TEST(FftPlans, PlansAreMadeOncePerSizeAndKindAndServeAnyBuffer) {
  FftPlans plans;
  // One allocation offset by one float: the first buffer is aligned as the
  // allocator gives it, the second one is not aligned for SIMD.
  std::vector<float> block(2 * 64 + 1, 0.0f);
  // The extra float in the block leaves 128 values after the shift, exactly 64 complex ones.
  float* shifted = block.data() + 1;
  for (int round = 0; round < 3; ++round) {
    std::vector<float> v(2 * 64, 0.0f);
    v[0] = 1;
    ASSERT_TRUE(plans.ComplexForward(v.data(), 6));
    ASSERT_TRUE(plans.ComplexBackward(v.data(), 6));
    EXPECT_NEAR(v[0], 1.0f, 1e-6f);
    std::fill(block.begin(), block.end(), 0.0f);
    shifted[2] = 1;  // impulse at 1: bin j gets e^(-2 pi i j/64)
    ASSERT_TRUE(plans.ComplexForward(shifted, 6));
    // Bin 16 of 64 is a quarter turn: e^(-i pi/2) = -i, so the real part is 0 and the imaginary
    // part, at index 33, is -1.
    EXPECT_NEAR(shifted[2 * 16 + 1], -1.0f, 1e-6f);
  }
  // This is an upper bound because both buffers may report the same alignment, for instance in an
  // FFTW built without SIMD, and then they share one forward plan.
  EXPECT_LE(plans.PlanCount(), 3);  // forward and backward, plus forward unaligned
  const int made = plans.PlanCount();
  std::vector<float> again(2 * 64, 1.0f);
  ASSERT_TRUE(plans.ComplexForward(again.data(), 6));
  EXPECT_EQ(plans.PlanCount(), made);
}

TEST(FftPlans, ThreadsWithTheirOwnPlansTransformAtOnce) {
  // Each thread writes only its own element, so the counters need no lock; they are read after all
  // threads have been joined.
  std::vector<int> good(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &good] {
      FftPlans plans;
      for (int order = 3; order < 11; ++order) {
        const int n = 1 << order;
        std::vector<double> v(2 * n, 0.0);
        // The impulse sits at point t + 1, at most 4, which still fits the smallest transform of 8
        // points. Point 0 must come back as zero.
        v[2 * (t + 1)] = 1;
        plans.ComplexForward(v.data(), order);
        plans.ComplexBackward(v.data(), order);
        if (std::abs(v[2 * (t + 1)] - 1.0) < 1e-12 && std::abs(v[0]) < 1e-12) ++good[t];
      }
    });
  for (auto& th : threads) th.join();
  // Orders 3 to 10 make eight successful round trips for each thread.
  EXPECT_EQ(good, std::vector<int>(4, 8));
}

// Column-major n x n from rows written naturally.
std::vector<C> ColumnMajor(int n, std::initializer_list<C> rows) {
  std::vector<C> r(rows), a(static_cast<std::size_t>(n * n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a[j * n + i] = r[i * n + j];
  return a;
}

std::vector<C> Pack(int n, const std::vector<C>& a) {
  std::vector<C> p;
  for (int c = 0; c < n; ++c)
    for (int r = 0; r <= c; ++r) p.push_back(a[c * n + r]);
  return p;
}

// |A v - lambda v| for column j of vectors.
double Residual(int n, const std::vector<C>& a, const C* v, float lambda) {
  // The result is the largest error among the components, not the length of the error vector. The
  // pointer v must already stand at the start of its column.
  double worst = 0;
  for (int i = 0; i < n; ++i) {
    C s = 0;
    for (int j = 0; j < n; ++j) s += a[j * n + i] * v[j];
    worst = std::max(worst, double(std::abs(s - lambda * v[i])));
  }
  return worst;
}

TEST(HermitianEigen, TwoByTwoHasEigenvaluesOneAndThree) {
  // The matrix has 2 on the diagonal and i and -i beside it, so its eigenvalues are 2 - 1 and 2 +
  // 1.
  const std::vector<C> a = ColumnMajor(2, {{2, 0}, {0, 1}, {0, -1}, {2, 0}});
  std::vector<C> full = a;
  float values[2];
  ASSERT_EQ(HermitianEigenAll(2, full.data(), values), 0);
  EXPECT_NEAR(values[0], 1.0f, 1e-5f);
  EXPECT_NEAR(values[1], 3.0f, 1e-5f);
  // An eigenvector is fixed only up to a complex factor of size 1, so it is tested through the
  // equation it solves and not against stored numbers.
  for (int j = 0; j < 2; ++j) EXPECT_LT(Residual(2, a, full.data() + 2 * j, values[j]), 1e-5);
}

TEST(HermitianEigen, CirculantEigenvaluesAreTheTransformOfItsFirstRow) {
  // A Hermitian circulant: first row c, c[n - j] = conj(c[j]); its
  // eigenvalues are the (real) transform of the first row.
  const int n = 8;
  // Entries 0 and 4 are their own mirror images and must be real; the others come in conjugate
  // pairs, such as entries 1 and 7. A change that breaks this makes the matrix no longer
  // Hermitian.
  std::vector<C> row = {{4, 0}, {1, 0.5f}, {0.25f, -1}, {0, 0.3f}, {0.7f, 0}, {0, -0.3f}, {0.25f, 1}, {1, -0.5f}};
  std::vector<C> a(n * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a[j * n + i] = row[(j - i + n) % n];
  std::vector<float> spectrum(2 * n);
  for (int j = 0; j < n; ++j) {
    spectrum[2 * j] = row[j].real();
    spectrum[2 * j + 1] = row[j].imag();
  }
  FftPlans plans;
  ASSERT_TRUE(plans.ComplexForward(spectrum.data(), 3));
  std::vector<float> expected;
  for (int j = 0; j < n; ++j) expected.push_back(spectrum[2 * j]);
  // The transform gives the eigenvalues in bin order, while the solvers return them ascending, so
  // they are sorted before comparing.
  std::sort(expected.begin(), expected.end());

  std::vector<C> full = a, packed = Pack(n, a), vectors(n * n);
  std::vector<float> values(n), packedValues(n);
  ASSERT_EQ(HermitianEigenAll(n, full.data(), values.data()), 0);
  ASSERT_EQ(HermitianEigenAllPacked(n, packed.data(), vectors.data(), packedValues.data()), 0);
  for (int j = 0; j < n; ++j) {
    EXPECT_NEAR(values[j], expected[j], 1e-4f) << j;
    EXPECT_NEAR(packedValues[j], expected[j], 1e-4f) << j;
    EXPECT_LT(Residual(n, a, vectors.data() + j * n, packedValues[j]), 1e-4) << j;
  }

  // The m largest through the tridiagonal road are the top m of the full set.
  const int m = 3;
  std::vector<C> copy = a, top(n * m), packedTop(n * m), packedCopy = Pack(n, a);
  std::vector<float> topValues(m), packedTopValues(m);
  ASSERT_EQ(HermitianEigenLargest(n, m, copy.data(), top.data(), topValues.data()), 0);
  ASSERT_EQ(HermitianEigenLargestPacked(n, m, packedCopy.data(), packedTop.data(), packedTopValues.data()), 0);
  for (int j = 0; j < m; ++j) {
    // The three largest are still in ascending order, so they match expected[5] to expected[7].
    EXPECT_NEAR(topValues[j], expected[n - m + j], 1e-4f) << j;
    EXPECT_NEAR(packedTopValues[j], expected[n - m + j], 1e-4f) << j;
    EXPECT_LT(Residual(n, a, top.data() + j * n, topValues[j]), 1e-4) << j;
    EXPECT_LT(Residual(n, a, packedTop.data() + j * n, packedTopValues[j]), 1e-4) << j;
  }
  // Asking for nine of eight values is refused by the argument check, so the buffers used above
  // need no extra room.
  EXPECT_NE(HermitianEigenLargest(n, n + 1, copy.data(), top.data(), topValues.data()), 0);
}

TEST(SingularValues, RankOneHasOneValueAndOrthonormalLeftVectors) {
  const int m = 4, n = 3;
  const std::vector<C> u = {{1, 0}, {0, 2}, {-1, 1}, {0.5f, 0}}, v = {{2, -1}, {0, 1}, {1, 1}};
  std::vector<C> a(m * n);
  double nu = 0, nv = 0;
  // std::norm is the squared magnitude: the sums are 7.25 and 8, so the only nonzero singular
  // value is sqrt(58), about 7.616.
  for (int i = 0; i < m; ++i) nu += std::norm(u[i]);
  for (int j = 0; j < n; ++j) nv += std::norm(v[j]);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < m; ++i) a[j * m + i] = u[i] * std::conj(v[j]);
  std::vector<float> values(n);
  std::vector<C> left(m * n);
  ASSERT_EQ(SingularValues(m, n, a.data(), values.data(), left.data()), 0);
  EXPECT_NEAR(values[0], std::sqrt(nu * nv), 1e-4);
  EXPECT_NEAR(values[1], 0.0f, 1e-4f);
  EXPECT_NEAR(values[2], 0.0f, 1e-4f);
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q) {
      C dot = 0;
      for (int i = 0; i < m; ++i) dot += std::conj(left[p * m + i]) * left[q * m + i];
      // The columns that belong to the zero singular values must be orthonormal too, although the
      // matrix itself does not determine them.
      EXPECT_NEAR(std::abs(dot - C(p == q ? 1.0f : 0.0f)), 0.0f, 1e-5f) << p << q;
    }
  EXPECT_NE(SingularValues(0, n, a.data(), values.data(), left.data()), 0);
}

TEST(Blas, RankUpdateProductMaxAbsAndSqrtMatchTheDefinitions) {
  const int n = 3, k = 2;
  const std::vector<C> a = {{1, 1}, {2, 0}, {0, -1}, {3, 0}, {0, 2}, {1, 1}};  // n x k
  // The filler 99 makes any write to the strict lower triangle visible.
  std::vector<C> c(n * n, C(99, 99));
  HermitianRankUpdate(n, k, a.data(), c.data());
  for (int col = 0; col < n; ++col)
    for (int row = 0; row < n; ++row) {
      C s = 0;
      // For row 0, column 1 the sum is (1 + i) * 2 + 3 * (-2i) = 2 - 4i.
      for (int l = 0; l < k; ++l) s += a[l * n + row] * std::conj(a[l * n + col]);
      if (row <= col)
        EXPECT_NEAR(std::abs(c[col * n + row] - s), 0.0f, 1e-5f) << row << col;
      else
        EXPECT_EQ(c[col * n + row], C(99, 99));  // the lower triangle is left alone
    }
  const std::vector<C> x = {{1, -1}, {0.5f, 2}};
  std::vector<C> y(n);
  MatrixVector(n, k, a.data(), x.data(), y.data());
  for (int row = 0; row < n; ++row)
    EXPECT_NEAR(std::abs(y[row] - (a[row] * x[0] + a[n + row] * x[1])), 0.0f, 1e-5f);

  // The values -7 and 7 tie in size, so the first of them, at index 1, must win.
  const float values[] = {1, -7, 3, 7, -2};
  EXPECT_EQ(MaxAbsIndex(5, values), 1);
  EXPECT_EQ(MaxAbsIndex(0, values), -1);
  float roots[] = {4, 9, 0, 2.25f};
  // Input and output are the same array, and the inputs have exact roots, so the results can be
  // compared for equality.
  VectorSqrt(4, roots, roots);
  EXPECT_EQ(std::vector<float>(roots, roots + 4), (std::vector<float>{2, 3, 0, 1.5f}));
}

}  // namespace
}  // namespace platform::mathlib
