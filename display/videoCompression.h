#pragma once

#include <array>
#include <cstdint>

namespace nerivade {

// Logarithmic display compression curves: lift weak echoes and squeeze strong
// ones before a line is drawn. Column 0 is the identity, columns 1..6 the curves.
class videoCompression {
public:
    static constexpr int kRows = 1024;
    static constexpr int kColumns = 7;

    videoCompression();
    virtual ~videoCompression();

    // Maps value (of the given bit depth, 1..16) through curve index 0..6;
    // a curve index above 6 maps everything in range to 0.
    int Lookup(int value, int curveIndex, int bitDepth) const;

    // The 8-bit form the display pipeline uses for every display byte.
    std::uint8_t Lookup8(std::uint8_t value, int curveIndex) const {
        return static_cast<std::uint8_t>(Lookup(value, curveIndex, 8));
    }

    int Row(int input, int column) const { return table_[input][column]; }

private:
    std::array<std::array<std::int32_t, kColumns>, kRows> table_{};
};

// The one instance, built on first use.
const videoCompression& VideoCompression();

} // namespace nerivade
