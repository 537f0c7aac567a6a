#pragma once
// Handles on the controls of a dialog, addressed by the dialog and the control
// id. A handle is cheap to copy and may be kept as a member before the window
// exists: while there is no such control every call does nothing and every
// query answers empty (0, -1 or "").
//
// Calls made here never raise the control's notifications, except setting an
// edit's text, which raises EN_CHANGE as the system's edits do.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw/DrawingContext.h"
#include "platform/ui/Messages.h"

class QWidget;

namespace platform::ui {

class Window;
struct ControlEntry;

class Control {
 public:
  Control() = default;
  Control(Window* owner, int id) : owner_(owner), id_(id) {}

  int GetDlgCtrlID() const { return id_; }
  bool Exists() const { return Widget() != nullptr; }
  void EnableWindow(bool enable = true);
  bool IsWindowEnabled() const;
  void ShowWindow(int showCommand);
  bool IsWindowVisible() const;
  void SetWindowText(std::string_view text);
  std::string GetWindowText() const;
  void SetFocus();
  bool HasFocus() const;
  // Rectangle in the dialog's client pixels.
  Rect GetWindowRect() const;
  void MoveWindow(const Rect& rect);
  // Shows an image resource (pictures, labels, buttons); 0 removes it.
  void SetImage(int imageResource);
  // Text and background colours (0x00BBGGRR) of labels, edits and buttons.
  void SetTextColor(COLORREF colour);
  void SetBackColor(COLORREF colour);

  QWidget* Widget() const;

 protected:
  ControlEntry* Entry() const;
  Window* owner_ = nullptr;
  int id_ = 0;
};

class EditCtrl : public Control {
 public:
  using Control::Control;
  void SetLimitText(int maxChars);  // 0: no limit
  int GetLimitText() const;
  void SetSel(int start, int end);  // -1 end: to the end of the text
  void ReplaceSel(std::string_view text);
  void SetReadOnly(bool readOnly = true);
};

class ButtonCtrl : public Control {
 public:
  using Control::Control;
  int GetCheck() const;  // BST_*
  void SetCheck(int state);
  // A picture button: the images shown up, pressed, with the focus and disabled.
  void SetBitmaps(int up, int down, int focus, int disabled);
  // Sizes the button to its picture.
  void SizeToContent();
};

class ComboBoxCtrl : public Control {
 public:
  using Control::Control;
  void ResetContent();
  int AddString(std::string_view text);  // sorted position when the box sorts
  int InsertString(int index, std::string_view text);  // -1: at the end; never sorted
  int DeleteString(int index);  // returns the count left, -1 on a bad index
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);  // -1 clears; returns -1 for a bad index
  std::string GetLBText(int index) const;
  std::intptr_t GetItemData(int index) const;
  int SetItemData(int index, std::intptr_t data);
  // First item after `startAfter` (-1: from the top) whose text begins with
  // `prefix`, or equals `text`, without regard to case; -1 when none.
  int FindString(int startAfter, std::string_view prefix) const;
  int FindStringExact(int startAfter, std::string_view text) const;
  int SelectString(int startAfter, std::string_view prefix);
  // The first item carrying `data`; -1 when none.
  int FindItemData(std::intptr_t data) const;
  void ShowDropDown(bool show = true);
  bool GetDroppedState() const;

  // Owner drawing: the items of the drop-down list are drawn by the
  // function, each on a surface of the item's size, at the fixed item height
  // in pixels (the closed box shows the current item's text). An empty
  // function gives the toolkit's drawing back.
  struct DrawItem {
    platform::draw::DrawingContext& dc;  // over the item, (0, 0) its top left
    Rect rect;                           // the item in dc: (0, 0, width, height)
    int index = -1;
    std::string text;
    std::intptr_t data = 0;
    bool selected = false;
    bool focused = false;
  };
  using ItemDrawer = std::function<void(DrawItem&)>;
  void SetOwnerDraw(ItemDrawer drawer, int itemHeight);
};

