#pragma once
// A scroll bar that behaves as the system's: the user's actions arrive as
// scroll codes (line, page, thumb position and tracking, top, bottom, end) at
// the views listening to it, and the position changes only when a view sets
// it. A view's own bars and a splitter's shared bars are both of this kind.

#include <QPointer>
#include <QScrollBar>
#include <functional>
#include <vector>

#include "platform/ui/View.h"

class QScrollBar;
class QWidget;

namespace platform::ui {

class ScrollBarCtrl {
 public:
  ScrollBarCtrl(int bar, QWidget* parent);
  ~ScrollBarCtrl();
  ScrollBarCtrl(const ScrollBarCtrl&) = delete;
  ScrollBarCtrl& operator=(const ScrollBarCtrl&) = delete;

  int Bar() const { return bar_; }
  void SetScrollInfo(const ScrollInfo& info);
  ScrollInfo GetScrollInfo() const;
  int SetScrollPos(int pos);
  int GetScrollPos() const;
  // Acts as the user would: the listeners get the code (and, for the thumb
  // codes, the position).
  void Scroll(int code, int thumbPos = 0);

  void AddListener(View* view);
  void RemoveListener(View* view);
  QScrollBar* Widget() const;

 private:
  void Deliver(int code, int pos);
  int bar_;
  ScrollInfo info_;
  std::vector<View*> listeners_;
  // Guarded: the bar goes with its parent widget when that is deleted first.
  QPointer<QScrollBar> widget_;
  bool setting_ = false;
};

}  // namespace platform::ui
