/*
 * Keeps a scroll range per axis in step with the picture and client sizes and turns scroll codes
 * into clamped positions. SetScrollSizes and OnSize each store one side of that comparison and
 * then run UpdateBars; the two bar handlers share Apply, which moves the position and repaints
 * only if it changed.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>

#include "platform/ui/Messages.h"

namespace platform::ui {

using platform::draw::Point;
using platform::draw::Size;

void ScrollView::SetScrollSizes(Size total, Size page, Size line) {
  total_ = Size{std::max(0, total.cx), std::max(0, total.cy)};
  // A total of 2000 gives a page of 200 and a line of 20; a total under 10 gives a page of 0,
  // which Apply raises to 1.
  page_ = Size{page.cx > 0 ? page.cx : total_.cx / 10, page.cy > 0 ? page.cy : total_.cy / 10};
  line_ = Size{line.cx > 0 ? line.cx : std::max(1, total_.cx / 100), line.cy > 0 ? line.cy : std::max(1, total_.cy / 100)};
  UpdateBars();
}

Point ScrollView::GetScrollPosition() const { return Point{GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT)}; }

void ScrollView::ScrollToPosition(Point p) {
  SetScrollPos(SB_HORZ, p.x);
  SetScrollPos(SB_VERT, p.y);
  Invalidate();
}

void ScrollView::OnSize(int type, int cx, int cy) {
  View::OnSize(type, cx, cy);
  client_ = Size{cx, cy};
  UpdateBars();
}

void ScrollView::UpdateBars() {
  const int extent[2] = {total_.cx, total_.cy};
  const int window[2] = {client_.cx, client_.cy};
  // The bar code indexes both arrays, so SB_HORZ and SB_VERT must be 0 and 1. A 1000-unit picture
  // in a 300-unit window gets nMax 999 and page 300.
  for (int bar : {SB_HORZ, SB_VERT}) {
    ScrollInfo i = GetScrollInfo(bar);
    i.nMin = 0;
    i.nMax = std::max(0, extent[bar] - 1);
    i.nPage = static_cast<unsigned>(std::max(0, window[bar]));
    SetScrollInfo(bar, i);
    ShowScrollBar(bar, extent[bar] > window[bar]);
  }
}

void ScrollView::Apply(int bar, int code, int pos) {
  const ScrollInfo i = GetScrollInfo(bar);
  const int line = bar == SB_HORZ ? line_.cx : line_.cy;
  const int page = bar == SB_HORZ ? std::max(page_.cx, 1) : std::max(page_.cy, 1);
  int p = i.nPos;
  switch (code) {
    case SB_LINEUP: p -= line; break;
    case SB_LINEDOWN: p += line; break;
    case SB_PAGEUP: p -= page; break;
    case SB_PAGEDOWN: p += page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: p = pos; break;
    case SB_TOP: p = i.nMin; break;
    case SB_BOTTOM: p = i.nMax; break;
    default: return;
  }
  // With nMax 999 and page 300 the furthest position is 700, which is also where SB_BOTTOM's 999
  // ends up.
  const int top = std::max(i.nMin, i.nMax - static_cast<int>(i.nPage) + 1);
  p = std::clamp(p, i.nMin, top);
  if (p != i.nPos) {
    SetScrollPos(bar, p);
    Invalidate();
  }
}

void ScrollView::OnHScroll(int code, int pos) { Apply(SB_HORZ, code, pos); }
void ScrollView::OnVScroll(int code, int pos) { Apply(SB_VERT, code, pos); }

}  // namespace platform::ui
