#pragma once
// Complex single-precision matrix operations on LAPACK and BLAS (LAPACKE and
// OpenBLAS), and the two vector helpers the signal-processing code needs.
//
// Matrices are column-major, complex values interleaved (std::complex<float>
// has that layout). "Packed" Hermitian matrices hold their upper triangle
// column by column: column c contributes rows 0..c, n(n + 1)/2 values in all.
// Functions that call LAPACK return its status: 0 done, negative a bad
// argument (nothing written), positive a failure to converge (outputs
// undefined). The library's own work areas are allocated per call. Each call
// stands alone; calls from several threads may run at once.

#include <complex>

namespace platform::mathlib {

using ComplexFloat = std::complex<float>;

// Every eigenvalue, ascending, and its eigenvector, of the Hermitian n x n
// matrix whose upper triangle a holds (leading dimension n). Divide and
// conquer. a is overwritten by the eigenvectors (column j belongs to
// values[j]).
int HermitianEigenAll(int n, ComplexFloat* a, float* values);
// The same from the packed upper triangle ap (overwritten); the eigenvectors
// go to vectors (n x n).
int HermitianEigenAllPacked(int n, ComplexFloat* ap, ComplexFloat* vectors, float* values);
// The m largest eigenvalues (1 <= m <= n), ascending, and their eigenvectors
// (n x m into vectors), through the tridiagonal form, bisection and inverse
// iteration. a (or ap) is overwritten.
int HermitianEigenLargest(int n, int m, ComplexFloat* a, ComplexFloat* vectors, float* values);
int HermitianEigenLargestPacked(int n, int m, ComplexFloat* ap, ComplexFloat* vectors, float* values);

// Singular value decomposition of the m x n matrix a (overwritten): the
// min(m, n) singular values, descending, into values and the left singular
// vectors into left (m x min(m, n), leading dimension m); the right vectors
// are not formed.
int SingularValues(int m, int n, ComplexFloat* a, float* values, ComplexFloat* left);

// Hermitian rank-k update: the upper triangle of c (n x n, leading dimension
// n) becomes a x a^H, a being n x k with leading dimension n. The strict lower
// triangle of c is left as it was.
void HermitianRankUpdate(int n, int k, const ComplexFloat* a, ComplexFloat* c);
// y = a x for the m x n matrix a (leading dimension m), x of n and y of m values.
void MatrixVector(int m, int n, const ComplexFloat* a, const ComplexFloat* x, ComplexFloat* y);

// The index (from 0) of the first element of largest absolute value; -1 when
// n < 1.
int MaxAbsIndex(int n, const float* x);
// out[i] = sqrt(in[i]) for i < n; out may be in.
void VectorSqrt(int n, const float* in, float* out);

}  // namespace platform::mathlib