class ListBoxCtrl : public Control {
 public:
  using Control::Control;
  void ResetContent();
  int AddString(std::string_view text);
  int InsertString(int index, std::string_view text);
  int DeleteString(int index);
  int GetCount() const;
  std::string GetText(int index) const;
  std::intptr_t GetItemData(int index) const;
  int SetItemData(int index, std::intptr_t data);
  int FindString(int startAfter, std::string_view prefix) const;
  int FindStringExact(int startAfter, std::string_view text) const;
  // Single selection.
  int GetCurSel() const;
  int SetCurSel(int index);
  // Multiple selection.
  bool GetSel(int index) const;
  int SetSel(int index, bool select = true);  // -1: every item
  int GetSelCount() const;
  std::vector<int> GetSelItems() const;
  int GetTopIndex() const;
};

// Arrow pair without a buddy. The default range runs from 100 down to 0, so
// the up arrow reports a negative delta; after SetRange(low, high) with
// low < high it reports a positive one.
class SpinCtrl : public Control {
 public:
  using Control::Control;
  void SetRange(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  int SetPos(int pos);
  int GetPos() const;
};

class SliderCtrl : public Control {
 public:
  using Control::Control;
  void SetRange(int minimum, int maximum);
  int GetRangeMin() const;
  int GetRangeMax() const;
  void SetPos(int pos);
  int GetPos() const;
  void SetPageSize(int size);
  void SetLineSize(int size);
  void SetTicFreq(int frequency);
};

class ProgressCtrl : public Control {
 public:
  using Control::Control;
  void SetRange(int lower, int upper);
  int SetPos(int pos);  // returns the position before
  int GetPos() const;
  void SetStep(int step);
  int StepIt();
};

class TreeCtrl : public Control {
 public:
  using Control::Control;
  TreeItem InsertItem(std::string_view text, TreeItem parent = TVI_ROOT, TreeItem after = 0);  // after 0: last
  bool DeleteItem(TreeItem item);
  void DeleteAllItems();
  std::string GetItemText(TreeItem item) const;
  bool SetItemText(TreeItem item, std::string_view text);
  std::intptr_t GetItemData(TreeItem item) const;
  bool SetItemData(TreeItem item, std::intptr_t data);
  bool GetCheck(TreeItem item) const;
  bool SetCheck(TreeItem item, bool checked = true);
  TreeItem GetRootItem() const;  // the first top-level item
  TreeItem GetChildItem(TreeItem item) const;
  TreeItem GetNextSiblingItem(TreeItem item) const;
  TreeItem GetParentItem(TreeItem item) const;
  TreeItem GetSelectedItem() const;
  bool SelectItem(TreeItem item);
  bool Expand(TreeItem item, bool expand = true);
  int GetCount() const;
  // Starts editing the label in place (TVN_BEGINLABELEDIT may refuse).
  bool EditLabel(TreeItem item);
};

enum : int { LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2 };

class ListCtrl : public Control {
 public:
  using Control::Control;
  int InsertColumn(int column, std::string_view heading, int format = LVCFMT_LEFT, int widthPixels = 80);
  int GetColumnCount() const;
  // The display order of the columns, as column indexes.
  bool SetColumnOrder(const std::vector<int>& order);
  std::vector<int> GetColumnOrder() const;
  int InsertItem(int index, std::string_view text);  // returns the row, -1 on failure
  bool DeleteItem(int index);
  void DeleteAllItems();
  int GetItemCount() const;
  std::string GetItemText(int index, int subItem) const;
  bool SetItemText(int index, int subItem, std::string_view text);
  std::intptr_t GetItemData(int index) const;
  bool SetItemData(int index, std::intptr_t data);
  int GetSelectionMark() const;  // the selected row, -1 none
  bool SetSelectionMark(int index);
  bool EditLabel(int index);
};

}  // namespace platform::ui
