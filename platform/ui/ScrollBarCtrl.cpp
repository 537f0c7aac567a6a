/*
 * Turns a Qt scroll bar's user actions into scroll codes for the listening views, while info_
 * keeps the range, page and position that count. An action signal becomes a code, Deliver hands it
 * to each listener, and a view answers through SetScrollPos or SetScrollInfo, which alone change
 * the recorded position. setting_ marks the widget calls made there, so that they do not come back
 * as user actions.
 */
#include "platform/ui/ScrollBarCtrl.h"

#include <QPointer>
#include <QScrollBar>

#include <algorithm>

#include "platform/ui/Messages.h"

namespace platform::ui {

ScrollBarCtrl::ScrollBarCtrl(int bar, QWidget* parent)
    : bar_(bar), widget_(new QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, parent)) {
  widget_->hide();
  QObject::connect(widget_, &QAbstractSlider::actionTriggered, widget_, [this](int action) {
    if (setting_) return;
    int code = -1;
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
      case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
      case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
      case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
      case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
      case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
      case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
      default: return;
    }
    // Read before the reset below: Qt has already moved the slider when it emits actionTriggered,
    // and it takes its value from the slider position once the handlers return.
    const int track = widget_->sliderPosition();
    // The position is the views' to set: undo the toolkit's own step.
    if (code != SB_THUMBTRACK) widget_->setSliderPosition(info_.nPos);
    Deliver(code, track);
  });
  QObject::connect(widget_, &QAbstractSlider::sliderReleased, widget_, [this] {
    Deliver(SB_THUMBPOSITION, widget_->sliderPosition());
    Deliver(SB_ENDSCROLL, 0);
  });
}

ScrollBarCtrl::~ScrollBarCtrl() {
  for (View* v : listeners_) v->SetSharedScrollBar(bar_, nullptr);
  delete widget_;
}

QScrollBar* ScrollBarCtrl::Widget() const { return widget_; }

// Brings the position into range: with limits 0 to 99 and a page of 20, top is 99 - 19 = 80, so a
// position of 95 becomes 80. An inverted range shrinks to nMin alone.
void ScrollBarCtrl::SetScrollInfo(const ScrollInfo& info) {
  info_ = info;
  if (info_.nMax < info_.nMin) info_.nMax = info_.nMin;
  const int page = static_cast<int>(info_.nPage);
  // The thumb reaches max - page + 1 at most, as the system's bars do.
  const int top = std::max(info_.nMin, info_.nMax - std::max(page - 1, 0));
  info_.nPos = std::clamp(info_.nPos, info_.nMin, top);
  setting_ = true;
  widget_->setRange(info_.nMin, top);
  widget_->setPageStep(std::max(page, 1));
  widget_->setSingleStep(std::max(page / 4, 1));
  widget_->setValue(info_.nPos);
  widget_->setSliderPosition(info_.nPos);
  setting_ = false;
}

// nTrackPos is the slider's live place, which can differ from nPos while the thumb is dragged and
// no view has set the position yet.
ScrollInfo ScrollBarCtrl::GetScrollInfo() const {
  ScrollInfo i = info_;
  i.nTrackPos = widget_->sliderPosition();
  return i;
}

int ScrollBarCtrl::SetScrollPos(int pos) {
  const int previous = info_.nPos;
  ScrollInfo i = info_;
  i.nPos = pos;
  SetScrollInfo(i);
  return previous;
}

int ScrollBarCtrl::GetScrollPos() const { return info_.nPos; }

void ScrollBarCtrl::Scroll(int code, int thumbPos) { Deliver(code, thumbPos); }

void ScrollBarCtrl::Deliver(int code, int pos) {
  const std::vector<View*> views = listeners_;  // a handler may change the listeners
  for (View* v : views) {
    if (bar_ == SB_HORZ) v->OnHScroll(code, pos);
    else v->OnVScroll(code, pos);
  }
}

void ScrollBarCtrl::AddListener(View* view) {
  if (std::find(listeners_.begin(), listeners_.end(), view) == listeners_.end()) listeners_.push_back(view);
}

void ScrollBarCtrl::RemoveListener(View* view) { std::erase(listeners_, view); }

}  // namespace platform::ui
