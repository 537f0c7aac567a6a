/*
 * Checks the signal processing library through its DSPLibIF interface: Fourier transforms, complex
 * products, sample conversions, Hermitian eigenvectors, covariance and singular values. Tests get
 * their own library from Lib() and cast it to DSPLibIntel where they need its plan count or its
 * scalar multiply. Complex data travels as pairs of floats or doubles, real part first, and
 * matrices are stored column by column. Output buffers are often filled beforehand with a marker
 * such as 99 or -9, so that a value the library must leave alone, or must overwrite, can be told
 * apart.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

#include "vantu/DSPLibIntel.h"

namespace vantu {
namespace {

using C = std::complex<float>;

// A null library is reported here but still returned, since EXPECT does not stop the test.
std::unique_ptr<DSPLibIF> Lib()
{
    auto lib = DSPLibIF::Create(0);
    EXPECT_NE(lib, nullptr);
    return lib;
}

TEST(DSPLib, EveryKindCreatesTheImplementation)
{
    // The temporary library lives to the end of the statement, so the cast pointer may be compared
    // with null but not kept.
    for (int kind : {0, 1, 7})
        EXPECT_NE(dynamic_cast<DSPLibIntel*>(DSPLibIF::Create(kind).get()), nullptr) << kind;
}

// A count that is not a power of two is transformed at the next power of two
// over zeros, whatever the reserve held: an impulse of 1000 values gives 1024
// ones, and the inverse gives the 1000 values back followed by zeros.
TEST(DSPLib, ACountOf1000TransformsZeroPadded1024Points)
{
    auto lib = Lib();
    // The input holds exactly 1000 pairs while the output has room for 1024: the caller provides
    // space for the rounded-up size, and the library may not read input beyond the count.
    std::vector<float> in(2 * 1000, 0.0f), out(2 * 1024, 99.0f);
    in[0] = 1;
    ASSERT_TRUE(lib->ComplexFftForwardFloat(in.data(), out.data(), 1000));
    for (int i = 0; i < 1024; ++i) {
        EXPECT_NEAR(out[2 * i], 1.0f, 1e-6f) << i;
        EXPECT_NEAR(out[2 * i + 1], 0.0f, 1e-6f) << i;
    }
    std::fill(out.begin() + 2 * 1000, out.end(), 99.0f);  // the inverse pads too
    for (int i = 0; i < 1000; ++i) out[2 * i] = 1, out[2 * i + 1] = 0;
    ASSERT_TRUE(lib->ComplexFftInverseFloat(out.data(), out.data(), 1000));
    // The first inverse value is the sum of the bins divided by 1024. With 1000 ones and 24 zeros
    // that is about 0.977; had the 24 old pairs of 99 been read, it would be (1000 + 2376) / 1024,
    // about 3.3.
    EXPECT_NEAR(out[0], 1000.0f / 1024, 1e-5f);

    // A real transform of 1024 points has 513 complex bins, hence 1026 doubles. The inverse then
    // runs in place with the full count of 1024, so the padding zeros come back too.
    std::vector<double> real(1000), spectrum(1024 + 2, 99.0);
    for (int i = 0; i < 1000; ++i) real[i] = std::sin(i * 0.1) + 1;
    ASSERT_TRUE(lib->RealFftForwardDouble(real.data(), spectrum.data(), 1000));
    ASSERT_TRUE(lib->RealFftInverseDouble(spectrum.data(), spectrum.data(), 1024));
    for (int i = 0; i < 1024; ++i) EXPECT_NEAR(spectrum[i], i < 1000 ? real[i] : 0.0, 1e-9) << i;
}

TEST(DSPLib, ATransformBeyond2To21IsCopiedAndReported)
{
    auto lib = Lib();
    // One value above the limit, which would round up to 2^22 points; the output is sized for that
    // transform. The call returns false, yet it copies the count input values, writes nothing
    // after them and makes no plan.
    const int count = (1 << 21) + 1;
    std::vector<float> in(count), out((std::size_t{1} << 22) + 2, -1.0f);
    for (int i = 0; i < count; ++i) in[i] = static_cast<float>(i % 1000);
    EXPECT_FALSE(lib->RealFftForwardFloat(in.data(), out.data(), count));
    EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
    EXPECT_EQ(out[count], -1.0f);
    EXPECT_EQ(static_cast<DSPLibIntel*>(lib.get())->PlanCount(), 0);
}

// Each transform by name, so that one table covers the eight.
struct Op {
    const char* name;
    std::function<bool(DSPLibIF&, const double*, double*, int)> run;
    int valuesPerCount;  // doubles (or floats) per counted value
};

// Adapts a member function of either precision to the double signature of Op, so that the tests
// can loop over kOps.
template <class T>
std::function<bool(DSPLibIF&, const double*, double*, int)> Through(bool (DSPLibIF::*op)(const T*, T*, int))
{
    return [op](DSPLibIF& lib, const double* in, double* out, int count) {
        if constexpr (std::is_same_v<T, double>) {
            return (lib.*op)(in, out, count);
        } else {
            // Float runs on float copies; the results come back widened.
            const std::size_t size = 2 * (std::size_t{1} << 12) + 2;
            // The copies have a fixed size of 8194 values whatever the count, so callers must pass
            // buffers at least that long, even for a count of 8 or a refused one.
            std::vector<float> fin(size), fout(size);
            if (in != nullptr) std::copy(in, in + size, fin.begin());
            if (out != nullptr) std::copy(out, out + size, fout.begin());
            // Null is passed on as null; otherwise the library would see the local copy and the
            // null checks would test nothing.
            const bool done = (lib.*op)(in == nullptr ? nullptr : fin.data(), out == nullptr ? nullptr : fout.data(),
                                        count);
            // Copied back after a refusal too, so a float transform that wrote despite refusing
            // shows up in the caller's buffer. The marker 5.0 is exact in float and comes back
            // unchanged.
            if (out != nullptr) std::copy(fout.begin(), fout.end(), out);
            return done;
        }
    };
}

// The order is part of the contract: real before complex, forward before inverse, double before
// float. The round-trip test finds a pair by domain * 4 + precision and the inverse two further
// on; complex float gives 5 and 7.
const Op kOps[] = {
    {"RealFftForwardDouble", Through<double>(&DSPLibIF::RealFftForwardDouble), 1},
    {"RealFftForwardFloat", Through<float>(&DSPLibIF::RealFftForwardFloat), 1},
    {"RealFftInverseDouble", Through<double>(&DSPLibIF::RealFftInverseDouble), 1},
    {"RealFftInverseFloat", Through<float>(&DSPLibIF::RealFftInverseFloat), 1},
    {"ComplexFftForwardDouble", Through<double>(&DSPLibIF::ComplexFftForwardDouble), 2},
    {"ComplexFftForwardFloat", Through<float>(&DSPLibIF::ComplexFftForwardFloat), 2},
    {"ComplexFftInverseDouble", Through<double>(&DSPLibIF::ComplexFftInverseDouble), 2},
    {"ComplexFftInverseFloat", Through<float>(&DSPLibIF::ComplexFftInverseFloat), 2},
};

TEST(DSPLib, BadCountsAndNullBuffersAreRefusedWithoutWriting)
{
    auto lib = Lib();
    const std::size_t size = 2 * (std::size_t{1} << 12) + 2;
    for (const Op& op : kOps) {
        std::vector<double> in(size, 1.0), out(size, 5.0);
        for (int count : {0, -1, std::numeric_limits<int>::min()}) {
            EXPECT_FALSE(op.run(*lib, in.data(), out.data(), count)) << op.name << " " << count;
            EXPECT_EQ(out, std::vector<double>(size, 5.0)) << op.name << " " << count;
        }
        // A count of 8 is valid in itself, so only the null pointer can cause the refusal.
        EXPECT_FALSE(op.run(*lib, nullptr, out.data(), 8)) << op.name;
        EXPECT_FALSE(op.run(*lib, in.data(), nullptr, 8)) << op.name;
    }
}

// Forward then inverse, apart and in place, for each precision and domain;
// the plans are made on the first round and reused after.
TEST(DSPLib, ForwardThenInverseReturnsTheInputAndMakesNoPlanAfterTheFirstCall)
{
    auto lib = Lib();
    auto* intel = static_cast<DSPLibIntel*>(lib.get());
    const int n = 1 << 12;
    int plans = -1;
    for (int round = 0; round < 2; ++round) {
        for (int domain = 0; domain < 2; ++domain)
            for (int precision = 0; precision < 2; ++precision) {
                const Op& forward = kOps[domain * 4 + precision];
                const Op& inverse = kOps[domain * 4 + 2 + precision];
                std::vector<double> in(2 * n + 2, 0.0), out(2 * n + 2, 0.0);
                const int values = n * forward.valuesPerCount;
                for (int i = 0; i < values; ++i) in[i] = std::cos(i * 0.01) * (i % 7);
                ASSERT_TRUE(forward.run(*lib, in.data(), out.data(), n)) << forward.name;
                ASSERT_TRUE(inverse.run(*lib, out.data(), out.data(), n)) << inverse.name;
                const double tolerance = precision == 0 ? 1e-9 : 1e-3;
                for (int i = 0; i < values; ++i) ASSERT_NEAR(out[i], in[i], tolerance) << forward.name << " " << i;
            }
        // Round 0 has used each domain and precision once, so the same calls in round 1 must leave
        // this number as it is.
        if (round == 0) plans = intel->PlanCount();
    }
    EXPECT_EQ(intel->PlanCount(), plans);
}

TEST(DSPLib, ComplexProductsAndMagnitudesForOddAndEvenCounts)
{
    auto lib = Lib();
    // Odd counts leave a value over for code that works on several at a time. For the first pair,
    // (1.5 - 2i)(-1 + 3i) is 4.5 + 6.5i.
    for (int count : {1, 2, 5, 8}) {
        std::vector<float> a(2 * count), b(2 * count), out(2 * count), scalar(2 * count);
        for (int i = 0; i < count; ++i) {
            a[2 * i] = 1.5f + i, a[2 * i + 1] = -2.0f + 0.5f * i;
            b[2 * i] = 0.25f * i - 1, b[2 * i + 1] = 3.0f - i;
        }
        lib->ComplexMultiplyFloat(a.data(), b.data(), out.data(), count);
        DSPLibIntel::MultiplyScalar(a.data(), b.data(), scalar.data(), count);
        for (int i = 0; i < count; ++i) {
            const C expected = C(a[2 * i], a[2 * i + 1]) * C(b[2 * i], b[2 * i + 1]);  // (a + bi)(c + di)
            EXPECT_FLOAT_EQ(out[2 * i], expected.real()) << count << " " << i;
            EXPECT_FLOAT_EQ(out[2 * i + 1], expected.imag()) << count << " " << i;
        }
        EXPECT_EQ(out, scalar) << count;  // SIMD and scalar paths agree exactly
        // Copies, because the output overwrites one operand in each call and the other operand
        // must keep its values.
        std::vector<float> inA = a, inB = b;
        lib->ComplexMultiplyFloat(inA.data(), b.data(), inA.data(), count);  // out is a
        lib->ComplexMultiplyFloat(a.data(), inB.data(), inB.data(), count);  // out is b
        EXPECT_EQ(inA, out);
        EXPECT_EQ(inB, out);

        std::vector<double> da(a.begin(), a.end()), db(b.begin(), b.end()), dout(2 * count);
        lib->ComplexMultiplyDouble(da.data(), db.data(), dout.data(), count);
        for (int i = 0; i < 2 * count; ++i) EXPECT_NEAR(dout[i], out[i], 1e-5) << count;

        std::vector<float> threeFour(2 * count), magnitude(count, -1.0f);
        for (int i = 0; i < count; ++i) threeFour[2 * i] = 3, threeFour[2 * i + 1] = -4;
        lib->Magnitude(threeFour.data(), magnitude.data(), count);
        EXPECT_EQ(magnitude, std::vector<float>(count, 5.0f));
    }
    // Squaring 7 + 7i would give 98i, so even one product made for a zero or negative count would
    // be seen.
    std::vector<float> untouched(4, 7.0f);
    lib->ComplexMultiplyFloat(untouched.data(), untouched.data(), untouched.data(), 0);
    lib->ComplexMultiplyFloat(untouched.data(), untouched.data(), untouched.data(), -3);
    EXPECT_EQ(untouched, std::vector<float>(4, 7.0f));
}

TEST(DSPLib, ConversionsPeaksAndDecimation)
{
    auto lib = Lib();
    // The magnitude of -32768 does not fit in 16 bits, so the peak has to be taken and returned in
    // a wider type.
    const std::int16_t peak[] = {-32768, 5};
    EXPECT_EQ(lib->MaxAbsShort(peak, 2), 32768);
    EXPECT_EQ(lib->MaxAbsShort(peak, 0), 0);
    EXPECT_EQ(lib->MaxAbsShort(peak + 1, 1), 5);
    const float floats[] = {0.5f, -9.0f, 3.0f};
    EXPECT_EQ(lib->MaxAbsFloat(floats, 3), 9.0f);
    EXPECT_EQ(lib->MaxAbsFloat(floats, 0), 0.0f);

    std::int16_t ten[10], out[4] = {-1, -1, -1, -1};
    for (int i = 0; i < 10; ++i) ten[i] = static_cast<std::int16_t>(100 + i);
    // Ten values by three make three whole groups, and the first of each is kept; the tenth value,
    // 109, starts an incomplete group and is dropped. A factor of zero or less must write nothing.
    lib->Decimate(ten, out, 10, 3);
    EXPECT_EQ(std::vector<std::int16_t>(out, out + 4), (std::vector<std::int16_t>{100, 103, 106, -1}));
    lib->Decimate(ten, out, 10, 0);
    lib->Decimate(ten, out, 10, -2);
    EXPECT_EQ(out[3], -1);

    float widened[2];
    lib->ShortToFloat(peak, widened, 2);
    EXPECT_EQ(widened[0], -32768.0f);
    // Truncated toward zero, wrapped to 16 bits; what has no 32-bit value gives 0.
    const float raw[] = {-2.7f, 40000.0f, 1e20f, std::numeric_limits<float>::quiet_NaN(), 16384.0f};
    // The scale of 2 is applied first: -5.4 truncates to -5, 80000 fits in 32 bits and keeps its
    // low 16 as 14464, and 32768 wraps to -32768.
    const std::int16_t expected[] = {-5, 80000 - 65536, 0, 0, -32768};
    std::int16_t narrowed[5];
    lib->FloatToShortScaled(raw, narrowed, 5, 2.0f);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(narrowed[i], expected[i]) << i;
}

// [[2, i], [-i, 2]], column-major.
const float kTwoByTwo[] = {2, 0, 0, -1, 0, 1, 2, 0};
// The upper triangle column by column: 2, then i and 2. The element below the diagonal, -i, is
// left out.
const float kTwoByTwoPacked[] = {2, 0, 0, 1, 2, 0};

TEST(DSPLib, HermitianEigenOnBothPathsAndBothLayouts)
{
    auto lib = Lib();
    const C a[2][2] = {{C(2, 0), C(0, 1)}, {C(0, -1), C(2, 0)}};  // rows
    for (bool packed : {false, true})
        for (int m : {2, 1}) {
            float vectors[8] = {}, values[2] = {};
            ASSERT_TRUE(lib->HermitianEigen(packed ? kTwoByTwoPacked : kTwoByTwo, 2, m, vectors, values, packed));
            // The eigenvalues are 2 - 1 and 2 + 1. They come in ascending order, and a smaller m
            // keeps the largest, so m = 1 gives 3 rather than 1.
            const float expected[2] = {m == 2 ? 1.0f : 3.0f, 3.0f};
            for (int j = 0; j < m; ++j) {
                EXPECT_NEAR(values[j], expected[j], 1e-5f) << packed << m;
                const C v0(vectors[4 * j], vectors[4 * j + 1]), v1(vectors[4 * j + 2], vectors[4 * j + 3]);
                // Testing A v = value * v avoids comparing with a fixed vector, since an
                // eigenvector is determined only up to a complex factor.
                EXPECT_NEAR(std::abs(a[0][0] * v0 + a[0][1] * v1 - values[j] * v0), 0.0f, 1e-5f);
                EXPECT_NEAR(std::abs(a[1][0] * v0 + a[1][1] * v1 - values[j] * v1), 0.0f, 1e-5f);
            }
        }
    // Outside 1..100, or m outside 1..n: nothing is written.
    std::vector<float> big(2 * 101 * 101, 0.0f), vectors(2 * 101 * 101, 4.0f), values(101, 4.0f);
    // The identity is a valid Hermitian matrix, so the refusals below come from the sizes alone.
    for (int i = 0; i < 101; ++i) big[2 * (i * 101 + i)] = 1;
    const std::pair<int, int> refused[] = {{101, 101}, {0, 0}, {-3, 1}, {2, 0}, {2, 3}};
    for (auto [n, m] : refused) {
        EXPECT_FALSE(lib->HermitianEigen(big.data(), n, m, vectors.data(), values.data(), false)) << n << " " << m;
        EXPECT_EQ(values, std::vector<float>(101, 4.0f));
        EXPECT_EQ(vectors, std::vector<float>(2 * 101 * 101, 4.0f));
    }
}

TEST(DSPLib, PackedAndFullCovarianceAreTheUpperTriangleOfDataTimesItsConjugateTranspose)
{
    auto lib = Lib();
    const int n = 3, k = 4;
    std::vector<C> data(n * k);
    for (int i = 0; i < n * k; ++i) data[i] = C(0.5f * i - 2, 1.0f - 0.25f * i * i);
    const float* raw = reinterpret_cast<const float*>(data.data());
    // The results must equal the plain sums despite the -9 in each element, so the call replaces
    // what was there and does not add to it. Below the diagonal of the full matrix the -9 must
    // survive.
    std::vector<C> full(n * n, C(-9, -9)), packed(n * (n + 1) / 2, C(-9, -9));
    ASSERT_TRUE(lib->CovarianceUpdate(raw, n, k, reinterpret_cast<float*>(full.data()), false));
    ASSERT_TRUE(lib->CovarianceUpdate(raw, n, k, reinterpret_cast<float*>(packed.data()), true));
    // Walks the packed result in the order of the loops, skipping r > c: (0,0), (0,1), (1,1),
    // (0,2), (1,2), (2,2).
    int p = 0;
    for (int c = 0; c < n; ++c)
        for (int r = 0; r < n; ++r) {
            C s = 0;
            for (int l = 0; l < k; ++l) s += data[l * n + r] * std::conj(data[l * n + c]);
            if (r > c) {
                EXPECT_EQ(full[c * n + r], C(-9, -9));
                continue;
            }
            EXPECT_NEAR(std::abs(full[c * n + r] - s), 0.0f, 1e-4f) << r << c;
            EXPECT_NEAR(std::abs(packed[p++] - s), 0.0f, 1e-4f) << r << c;
        }
    EXPECT_FALSE(lib->CovarianceUpdate(raw, 0, k, reinterpret_cast<float*>(full.data()), true));
}

TEST(DSPLib, SvdOfRankOneAndOfAMatrixBeyond125Values)
{
    auto lib = Lib();
    const int m = 3, n = 2;
    const C u[] = {C(1, 1), C(0, 2), C(-1, 0)}, v[] = {C(3, 0), C(0, -4)};
    std::vector<C> a(m * n);
    // The outer product of u and v has a single nonzero singular value, the product of their
    // lengths.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) a[j * m + i] = u[i] * std::conj(v[j]);
    const std::vector<C> original = a;
    std::vector<C> left(m * m, C(7, 7));
    std::vector<float> values(n, 7);
    ASSERT_TRUE(lib->Svd(m, n, reinterpret_cast<const float*>(a.data()), reinterpret_cast<float*>(left.data()),
                         values.data()));
    // The input is const for the caller and must be unchanged after the decomposition.
    EXPECT_EQ(a, original);
    EXPECT_NEAR(values[0], std::sqrt(7.0f) * 5.0f, 1e-4f);  // |u| |v| = sqrt(2 + 4 + 1) x 5
    EXPECT_NEAR(values[1], 0.0f, 1e-4f);
    // The left columns must be orthonormal, including the second one, whose singular value is
    // zero.
    for (int p = 0; p < n; ++p)
        for (int q = 0; q < n; ++q) {
            C dot = 0;
            for (int i = 0; i < m; ++i) dot += std::conj(left[p * m + i]) * left[q * m + i];
            EXPECT_NEAR(std::abs(dot - C(p == q ? 1.0f : 0.0f)), 0.0f, 1e-5f);
        }
    for (int i = 0; i < m; ++i) EXPECT_EQ(left[n * m + i], C(0, 0));  // columns past min(m, n)

    // 20 x 10 = 200 values: allocated, not refused. Column j is (j + 1) e_j.
    const int rows = 20, columns = 10;
    std::vector<C> tall(rows * columns), tallLeft(rows * rows);
    std::vector<float> tallValues(columns);
    for (int j = 0; j < columns; ++j) tall[j * rows + j] = C(static_cast<float>(j + 1), 0);
    ASSERT_TRUE(lib->Svd(rows, columns, reinterpret_cast<const float*>(tall.data()),
                         reinterpret_cast<float*>(tallLeft.data()), tallValues.data()));
    // Singular values come largest first, the reverse of the order in which the columns were
    // filled: 10 for the last column down to 1 for the first.
    for (int j = 0; j < columns; ++j) EXPECT_NEAR(tallValues[j], static_cast<float>(columns - j), 1e-4f);
    EXPECT_FALSE(lib->Svd(0, 3, reinterpret_cast<const float*>(tall.data()),
                          reinterpret_cast<float*>(tallLeft.data()), tallValues.data()));
}

} // namespace
} // namespace vantu
