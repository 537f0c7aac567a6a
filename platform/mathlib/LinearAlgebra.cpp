/*
 * Thin wrappers that check sizes and pointers, then pass column-major data to LAPACKE and CBLAS
 * with the storage options fixed. The Hermitian solvers read the upper triangle only, in full or
 * packed form. The two partial solvers share a helper that owns the scratch buffers and turns an
 * unexpected count into an error status. No state is kept between calls.
 */
#include "platform/mathlib/LinearAlgebra.h"

#include <algorithm>
#include <cmath>
#include <vector>

// These definitions must come before lapacke.h, which otherwise declares its own complex types,
// and std::complex pointers would then not match its prototypes.
#define lapack_complex_float std::complex<float>
#define lapack_complex_double std::complex<double>
#include <cblas.h>
#include <lapacke.h>

namespace platform::mathlib {

int HermitianEigenAll(int n, ComplexFloat* a, float* values) {
  if (n < 1 || a == nullptr || values == nullptr) return -1;
  return LAPACKE_cheevd(LAPACK_COL_MAJOR, 'V', 'U', n, a, n, values);
}

int HermitianEigenAllPacked(int n, ComplexFloat* ap, ComplexFloat* vectors, float* values) {
  if (n < 1 || ap == nullptr || vectors == nullptr || values == nullptr) return -1;
  return LAPACKE_chpevd(LAPACK_COL_MAJOR, 'V', 'U', n, ap, values, vectors, n);
}

namespace {

// Bisection and inverse iteration return the values in a buffer of n and
// mark failed vectors; the caller receives only the m it asked for.
template <class Call>
int Largest(int n, int m, ComplexFloat* vectors, float* values, Call call) {
  if (n < 1 || m < 1 || m > n || vectors == nullptr || values == nullptr) return -1;
  std::vector<float> all(static_cast<std::size_t>(n));
  std::vector<lapack_int> failed(static_cast<std::size_t>(n));
  lapack_int found = 0;
  const int info = call(all.data(), &found, failed.data());
  if (info != 0) return info;
  // An index range asks for exactly m values. A positive LAPACK status here counts failed vectors
  // and so is at most m, which leaves m + 1 free to mark a wrong count.
  if (found != m) return m + 1;
  std::copy_n(all.begin(), m, values);
  return 0;
}

}  // namespace

int HermitianEigenLargest(int n, int m, ComplexFloat* a, ComplexFloat* vectors, float* values) {
  if (a == nullptr) return -1;
  return Largest(n, m, vectors, values, [&](float* w, lapack_int* found, lapack_int* failed) {
    // Indices count from 1 in ascending order, so n = 8 and m = 3 selects 6 to 8. The two zeros
    // before them are value bounds, ignored with 'I', and the zero after them selects LAPACK's
    // default tolerance.
    return LAPACKE_cheevx(LAPACK_COL_MAJOR, 'V', 'I', 'U', n, a, n, 0.0f, 0.0f, n - m + 1, n, 0.0f, found, w,
                          vectors, n, failed);
  });
}

int HermitianEigenLargestPacked(int n, int m, ComplexFloat* ap, ComplexFloat* vectors, float* values) {
  if (ap == nullptr) return -1;
  return Largest(n, m, vectors, values, [&](float* w, lapack_int* found, lapack_int* failed) {
    return LAPACKE_chpevx(LAPACK_COL_MAJOR, 'V', 'I', 'U', n, ap, 0.0f, 0.0f, n - m + 1, n, 0.0f, found, w, vectors,
                          n, failed);
  });
}

int SingularValues(int m, int n, ComplexFloat* a, float* values, ComplexFloat* left) {
  if (m < 1 || n < 1 || a == nullptr || values == nullptr || left == nullptr) return -1;
  // LAPACK needs min(m, n) - 1 entries here; one more keeps the buffer from being empty when
  // either size is 1.
  std::vector<float> superb(static_cast<std::size_t>(std::min(m, n)));
  ComplexFloat unusedRight;
  return LAPACKE_cgesvd(LAPACK_COL_MAJOR, 'S', 'N', m, n, a, m, values, left, m, &unusedRight, 1, superb.data());
}

void HermitianRankUpdate(int n, int k, const ComplexFloat* a, ComplexFloat* c) {
  if (n < 1 || k < 1 || a == nullptr || c == nullptr) return;
  // With a zero factor on c its old contents are not read, so c need not be initialised.
  cblas_cherk(CblasColMajor, CblasUpper, CblasNoTrans, n, k, 1.0f, a, n, 0.0f, c, n);
}

void MatrixVector(int m, int n, const ComplexFloat* a, const ComplexFloat* x, ComplexFloat* y) {
  if (m < 1 || n < 1 || a == nullptr || x == nullptr || y == nullptr) return;
  const ComplexFloat one(1.0f, 0.0f), zero(0.0f, 0.0f);
  cblas_cgemv(CblasColMajor, CblasNoTrans, m, n, &one, a, m, x, 1, &zero, y, 1);
}

int MaxAbsIndex(int n, const float* x) {
  if (n < 1 || x == nullptr) return -1;
  // CBLAS counts from 0, unlike Fortran BLAS, so the index is returned without an offset.
  const int i = static_cast<int>(cblas_isamax(n, x, 1));
  return std::clamp(i, 0, n - 1);
}

void VectorSqrt(int n, const float* in, float* out) {
  if (in == nullptr || out == nullptr) return;
  // Each element is read before it is written, which is what lets out be the same array as in; a
  // negative input gives NaN.
  for (int i = 0; i < n; ++i) out[i] = std::sqrt(in[i]);
}

}  // namespace platform::mathlib
