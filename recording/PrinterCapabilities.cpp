/*
 * Turns a model's section of the capability file into checked values, and sample values into the
 * bytes a printer takes. Read gets its raw numbers from ReadInt and replaces those outside the
 * caller's limits. PrinterPixel and EncodePrinterLine hold no state and both map 26 to 27; the
 * second must do it again because its shift can produce a new 26.
 */
#include "recording/PrinterCapabilities.h"

#include "platform/profile/Profile.h"

#include <algorithm>
#include <cstdlib>

namespace nerivade {

namespace {

int ReadInt(const std::string& section, const char* key, int fallback, const std::string& file)
{
    const std::string text = platform::profile::GetPrivateProfileString(section, key, "", file);
    if (text.empty())
        return fallback;
    char* end = nullptr;
    // Base 0 also takes hexadecimal and octal, so 0x1A reads as 26 and 010 as 8. Text after the
    // number is ignored.
    const long v = std::strtol(text.c_str(), &end, 0);
    if (end == text.c_str() || v < -2147483647L || v > 2147483647L)
        return fallback;
    return static_cast<int>(v);
}

} // namespace

PrinterCapabilities PrinterCapabilities::Read(const std::string& model, const std::string& file, const Limits& limits,
                                              std::string* problem)
{
    const PrinterCapabilities d;
    PrinterCapabilities c;
    const std::string section = model.empty() ? DefaultModel : model;
    std::string issues;
    auto take = [&](const char* key, std::int32_t& field, std::int32_t fallback, int lo, int hi) {
        const int v = ReadInt(section, key, fallback, file);
        if (v < lo || v > hi) {
            issues += std::string(issues.empty() ? "" : ", ") + key + "=" + std::to_string(v);
            field = fallback;
        } else {
            field = v;
        }
    };
    take("PixelsPerLine", c.PixelsPerLine, d.PixelsPerLine, limits.minPixelsPerLine, MaxPixelsPerLine);
    take("IOMethod", c.IOMethod, d.IOMethod, 0, limits.maxIOMethod);
    take("NewLineCode", c.NewLineCode, d.NewLineCode, -2147483647, 255);
    take("DataBits", c.DataBits, d.DataBits, 1, 8);
    take("MinLineIntervalMS", c.MinLineIntervalMS, d.MinLineIntervalMS, -2147483647, 2147483647);
    if (problem)
        *problem = issues.empty() ? std::string() : "PrintCap section " + section + ": " + issues + " replaced by defaults";
    return c;
}

std::uint8_t PrinterPixel(double value, double gain, int pmin, int pmax)
{
    const double level = std::clamp(value * gain, 0.0, 255.0);
    // With gain 2 and levels 255..0, a value of 100 becomes level 200 and prints as 55: pmin above
    // pmax inverts the greys.
    const auto out = static_cast<std::uint8_t>(std::clamp(pmin + (pmax - pmin) * level / 255.0, 0.0, 255.0));
    return out == 26 ? 27 : out;
}

std::vector<std::uint8_t> EncodePrinterLine(std::span<const std::uint8_t> line, const PrinterCapabilities& caps)
{
    std::vector<std::uint8_t> out;
    out.reserve(line.size() + 1);
    if (caps.NewLineCode >= 0)
        out.push_back(static_cast<std::uint8_t>(caps.NewLineCode));
    // Six bits shift by 2: 255 becomes 63, and 104 becomes 26, sent as 27. Bit counts 1 and 8
    // leave the byte unshifted.
    const int shift = caps.DataBits >= 2 && caps.DataBits <= 7 ? 8 - caps.DataBits : 0;
    for (std::uint8_t b : line) {
        const auto v = static_cast<std::uint8_t>(b >> shift);
        out.push_back(v == 26 ? 27 : v);
    }
    return out;
}

} // namespace nerivade
