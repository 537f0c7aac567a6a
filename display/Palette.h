#pragma once

// Palette files: the colour tables of the waterfall images. A palette is a
// text file of control points "index red green blue" (0..255 each, indexes
// ascending); the entries between two points are interpolated linearly.

#include <string>
#include <string_view>

#include "platform/draw/Colour.h"

namespace nerivade {

// The folder the palette files live in, relative to the working folder.
inline constexpr const char* kPaletteFolder = "palettes";

// Entry i = (255 - i, 255 - i, 255 - i): the sub-bottom images' start table.
platform::draw::ColourTable InvertedGreyRamp();

// Builds a table over `start` from the control points of `folder`/`name`.
// An empty name, a name that is not a plain file name, or a file that does not
// open leaves `start`; reading stops at the first malformed point and keeps
// what was filled up to it.
platform::draw::ColourTable PaletteLoad(std::string_view name, const platform::draw::ColourTable& start,
                                        const std::string& folder = kPaletteFolder);

// The same with one point a line: reading stops at the first line that does
// not start with four numbers (what follows them on a line is ignored).
platform::draw::ColourTable PaletteLoadByLine(std::string_view name, const platform::draw::ColourTable& start,
                                              const std::string& folder = kPaletteFolder);

// The same over the grey ramp.
platform::draw::ColourTable PaletteLoad(std::string_view name, const std::string& folder = kPaletteFolder);

} // namespace nerivade
