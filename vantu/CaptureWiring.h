#pragma once
// Vantu's image capture, reading its display records and general settings.

#include "display/waterfall/JpegCapture.h"

namespace vantu {

JpegCapture& VantuCapture();

} // namespace vantu
