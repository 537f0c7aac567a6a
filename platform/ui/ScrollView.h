#pragma once
// A view over a picture larger than its window: total, page and line sizes,
// scroll bars that follow the window size, and the scroll codes applied to the
// position (line and page steps, thumb position and tracking, top and bottom),
// which stays within the picture. OnDraw draws with the position subtracted.

#include "platform/ui/View.h"

namespace platform::ui {

class ScrollView : public View {
 public:
  // page and line of 0 take a tenth and a hundredth of the total.
  void SetScrollSizes(platform::draw::Size total, platform::draw::Size page = {}, platform::draw::Size line = {});
  platform::draw::Size GetTotalSize() const { return total_; }
  platform::draw::Point GetScrollPosition() const;
  void ScrollToPosition(platform::draw::Point p);

  void OnSize(int type, int cx, int cy) override;
  void OnHScroll(int code, int pos) override;
  void OnVScroll(int code, int pos) override;

 private:
  void UpdateBars();
  void Apply(int bar, int code, int pos);
  platform::draw::Size total_, page_, line_, client_;
};

}  // namespace platform::ui
