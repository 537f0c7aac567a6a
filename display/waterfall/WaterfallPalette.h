#pragma once
// The waterfall's palette file: the display's "Pal" text names a text file of
// "index red green blue" points (a Windows-style name relative to the working
// folder, or an absolute one); when no file has that name, the same name with
// ".qsp" is tried. The points are laid over the waterfall's default palette.

#include "platform/draw/Colour.h"

#include <string_view>

namespace vantu {

// The default palette for an empty name or when neither file exists.
platform::draw::ColourTable LoadWaterfallPalette(std::string_view pal);

} // namespace vantu
