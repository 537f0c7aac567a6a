/*
 * Builds 256-entry colour tables, either as a computed ramp or from a palette file laid over a
 * start table. Both file loaders open the file through OpenPalette and give FillPoints a reader
 * that delivers one control point at a time. They differ only in how the text is split: by
 * whitespace or by line.
 */
#include "display/Palette.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/profile/WindowsPath.h"

namespace nerivade {

using platform::draw::ColourTable;
using platform::draw::RgbQuad;

// Entry 0 is white (255) and entry 255 is black (0).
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

namespace {

// The table over `start` filled from the points `next` reads (index and
// colour; false when there is none), up to the first point out of range.
template <class Next>
ColourTable FillPoints(const ColourTable& start, Next next) {
    ColourTable table = start;
    // The first ramp starts from black at the imaginary index -1. A first point at 3 with red 100
    // therefore gives red 25, 50, 75 and 100 for entries 0 to 3.
    int previous = -1;
    std::array<int, 3> old{0, 0, 0};
    for (;;) {
        int index = 0;
        std::array<int, 3> colour{};
        if (!next(index, colour)) {
            break;
        }
        auto bad = [](int v) { return v < 0 || v > 255; };
        // Checked before use, as the index addresses the table and the colours are cut to bytes.
        // Entries filled so far stay.
        if (bad(index) || bad(colour[0]) || bad(colour[1]) || bad(colour[2])) {
            break;
        }
        // A repeated or lower index writes nothing, but its colour becomes the start of the next
        // ramp; repeating an index thus makes a hard colour step.
        if (index > previous) {
            const int span = index - previous;
            for (int i = previous + 1; i <= index; ++i) {
                const int k = i - previous;
                std::array<int, 3> v{};
                for (int c = 0; c < 3; ++c) {
                    v[static_cast<std::size_t>(c)] =
                        (k * colour[static_cast<std::size_t>(c)] + (index - i) * old[static_cast<std::size_t>(c)]) / span;
                }
                // The quad takes blue first, while the file gives red first, so the order is
                // reversed.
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

// The palette file, or nothing for a name that is not a plain file name.
std::ifstream OpenPalette(std::string_view name, const std::string& folder) {
    // The name chooses a file inside the palette folder, never a path elsewhere.
    if (name.empty() || name.find_first_of("/\\") != std::string_view::npos || name == "." || name == "..") {
        // A stream that was not opened sends both loaders to their early return of start.
        return std::ifstream();
    }
    return std::ifstream(platform::profile::NativePath(folder) + "/" + std::string(name));
}

} // namespace

ColourTable PaletteLoad(std::string_view name, const ColourTable& start, const std::string& folder) {
    std::ifstream file = OpenPalette(name, folder);
    if (!file.is_open()) {
        return start;
    }
    return FillPoints(start, [&](int& index, std::array<int, 3>& colour) {
        // Line breaks count as plain whitespace here, so a point may spread over several lines.
        return static_cast<bool>(file >> index >> colour[0] >> colour[1] >> colour[2]);
    });
}

ColourTable PaletteLoadByLine(std::string_view name, const ColourTable& start, const std::string& folder) {
    std::ifstream file = OpenPalette(name, folder);
    if (!file.is_open()) {
        return start;
    }
    return FillPoints(start, [&](int& index, std::array<int, 3>& colour) {
        std::string line;
        // A blank or short line ends the reading, and its partly read values are discarded.
        return std::getline(file, line)
            && std::sscanf(line.c_str(), "%d %d %d %d", &index, &colour[0], &colour[1], &colour[2]) == 4;
    });
}

} // namespace nerivade
