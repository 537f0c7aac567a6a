#pragma once
// A menu bar or pop-up menu of a frame, addressed as the system's menus are:
// items by command id (searching pop-ups too) or by position. A Menu is a
// handle: cheap to copy, empty (every call does nothing) when the menu is gone.

#include <memory>
#include <string>
#include <vector>

#include "platform/draw/Geometry.h"
#include "platform/ui/FrameResources.h"

class QWidget;
class QAction;

namespace platform::ui {

class FrameWindow;
class Window;

class Menu {
 public:
  Menu() = default;
  explicit Menu(QWidget* menuOrBar);

  bool IsNull() const;
  int GetMenuItemCount() const;
  // The command id at a position: -1 for a pop-up, 0 for a separator or none.
  int GetMenuItemID(int position) const;
  Menu GetSubMenu(int position) const;
  std::string GetMenuString(int item, unsigned flags = MF_BYCOMMAND) const;
  // Flags MF_CHECKED, MF_GRAYED, MF_SEPARATOR, MF_POPUP of an item; -1 when there is none.
  int GetMenuState(int item, unsigned flags = MF_BYCOMMAND) const;
  // Both return the previous state (MF_CHECKED or MF_UNCHECKED; MF_ENABLED or
  // MF_GRAYED), -1 when there is no such item.
  int CheckMenuItem(int item, unsigned flags);
  int EnableMenuItem(int item, unsigned flags);
  bool SetMenuItemText(int item, const std::string& text, unsigned flags = MF_BYCOMMAND);
  void AppendMenu(unsigned flags, int id = 0, const std::string& text = {});
  bool RemoveMenu(int item, unsigned flags);

  // Shows the menu as a context menu at a screen point; the chosen command goes
  // to the frame's command route. Returns at once.
  void TrackPopupMenu(platform::draw::Point screen, FrameWindow& frame) const;
  // The same for a dialog's own context menu: the chosen item reaches the
  // owner as a click on a control of its id (BN_CLICKED), as a dialog's menu
  // bar does.
  void TrackPopupMenu(platform::draw::Point screen, Window& owner) const;

  // Framework use.
  QWidget* Widget() const;
  QAction* Find(int item, unsigned flags) const;
  static void Fill(QWidget* menuOrBar, const std::vector<MenuItemTemplate>& items);

 private:
  friend Menu LoadContextMenu(int resourceId);
  struct Ref;
  std::shared_ptr<Ref> ref_;
  std::vector<QAction*> Actions() const;
};

// A pop-up menu built from a menu resource, for context menus: the resource's
// first pop-up (the usual layout of context menu resources).
Menu LoadContextMenu(int resourceId);

}  // namespace platform::ui
