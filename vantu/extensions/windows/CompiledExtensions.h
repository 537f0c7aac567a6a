#pragma once
// The extensions compiled into Vantu, found by their class name for the
// registration at start-up (CVantuApp::Services::findExtension).

#include "core/acquisition/VantuExtension.h"

namespace vantu {

// "DFExtensionIF", "MPExtensionIF", "SedClassIF": the program's object; any other name
// (or null): null.
VantuExtension* FindCompiledExtension(const char* name);

} // namespace vantu
