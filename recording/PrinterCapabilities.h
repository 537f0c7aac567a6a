#pragma once
// What a thermal printer model can do, from its section of the capability
// file "./PrintCap.ini" (one section per model): bytes per line, the output
// method, the byte sent before each line, the grey bits it takes and the
// least time between two lines. Each program says which pixel counts and
// methods it can drive; values outside them fall back to the defaults.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace nerivade {

struct PrinterCapabilities {
    static constexpr const char* File = "./PrintCap.ini";
    static constexpr const char* DefaultModel = "Raytheon850";
    static constexpr int MaxPixelsPerLine = 16384;

    struct Limits {
        int minPixelsPerLine = 1;
        int maxIOMethod = 0;
    };

    std::int32_t PixelsPerLine = 1728;
    std::int32_t IOMethod = 0;
    std::int32_t NewLineCode = -1;
    std::int32_t DataBits = 8;
    std::int32_t MinLineIntervalMS = 0;

    // The model's section (the default model for an empty name); a value
    // that is no number or lies outside the limits takes its default, with
    // a diagnostic in *problem.
    static PrinterCapabilities Read(const std::string& model, const std::string& file, const Limits& limits,
                                    std::string* problem = nullptr);
};

// A printed pixel of a sample value: times the gain, limited to 0..255,
// mapped onto the grey levels pmin..pmax, and never 26 (the printers' end
// code), which prints as 27.
std::uint8_t PrinterPixel(double value, double gain, int pmin, int pmax);

// The bytes a printer receives for one line: the new-line code, then each
// pixel shifted to the printer's grey bits, 26 sent as 27.
std::vector<std::uint8_t> EncodePrinterLine(std::span<const std::uint8_t> line, const PrinterCapabilities& caps);

} // namespace nerivade
