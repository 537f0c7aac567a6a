#pragma once
// Registers the configuration dialogs with the main frame's dialog slots,
// one factory per class.

#include <memory>

namespace nerivade {

class MainFrameDialogs;
struct ConfigPageServices;

// The services must stay alive while a factory can make a dialog; the
// factories share them.
void RegisterConfigPages(MainFrameDialogs& dialogs, std::shared_ptr<const ConfigPageServices> services);

}  // namespace nerivade
