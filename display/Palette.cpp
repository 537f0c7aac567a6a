#include "display/Palette.h"

#include <array>
#include <fstream>

#include "platform/profile/WindowsPath.h"

namespace nerivade {

using platform::draw::ColourTable;
using platform::draw::RgbQuad;

ColourTable InvertedGreyRamp() {
    ColourTable t{};
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(255 - i);
        t[static_cast<std::size_t>(i)] = RgbQuad{v, v, v, 0};
    }
    return t;
}

ColourTable PaletteLoad(std::string_view name, const std::string& folder) {
    return PaletteLoad(name, platform::draw::GreyRamp(), folder);
}

ColourTable PaletteLoad(std::string_view name, const ColourTable& start, const std::string& folder) {
    ColourTable table = start;
    // The name chooses a file inside the palette folder, never a path elsewhere.
    if (name.empty() || name.find_first_of("/\\") != std::string_view::npos || name == "." || name == "..") {
        return table;
    }
    std::ifstream file(platform::profile::NativePath(folder) + "/" + std::string(name));
    if (!file) {
        return table;
    }
    int previous = -1;
    std::array<int, 3> old{0, 0, 0};
    for (;;) {
        int index = 0;
        std::array<int, 3> colour{};
        if (!(file >> index >> colour[0] >> colour[1] >> colour[2])) {
            break;
        }
        auto bad = [](int v) { return v < 0 || v > 255; };
        if (bad(index) || bad(colour[0]) || bad(colour[1]) || bad(colour[2])) {
            break;
        }
        if (index > previous) {
            const int span = index - previous;
            for (int i = previous + 1; i <= index; ++i) {
                const int k = i - previous;
                std::array<int, 3> v{};
                for (int c = 0; c < 3; ++c) {
                    v[static_cast<std::size_t>(c)] =
                        (k * colour[static_cast<std::size_t>(c)] + (index - i) * old[static_cast<std::size_t>(c)]) / span;
                }
                table[static_cast<std::size_t>(i)] = RgbQuad{static_cast<std::uint8_t>(v[2]),
                                                             static_cast<std::uint8_t>(v[1]),
                                                             static_cast<std::uint8_t>(v[0]), 0};
            }
        }
        previous = index;
        old = colour;
    }
    return table;
}

} // namespace nerivade
