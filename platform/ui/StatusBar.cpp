#include "platform/ui/StatusBar.h"

#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>

#include "platform/draw/BitmapImage.h"
#include "platform/draw/SystemColours.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/Resources.h"

namespace platform::ui {

namespace draw = platform::draw;

namespace {

constexpr int kGap = 2;        // between panes
constexpr int kTextPad = 4;    // each side of a pane's text
constexpr int kGripWidth = 16;

class StatusWidget : public QWidget {
 public:
  StatusWidget(StatusBar& bar, QWidget* parent) : QWidget(parent), bar_(bar) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  StatusBar& bar_;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (width() <= 0 || height() <= 0) return;
    if (bitmap_.Width() != width() || bitmap_.Height() != height()) bitmap_ = draw::Bitmap(width(), height());
    bar_.Render(bitmap_);
    QPainter p(this);
    p.drawImage(0, 0, draw::ImageView(bitmap_));
  }

 private:
  draw::Bitmap bitmap_;
};

}  // namespace

struct StatusBar::Private {
  QPointer<StatusWidget> widget;
};

StatusBar::StatusBar() : font_(draw::Font::Stock(draw::DEFAULT_GUI_FONT)), d_(std::make_unique<Private>()) {}

StatusBar::~StatusBar() { delete d_->widget.data(); }

void StatusBar::Create(FrameWindow& frame, QWidget* parent, int barId) {
  frame_ = &frame;
  barId_ = barId;
  auto* w = new StatusWidget(*this, parent);
  draw::DrawingContext measure;
  measure.SelectFont(font_);
  w->setFixedHeight(measure.GetTextMetrics().height + 8);
  d_->widget = w;
}

void StatusBar::SetFont(const draw::Font& font) {
  font_ = font;
  draw::DrawingContext dc;
  dc.SelectFont(font_);
  if (QWidget* w = d_->widget.data()) w->setFixedHeight(dc.GetTextMetrics().height + 8);
  for (Pane& p : panes_)
    if (p.id != ID_SEPARATOR) p.width = dc.GetTextExtent(LoadString(p.id)).cx;
  Layout();
  Invalidate();
}

QWidget* StatusBar::Widget() const { return d_->widget.data(); }

bool StatusBar::SetIndicators(std::span<const int> ids) {
  panes_.clear();
  draw::DrawingContext dc;
  dc.SelectFont(font_);
  for (int id : ids) {
    Pane p;
    p.id = id;
    if (id != ID_SEPARATOR) {
      p.text = LoadString(id);
      p.width = dc.GetTextExtent(p.text).cx;
    }
    panes_.push_back(std::move(p));
  }
  if (!panes_.empty()) panes_.front().style |= SBPS_STRETCH | SBPS_NOBORDERS;
  Layout();
  Invalidate();
  return true;
}

void StatusBar::Layout() {
  rects_.assign(panes_.size(), Rect{});
  const Rect client = GetClientRect();
  const int top = 2, bottom = std::max(top, client.bottom - 1);
  int fixed = 0, stretchers = 0;
  for (const Pane& p : panes_) {
    if (p.style & SBPS_STRETCH) ++stretchers;
    else fixed += p.width + 2 * kTextPad + kGap;
  }
  const int room = std::max(0, client.right - kGap - kGripWidth - fixed);
  int x = 0;
  for (std::size_t i = 0; i < panes_.size(); ++i) {
    const Pane& p = panes_[i];
    const int w = (p.style & SBPS_STRETCH) ? std::max(p.width + 2 * kTextPad, room / std::max(1, stretchers))
                                           : p.width + 2 * kTextPad;
    rects_[i] = Rect{x, top, x + w, bottom};
    x += w + kGap;
  }
}

int StatusBar::CommandToIndex(int id) const {
  for (int i = 0; i < GetCount(); ++i)
    if (panes_[i].id == id) return i;
  return -1;
}

int StatusBar::GetItemID(int index) const { return index >= 0 && index < GetCount() ? panes_[index].id : 0; }

bool StatusBar::SetPaneText(int index, const std::string& text, bool update) {
  if (index < 0 || index >= GetCount()) return false;
  // The same text again repaints nothing: callers set their panes on every
  // periodic update, changed or not.
  if (panes_[index].text == text) return true;
  panes_[index].text = text;
  if (update) Invalidate();
  return true;
}

