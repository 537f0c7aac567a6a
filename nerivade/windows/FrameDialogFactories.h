#pragma once
// The dialog classes Nerivade's main frame opens, registered by name with the
// frame's dialog slots at start-up. A class registered here is one whose menu
// command the frame enables.

namespace nerivade {

class MainFrameDialogs;
class NerivadeModules;

// The modules must outlive the frame's dialogs.
void RegisterFrameDialogs(MainFrameDialogs& dialogs, NerivadeModules& modules);

}  // namespace nerivade
