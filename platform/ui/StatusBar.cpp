/*
 * Draws a status bar of text panes that can grow to several rows when the one stretching pane's
 * text does not fit beside the others. Changes to panes, font or width run Fit, which sets the
 * widget's height from RowsWanted; Layout then fills rects_ and each pane's shown text, and
 * painting goes through Render to OnPaint and DrawPane. RowsWanted, FixedRows and Layout repeat
 * the same pane arithmetic and must stay in step. The width of a fixed pane is set apart from its
 * text, so a new text does not move the others.
 */
#include "platform/ui/StatusBar.h"

#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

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
// However narrow the window, a bar takes at most this many rows: the room
// above it belongs to the window's own contents.
constexpr int kMaxRows = 3;

// Breaks a text into lines no wider than `width`: at its runs of three or
// more blanks (the separators between a status line's readings), each new
// line starting with one blank as the text does; a reading wider than a
// line stays whole.
std::vector<std::string> WrapAtBlanks(const std::string& text, int width, draw::DrawingContext& dc) {
  // separators[i] stands between items[i] and items[i + 1]. A trailing run of blanks is stored as
  // a separator with no item after it and so drops out. An empty text gives one empty item, so
  // items.front() below has something to return.
  std::vector<std::string> items, separators;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t run = text.find("   ", at);
    if (run == std::string::npos) {
      items.push_back(text.substr(at));
      break;
    }
    items.push_back(text.substr(at, run - at));
    std::size_t end = text.find_first_not_of(' ', run);
    if (end == std::string::npos) end = text.size();
    separators.push_back(text.substr(run, end - run));
    at = end;
    if (at == text.size()) break;
  }
  std::vector<std::string> lines{items.front()};
  for (std::size_t i = 1; i < items.size(); ++i) {
    const std::string joined = lines.back() + separators[i - 1] + items[i];
    if (dc.GetTextExtent(joined).cx <= width) lines.back() = joined;
    else lines.push_back(" " + items[i]);
  }
  return lines;
}