std::string StatusBar::GetPaneText(int index) const {
  return index >= 0 && index < GetCount() ? panes_[index].text : std::string();
}

void StatusBar::SetPaneInfo(int index, int id, unsigned style, int width) {
  if (index < 0 || index >= GetCount()) return;
  panes_[index].id = id;
  panes_[index].style = style;
  panes_[index].width = std::max(0, width);
  Layout();
  Invalidate();
}

void StatusBar::GetPaneInfo(int index, int& id, unsigned& style, int& width) const {
  if (index < 0 || index >= GetCount()) return;
  id = panes_[index].id;
  style = panes_[index].style;
  width = panes_[index].width;
}

unsigned StatusBar::GetPaneStyle(int index) const { return index >= 0 && index < GetCount() ? panes_[index].style : 0; }

void StatusBar::SetPaneStyle(int index, unsigned style) {
  if (index < 0 || index >= GetCount()) return;
  panes_[index].style = style;
  Layout();
  Invalidate();
}

Rect StatusBar::GetItemRect(int index) const {
  const_cast<StatusBar*>(this)->Layout();
  return index >= 0 && index < static_cast<int>(rects_.size()) ? rects_[index] : Rect{};
}

Rect StatusBar::GetClientRect() const {
  QWidget* w = Widget();
  return w != nullptr ? Rect{0, 0, w->width(), w->height()} : Rect{};
}

bool StatusBar::IsVisible() const { return Widget() != nullptr && !Widget()->isHidden(); }

bool StatusBar::IsFrameMaximized() const { return frame_ != nullptr && frame_->IsZoomed(); }

void StatusBar::Invalidate() {
  if (QWidget* w = Widget()) w->update();
}

void StatusBar::Render(draw::Bitmap& bitmap) {
  ++paints_;
  Layout();
  draw::DrawingContext dc(bitmap);
  OnPaint(dc);
}

void StatusBar::OnPaint(draw::DrawingContext& dc) {
  const Rect client = GetClientRect();
  dc.FillSolidRect({client.left, client.top, client.right, client.bottom}, draw::GetSysColor(draw::COLOR_BTNFACE));
  const draw::Pen shadow(draw::PS_SOLID, 1, draw::GetSysColor(draw::COLOR_BTNSHADOW));
  const draw::Pen light(draw::PS_SOLID, 1, draw::GetSysColor(draw::COLOR_BTNHIGHLIGHT));
  for (int i = 0; i < GetCount(); ++i) {
    const Rect r = rects_[i];
    if (!(panes_[i].style & SBPS_NOBORDERS)) {
      dc.SelectPen(shadow);
      dc.MoveTo(r.left, r.bottom - 1);
      dc.LineTo(r.left, r.top);
      dc.LineTo(r.right - 1, r.top);
      dc.SelectPen(light);
      dc.LineTo(r.right - 1, r.bottom - 1);
      dc.LineTo(r.left, r.bottom - 1);
    }
    DrawPane(i, dc);
  }
  if (!IsFrameMaximized()) {
    for (int k = 3; k <= 15; k += 4) {
      dc.SelectPen(light);
      dc.MoveTo(client.right - k, client.bottom);
      dc.LineTo(client.right, client.bottom - k);
      dc.SelectPen(shadow);
      dc.MoveTo(client.right - k + 1, client.bottom);
      dc.LineTo(client.right, client.bottom - k + 1);
    }
  }
}

void StatusBar::DrawPane(int index, draw::DrawingContext& dc) {
  const Rect r = rects_[index];
  draw::Rect inside{r.left + kTextPad, r.top + 1, r.right - kTextPad, r.bottom - 1};
  dc.SelectFont(font_);
  dc.SetBkMode(draw::TRANSPARENT);
  dc.SetTextColor((panes_[index].style & SBPS_DISABLED) ? draw::GetSysColor(draw::COLOR_GRAYTEXT)
                                                         : draw::GetSysColor(draw::COLOR_BTNTEXT));
  dc.DrawText(panes_[index].text, inside, draw::DT_LEFT | draw::DT_VCENTER | draw::DT_SINGLELINE | draw::DT_NOPREFIX);
}

}  // namespace platform::ui
