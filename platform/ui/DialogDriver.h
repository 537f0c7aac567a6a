#pragma once
// Drives a dialog or page the way a person would, for tests: real key, mouse
// and focus events reach the controls, so the same notifications fire as on a
// desktop. Works under the offscreen platform; every call returns when the
// events it caused have been handled.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Messages.h"

namespace platform::ui {

class Window;

class DialogDriver {
 public:
  explicit DialogDriver(Window& window) : window_(window) {}

  void Click(int id);  // push button, check box, radio button
  // Gives the control the keyboard focus; the control that had it loses it.
  void Focus(int id);
  // Focuses the control and types the text, one key at a time.
  void Type(int id, std::string_view text);
  // Selects the whole text and types the new one over it.
  void Retype(int id, std::string_view text);
  // A key pressed while the control has the focus.
  void PressKey(int id, int virtualKey);
  // Opens the drop-down, picks the item and closes it as a click would.
  void ChooseComboItem(int id, int index);
  // Opens the drop-down and closes it with Escape.
  void CancelComboDropDown(int id);
  void ClickListItem(int id, int index);
  void DoubleClickListItem(int id, int index);
  void ClickSpin(int id, bool up);
  // Drags the slider's thumb to the position and lets go.
  void DragSlider(int id, int position);
  void ClickTreeItem(int id, TreeItem item);
  void ToggleTreeCheck(int id, TreeItem item);
  void ClickListViewRow(int id, int row);
  // Edits a label in place; nothing cancels the edit with Escape. False when
  // the edit did not start.
  bool EditTreeLabel(int id, TreeItem item, const std::optional<std::string>& text);
  bool EditListViewLabel(int id, int row, const std::optional<std::string>& text);
  // A double click on the dialog's surface at client pixels (x, y).
  void DoubleClickBackground(bool rightButton, int x, int y);
  // The mouse on the dialog's surface at client pixels (x, y); `keys` holds
  // the buttons already down and the shift and control keys (MK_*).
  void MouseDown(bool rightButton, int x, int y, unsigned keys = 0);
  void MouseUp(bool rightButton, int x, int y, unsigned keys = 0);
  void MouseMove(int x, int y, unsigned keys = 0);
  // What hovering the control shows ("" when nothing).
  std::string ToolTip(int id);
  // Chooses the item of that command id from the dialog's menu bar; false
  // when the bar has no such enabled item.
  bool ChooseMenuItem(int id);
  // Files dragged from a file manager and dropped on the window.
  void DropFiles(const std::vector<std::string>& files);
  // The close box of the window.
  void Close();
  // A picture of the window as drawn, written as PNG.
  bool SaveScreenshot(const std::string& path);

 private:
  Window& window_;
};

}  // namespace platform::ui
