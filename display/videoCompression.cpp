/*
 * Fills a table of 1024 inputs by seven curves once, then answers lookups from it. A value of 1 to
 * 16 bits is shifted to 10 bits, clamped, looked up and shifted back.
 */
#include "display/videoCompression.h"

#include <cmath>

namespace nerivade {

namespace {
struct Curve {
    double a;
    double c;
};
constexpr Curve kCurves[6] = {
    {0.001838607498, 967.188164},
    {0.0031989, 704.45172},
    {0.0155261039329, 362.19088035},
    {0.0353023, 283.26806},
    {0.0757947836126, 234.617651147},
    {0.1570871, 201.30874},
};
} // namespace

videoCompression::videoCompression() {
    for (int i = 0; i < kRows; ++i) {
        table_[i][0] = i;
        for (int k = 1; k < kColumns; ++k) {
            const Curve& cv = kCurves[k - 1];
            table_[i][k] = static_cast<std::int32_t>(std::trunc(cv.c * std::log(1.0 + cv.a * i)));
        }
    }
}

videoCompression::~videoCompression() = default;

int videoCompression::Lookup(int value, int curveIndex, int bitDepth) const {
    if (bitDepth < 1 || bitDepth > 16) {
        return 0;
    }
    const int s = bitDepth - 10;
    int v = value;
    if (s > 0) {
        v >>= s;
    } else if (s < 0) {
        // Shifted as unsigned because shifting a negative int left is undefined before C++20. The
        // sign is then taken from value, as the shift may have lost it.
        v = static_cast<int>(static_cast<unsigned>(v) << -s);
        if (value < 0) {
            v = -1;  // negative stays negative; clamped to 0 below
        }
    }
    int r;
    if (v < 0) {
        r = 0;
    } else if (v > kRows - 1) {
        r = kRows - 1;
    } else if (curveIndex < 0 || curveIndex >= kColumns) {
        r = 0;
    } else {
        r = table_[v][curveIndex];
    }
    // At 8 bits on curve 1, 100 becomes 400, the table gives 533, and this returns 133.
    if (s > 0) {
        r <<= s;
    } else if (s < 0) {
        r >>= -s;
    }
    const int top = (1 << bitDepth) - 1;
    return r > top ? top : r;
}

const videoCompression& VideoCompression() {
    static const videoCompression instance;
    return instance;
}

} // namespace nerivade
