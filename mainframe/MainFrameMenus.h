#pragma once
// The menus of the main frame, one per frame resource, and the title strings
// of those resources: which commands each system type's menu carries, with
// their texts. Registered once as the program's frame resources.

#include <vector>

#include "platform/ui/FrameResources.h"

namespace nerivade {

// The menu of a system type (empty for the types that have none).
std::vector<platform::ui::MenuItemTemplate> MainFrameMenuFor(int systemType);

// Registers the menu and title string of every frame resource.
void MainFrameRegisterResources();

}  // namespace nerivade
