#pragma once
// A tool bar of a frame, loaded from a tool bar resource: one button per
// command id with its picture from the resource's image strip, and
// separators. Buttons send their command through the frame's route and are
// enabled and checked by its update handlers; tool tips come from the
// command's string ("prompt\ntip"). A separator can be widened and carry
// controls (edits, combos, spin arrows) whose notifications reach the frame by
// control id, like a dialog's:
//
//   bar->SetButtonInfo(3, 1675, TBBS_SEPARATOR, 46);
//   Rect r = bar->GetItemRect(3);
//   bar->CreateControl(ControlKind::Edit, 1675, {r.left + 5, r.top + 2, r.right - 5, r.bottom - 2},
//                      Style::RightAlign);
//   EditCtrl(&frame, 1675).SetWindowText("25");
//
// Item rectangles are in the bar's item coordinates: buttons are the picture
// plus 7 pixels each way, plain separators 8 pixels wide, from x 0. A widened
// separator may be taller than the buttons; the bar then grows to it and
// centres the shorter items:
//
//   bar->SetButtonInfo(0, 133, TBBS_SEPARATOR, 100, bar->GetButtonSize().cy + 7);
//
// A bar with a painted background (colour bands behind groups of buttons)
// takes a background painter; it runs before the buttons are drawn, with a
// context over the whole bar and the bar's size, while the bar is shown:
//
//   bar->SetBackgroundPainter([](DrawingContext& dc, Size size) {
//     dc.FillSolidRect({142, 0, 408, size.cy}, RGB(18, 64, 255));
//   });

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/DrawingContext.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Messages.h"

class QToolBar;
class QWidget;

namespace platform::ui {

class FrameWindow;

enum : unsigned { TBBS_BUTTON = 0x00, TBBS_SEPARATOR = 0x01, TBBS_CHECKBOX = 0x02, TBBS_CHECKED = 0x0100,
                  TBBS_DISABLED = 0x0400 };

class ToolBar {
 public:
  ToolBar(FrameWindow& frame, int barId, unsigned style);
  ~ToolBar();
  ToolBar(const ToolBar&) = delete;
  ToolBar& operator=(const ToolBar&) = delete;

  bool LoadToolBar(int resourceId);
  int GetDlgCtrlID() const { return barId_; }
  int GetCount() const { return static_cast<int>(items_.size()); }
  int GetItemID(int index) const;
  int CommandToIndex(int id) const;
  unsigned GetButtonStyle(int index) const;
  // Changes an item; a separator's width (TBBS_SEPARATOR) is its width in
  // pixels, and a height other than 0 its height (else the buttons' height).
  void SetButtonInfo(int index, int id, unsigned style, int width, int height = 0);
  // A button's size: its picture plus 7 pixels each way.
  platform::draw::Size GetButtonSize() const;
  Rect GetItemRect(int index) const;
  // Where the item lies on the laid-out bar, in the bar's own pixels (those
  // of the background painter); empty for a bad index.
  Rect GetItemBarRect(int index) const;
  // A control over (part of) a widened separator; false when the rectangle
  // lies on no separator.
  bool CreateControl(ControlKind kind, int id, const Rect& rect, std::uint32_t style = 0);
  bool IsVisible() const;
  bool IsFloating() const;
  // The bar's rectangle in screen coordinates.
  Rect GetWindowRect() const;
  void SetWindowText(const std::string& title);
  // Paints the bar's background instead of the toolkit; an empty painter
  // gives the toolkit's background back. Whatever the painter uses must
  // outlive the bar or be taken away with SetBackgroundPainter({}).
  using BackgroundPainter = std::function<void(platform::draw::DrawingContext& dc, platform::draw::Size size)>;
  void SetBackgroundPainter(BackgroundPainter painter);

  // Paints the bar again (a background painter's texts changed).
  void Invalidate();
  // The bar lies horizontally (docked at the top or bottom, or floating as a
  // row); `changed` is told each time it turns.
  bool IsHorizontal() const;
  void OnOrientationChanged(std::function<void(bool horizontal)> changed);

  // Framework use.
  QToolBar* Widget() const;
  void UpdateButtons();

 private:
  struct Item;
  void Rebuild();
  void Place(int index);
  FrameWindow& frame_;
  int barId_;
  unsigned style_;
  int buttonWidth_ = 16, buttonHeight_ = 15;
  std::vector<std::unique_ptr<Item>> items_;
  struct Private;
  std::unique_ptr<Private> d_;
};

}  // namespace platform::ui
