#pragma once
// The dialog classes Nerivade's main frame opens, registered by name with the
// frame's dialog slots at start-up. A class registered here is one whose menu
// command the frame enables.

namespace nerivade {

struct ApplicationState;
class CMainFrame;
class MainFrameDialogs;
class NerivadeModules;

// The modules must outlive the frame's dialogs. The frame (when given) leads
// the readouts to its display window; the state gives the system type.
void RegisterFrameDialogs(MainFrameDialogs& dialogs, NerivadeModules& modules, CMainFrame* frame = nullptr,
                          const ApplicationState* state = nullptr);

}  // namespace nerivade
