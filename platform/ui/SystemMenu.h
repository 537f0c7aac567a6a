#pragma once
// Entries of a window's system menu. The desktop's own window menu cannot be
// extended, so the entries form a menu of the window that Alt+Space opens at
// its top left (the key that opens the system menu). A chosen entry reaches
// the window as a command of its id (BN_CLICKED), routed as the window's
// other commands are.

#include <string>

namespace platform::ui {

class Window;

// A separator before the next entry. False when the window does not exist.
bool AppendSystemMenuSeparator(Window& window);
// False when the window does not exist or the text is empty (no entry).
bool AppendSystemMenuItem(Window& window, int id, const std::string& text);
// The entries open as the window's context menu too (a right click on the
// window), where no window manager takes them for its own window menu as it
// takes Alt+Space. False when the window does not exist.
bool ShowSystemMenuOnContextMenu(Window& window);
// The number of entries, separators included.
int SystemMenuItemCount(const Window& window);
// Chooses the entry as a person would from the opened menu (tests); false
// when there is no such entry.
bool ChooseSystemMenuItem(Window& window, int id);

}  // namespace platform::ui
