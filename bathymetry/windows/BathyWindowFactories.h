#pragma once
// Registers the bathymetry result windows and parameter dialogs with the main
// frame's dialog slots, so that the frame's Bathymetry commands and its
// restoring of open windows at start-up can make them.

#include "bathymetry/windows/BathyDialogServices.h"

namespace nerivade {

class MainFrameDialogs;

// The stores named in the services must outlive the frame's dialogs.
void RegisterBathymetryWindows(MainFrameDialogs& dialogs, const BathyDialogServices& services);

} // namespace nerivade
