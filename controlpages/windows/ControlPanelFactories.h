#pragma once
// Registers the control panels and floating readouts with the main frame's
// dialog slots, one factory per class.

#include <memory>

namespace nerivade {

class MainFrameDialogs;
struct ControlPanelServices;

// The services must stay alive while a factory can make a panel; the
// factories share them.
void RegisterControlPanels(MainFrameDialogs& dialogs, std::shared_ptr<const ControlPanelServices> services);

}  // namespace nerivade
