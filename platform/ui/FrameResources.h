#pragma once
// The numbered resources of frame windows: menus and tool bars, registered by
// each program at start-up (beside its string table and images, see
// Resources.h) and looked up when a frame or bar is loaded.
//
//   SetMenuResource(179, {
//       Popup("&File", {Item(1031, "&Load Configuration ..."), Separator(), Item(57665, "E&xit")}),
//       Popup("&View", {Item(32854, "&Toolbar"), Item(32852, "&Control dialogs")}),
//   });
//   SetToolBarResource(179, {.image = 179, .commands = {1031, 1032, 0, 32854}});   // 0: separator

#include <cstdint>
#include <string>
#include <vector>

namespace platform::ui {

// Menu item flags.
enum : unsigned {
  MF_BYCOMMAND = 0x0000, MF_BYPOSITION = 0x0400, MF_ENABLED = 0x0000, MF_GRAYED = 0x0001,
  MF_DISABLED = 0x0002, MF_UNCHECKED = 0x0000, MF_CHECKED = 0x0008, MF_POPUP = 0x0010,
  MF_SEPARATOR = 0x0800, MF_STRING = 0x0000,
};

struct MenuItemTemplate {
  int id = 0;
  std::string text;  // "&" marks the mnemonic, "\t" starts the shortcut text
  unsigned flags = MF_STRING;
  std::vector<MenuItemTemplate> popup;
};

inline MenuItemTemplate Item(int id, std::string text, unsigned flags = MF_STRING) {
  return MenuItemTemplate{id, std::move(text), flags, {}};
}
inline MenuItemTemplate Separator() { return MenuItemTemplate{0, {}, MF_SEPARATOR, {}}; }
inline MenuItemTemplate Popup(std::string text, std::vector<MenuItemTemplate> items) {
  return MenuItemTemplate{-1, std::move(text), MF_POPUP, std::move(items)};
}

void SetMenuResource(int id, std::vector<MenuItemTemplate> items);
// Null when the program registered no menu of that number.
const std::vector<MenuItemTemplate>* MenuResource(int id);

struct ToolBarTemplate {
  int image = 0;  // image resource: the button pictures side by side, in command order
  int buttonWidth = 16;
  int buttonHeight = 15;
  std::vector<int> commands;  // 0 is a separator
};

void SetToolBarResource(int id, ToolBarTemplate toolBar);
const ToolBarTemplate* ToolBarResource(int id);

}  // namespace platform::ui
