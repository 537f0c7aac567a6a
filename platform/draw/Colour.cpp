/*
 * Builds the grey table in which each index is its own brightness.
 */
#include "platform/draw/Colour.h"

namespace platform::draw {

ColourTable GreyRamp() {
  ColourTable t{};
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    t[i] = RgbQuad{v, v, v, 0};
  }
  return t;
}

}  // namespace platform::draw
