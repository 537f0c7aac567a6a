#pragma once
// Framework side of a Bitmap (includes Qt): the Qt image that shares or mirrors
// its pixels, for the window framework's copy to the screen and for painting.

#include <QImage>

#include "platform/draw/Bitmap.h"

namespace platform::draw {

// An image over the bitmap's own pixels (no copy); valid while the bitmap
// lives and is not resized. Indexed and monochrome views carry the table.
QImage ImageView(Bitmap& bitmap);
QImage ImageView(const Bitmap& bitmap);

}  // namespace platform::draw
