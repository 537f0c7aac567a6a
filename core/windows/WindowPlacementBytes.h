#pragma once
// A frame's window placement as the 44 little-endian bytes that the overall
// configuration keeps (key "MainWindowPos"), and back: length, flags, show
// command, minimised and maximised positions, normal rectangle.

#include "core/acquisition/OverallConfig.h"
#include "platform/ui/WindowPlacement.h"

namespace vantu {

OverallConfig::Placement PlacementToBytes(const platform::ui::WindowPlacement& placement);
platform::ui::WindowPlacement PlacementFromBytes(const OverallConfig::Placement& bytes);

} // namespace vantu