class StatusWidget : public QWidget {
 public:
  StatusWidget(StatusBar& bar, QWidget* parent) : QWidget(parent), bar_(bar) {
    // Qt then skips clearing the background, which OnPaint must therefore fill completely.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  StatusBar& bar_;

 protected:
  void resizeEvent(QResizeEvent*) override { bar_.Fit(true); }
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

// The widget holds a reference to this bar and must not outlive it; the guarded pointer is null if
// the parent has already deleted it.
StatusBar::~StatusBar() { delete d_->widget.data(); }

void StatusBar::Create(FrameWindow& frame, QWidget* parent, int barId) {
  frame_ = &frame;
  barId_ = barId;
  auto* w = new StatusWidget(*this, parent);
  draw::DrawingContext measure;
  measure.SelectFont(font_);
  rowHeight_ = measure.GetTextMetrics().height + 8;
  w->setFixedHeight(rowHeight_ * rows_);
  d_->widget = w;
}

void StatusBar::SetFont(const draw::Font& font) {
  font_ = font;
  draw::DrawingContext dc;
  dc.SelectFont(font_);
  rowHeight_ = dc.GetTextMetrics().height + 8;
  if (QWidget* w = d_->widget.data()) w->setFixedHeight(rowHeight_ * rows_);
  for (Pane& p : panes_)
    if (p.id != ID_SEPARATOR) p.width = dc.GetTextExtent(LoadString(p.id)).cx;
  // Layout's stored result is keyed by width, rows and text but not by font, pane widths or
  // styles, so a change of those has to drop it by hand.
  wrapped_.valid = false;
  Fit(true);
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
  wrapped_.valid = false;
  Fit(true);
  Layout();
  Invalidate();
  return true;
}

draw::Font StatusBar::PaneTextFont(int) const { return font_; }

// Gives an index only when exactly one pane stretches; -1 stands for none and for several alike,
// and sends callers to the one-row layout.
int StatusBar::StretchIndex() const {
  int found = -1;
  for (int i = 0; i < GetCount(); ++i) {
    if (!(panes_[i].style & SBPS_STRETCH)) continue;
    if (found >= 0) return -1;  // several share the room: they stay in one row
    found = i;
  }
  return found;
}

std::vector<std::string> StatusBar::Wrapped(int index, int width) const {
  draw::DrawingContext dc;
  dc.SelectFont(PaneTextFont(index));
  return WrapAtBlanks(panes_[index].text, width, dc);
}

// Counts the rows the fixed panes need, filling each in turn. With avail 100 and three panes of
// width 30, each takes 30 + 8 + 2 = 40, so two fit and the third opens a second row. A pane wider
// than avail gets a row to itself; with no fixed panes the result is 0.
int StatusBar::FixedRows(int avail) const {
  int rows = 0, used = 0;
  for (const Pane& p : panes_) {
    if (p.style & SBPS_STRETCH) continue;
    const int w = p.width + 2 * kTextPad + kGap;
    if (rows == 0 || (used + w > avail && used > 0)) {
      ++rows;
      used = 0;
    }
    used += w;
  }
  return rows;
}

// A window 418 wide leaves avail 400. Two fixed panes of 40 take 100, so a text of 350, or 358
// with padding, does not fit in the remaining 300; with the fixed panes moved below, it fits on
// one line and the answer is 1 + 1 = 2 rows.
int StatusBar::RowsWanted(int width) const {
  const int stretch = StretchIndex();
  const int avail = width - kGap - kGripWidth;
  if (stretch < 0 || avail <= 0) return 1;
  int fixed = 0;
  for (const Pane& p : panes_)
    if (!(p.style & SBPS_STRETCH)) fixed += p.width + 2 * kTextPad + kGap;
  draw::DrawingContext dc;
  dc.SelectFont(PaneTextFont(stretch));
  const Pane& s = panes_[stretch];
  const int text = std::max(s.width, dc.GetTextExtent(s.text).cx) + 2 * kTextPad;
  if (text <= avail - fixed) return 1;
  const int lines = static_cast<int>(Wrapped(stretch, avail - 2 * kTextPad).size());
  return std::clamp(lines + FixedRows(avail), 1, kMaxRows);
}

// SetPaneText passes false, so a changing text can raise the bar but not lower it; it comes back
// down at the next resize, font or pane change.
void StatusBar::Fit(bool mayShrink) {
  QWidget* w = Widget();
  if (w == nullptr || w->width() <= 0 || rowHeight_ <= 0) return;
  const int wanted = RowsWanted(w->width());
  if (wanted > rows_ || (mayShrink && wanted < rows_)) {
    // Stored before the height is set, so the resize event this raises finds wanted equal to rows_
    // and stops; RowsWanted does not depend on the height.
    rows_ = wanted;
    w->setFixedHeight(rowHeight_ * rows_);
  }
}

void StatusBar::Layout() {
  const Rect client = GetClientRect();
  const int stretch = StretchIndex();
  if (rows_ > 1 && stretch >= 0) {
    // Laid out again only when the width, the rows or the broken text
    // changed (the bar asks for its rectangles many times a paint).
    for (int i = 0; i < GetCount(); ++i)
      if (i != stretch) panes_[i].shown = panes_[i].text;
    // The other panes' texts are not in this test: they were copied just above, and as their
    // widths do not follow their text, the rectangles still hold.
    if (wrapped_.valid && wrapped_.width == client.right && wrapped_.rows == rows_ &&
        wrapped_.text == panes_[stretch].text && rects_.size() == panes_.size())
      return;
    wrapped_ = {true, client.right, rows_, panes_[stretch].text};
    rects_.assign(panes_.size(), Rect{});
    // The stretching pane over the rows above, the others below it, each
    // row of them against the right end.
    const int avail = std::max(1, client.right - kGap - kGripWidth);
    const int fixedRows = FixedRows(avail);
    const int textRows = std::max(1, rows_ - fixedRows);
    auto rowTop = [this](int row) { return row * rowHeight_ + 2; };
    rects_[stretch] = Rect{0, rowTop(0), avail, std::max(rowTop(0), textRows * rowHeight_ - 1)};
    std::vector<std::string> lines = Wrapped(stretch, avail - 2 * kTextPad);
    if (static_cast<int>(lines.size()) > textRows) lines.resize(static_cast<std::size_t>(textRows));
    std::string shown;
    for (const std::string& line : lines) shown += (shown.empty() ? "" : "\n") + line;
    panes_[stretch].shown = shown;
    std::vector<std::vector<int>> rows(1);
    int used = 0;
    for (int i = 0; i < GetCount(); ++i) {
      if (i == stretch) continue;
      const int w = panes_[i].width + 2 * kTextPad + kGap;
      // Must break where FixedRows does, or the rows placed here would not match those counted
      // there. The test of used keeps a first pane that is too wide in the first row instead of
      // leaving that row empty.
      if (used + w > avail && used > 0) {
        rows.emplace_back();
        used = 0;
      }
      rows.back().push_back(i);
      used += w;
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
      int width = 0;
      for (int i : rows[r]) width += panes_[i].width + 2 * kTextPad + kGap;
      // width counts a gap after the last pane, given back here so that the row ends at avail: for
      // avail 400 and two panes of 48 plus gap, x is 302 and they cover 302 to 350 and 352 to 400.
      int x = std::max(0, avail - width + kGap);
      const int row = textRows + static_cast<int>(r);
      for (int i : rows[r]) {
        const int w = panes_[i].width + 2 * kTextPad;
        rects_[i] = Rect{x, rowTop(row), x + w, (row + 1) * rowHeight_ - 1};
        x += w + kGap;
      }
    }
    return;
  }
  // The rectangles below overwrite the several-row ones, so a return to several rows has to lay
  // out afresh.
  wrapped_.valid = false;
  rects_.assign(panes_.size(), Rect{});
  for (Pane& p : panes_) p.shown = p.text;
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
  if (panes_[index].style & SBPS_STRETCH) Fit(false);
  if (update) Invalidate();
  return true;
}

std::string StatusBar::GetPaneText(int index) const {
  return index >= 0 && index < GetCount() ? panes_[index].text : std::string();
}

std::string StatusBar::GetPaneShownText(int index) const {
  if (index < 0 || index >= GetCount()) return std::string();
  // SetPaneText does not lay out, so shown may still hold the former text; Layout writes members,
  // hence the cast.
  const_cast<StatusBar*>(this)->Layout();
  return panes_[index].shown;
}

void StatusBar::SetPaneInfo(int index, int id, unsigned style, int width) {
  if (index < 0 || index >= GetCount()) return;
  panes_[index].id = id;
  panes_[index].style = style;
  panes_[index].width = std::max(0, width);
  wrapped_.valid = false;
  Fit(true);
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
  wrapped_.valid = false;
  Fit(true);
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
  // OnPaint and DrawPane index rects_ without a check and rely on this call having given it one
  // entry per pane.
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
      // The drawing position carries over: shadow runs up the left side and along the top, and
      // light goes on from there down the right and back along the bottom, which gives a sunken
      // edge.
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
    // k takes 3, 7, 11 and 15, giving four diagonal pairs of a light and a dark line within the
    // kGripWidth units set aside at the right end.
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
  // One line per row of the pane.
  const std::string& shown = panes_[index].shown;
  std::size_t from = 0;
  for (int row = 0; from <= shown.size(); ++row) {
    const std::size_t end = std::min(shown.find('\n', from), shown.size());
    draw::Rect line = inside;
    // A text without a break is centred in the whole pane, however many rows that covers. With
    // breaks, each line gets its own row: for r.top 2 and rowHeight_ 24, the second runs from 27
    // to 47.
    if (shown.find('\n') != std::string::npos) {
      line.top = r.top + row * rowHeight_ + 1;
      line.bottom = line.top + rowHeight_ - 4;
    }
    dc.DrawText(shown.substr(from, end - from), line,
                draw::DT_LEFT | draw::DT_VCENTER | draw::DT_SINGLELINE | draw::DT_NOPREFIX);
    from = end + 1;
  }
}

}  // namespace platform::ui
