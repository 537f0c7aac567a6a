#pragma once
// The sub-bottom program's image capture over its own displays: the caches
// of the first display document, the display channel records' range units,
// the antenna offset and sound speed of the general settings; diagnostics go
// to the message log. The settings file holds no font keys for it.

#include "display/waterfall/JpegCapture.h"

#include <memory>

namespace subbottom {

std::unique_ptr<vantu::JpegCapture> MakeSubBottomCapture();

} // namespace subbottom
