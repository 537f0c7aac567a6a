/*
 * Lays out a grid of pane widgets with draggable gaps between them and, by style, scroll bars
 * shared along a column or row. CreateStatic must come first, as it builds the panes and bars that
 * views and nested splitters are put into. Resizing, dragging and filling a pane all end in
 * RecalcLayout, which has Lay share out the lengths and then places the widgets; a nested splitter
 * is resized by its parent's pass and so lays itself out in turn.
 */
#include "platform/ui/Splitter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

#include "platform/draw/SystemColours.h"
#include "platform/ui/ScrollBarCtrl.h"
#include "platform/ui/View.h"
#include "platform/ui/WindowImpl.h"

namespace platform::ui {

namespace {

// The widget behind the panes: what they leave uncovered shows its painted face, and mouse events
// there find or move a bar. drag_ holds the bar caught at the press, so the drag goes on when the
// pointer leaves the bar; -1 means none.
class SplitterWidget : public QWidget {
 public:
  SplitterWidget(Splitter& splitter, QWidget* parent) : QWidget(parent), splitter_(splitter) {}
  std::function<void()> onResize;
  std::function<std::pair<int, int>(QPoint)> hitBar;  // (0 row bar / 1 column bar / -1, index)

 protected:
  void resizeEvent(QResizeEvent*) override {
    if (onResize) onResize();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const auto face = platform::draw::GetSysColor(platform::draw::COLOR_BTNFACE);
    p.fillRect(rect(), QColor(platform::draw::GetRValue(face), platform::draw::GetGValue(face),
                              platform::draw::GetBValue(face)));
  }
  void mousePressEvent(QMouseEvent* e) override {
    drag_ = hitBar ? hitBar(e->position().toPoint()) : std::pair<int, int>{-1, 0};
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    const QPoint p = e->position().toPoint();
    if (drag_.first >= 0) {
      splitter_.DragBar(drag_.first == 0, drag_.second, drag_.first == 0 ? p.y() : p.x());
      return;
    }
    const auto over = hitBar ? hitBar(p) : std::pair<int, int>{-1, 0};
    setCursor(over.first == 0 ? Qt::SplitVCursor : over.first == 1 ? Qt::SplitHCursor : Qt::ArrowCursor);
  }
  void mouseReleaseEvent(QMouseEvent*) override { drag_ = {-1, 0}; }

 private:
  Splitter& splitter_;
  std::pair<int, int> drag_{-1, 0};
};

}  // namespace

struct Splitter::Private {
  QPointer<SplitterWidget> widget;
  std::vector<QPointer<QWidget>> panes;  // row-major
  std::vector<Window*> content;          // the view or nested splitter of each pane
  std::vector<std::unique_ptr<ScrollBarCtrl>> hbars, vbars;
};

Splitter::Splitter() : d_(std::make_unique<Private>()) {}

Splitter::~Splitter() {
  Impl().alive = false;
  // Destroying the bars here makes each one hand its listening views a null shared bar before the
  // Window base is torn down.
  d_->hbars.clear();
  d_->vbars.clear();
}

bool Splitter::CreateStatic(QWidget* parent, int rows, int cols, unsigned style) {
  if (HasWindow() || rows < 1 || cols < 1 || rows > 16 || cols > 16) return false;
  style_ = style;
  rows_.assign(rows, Track{});
  cols_.assign(cols, Track{});
  auto* w = new SplitterWidget(*this, parent);
  // Without tracking, moves arrive only with a button down and the cursor would not change over a
  // bar.
  w->setMouseTracking(true);
  d_->widget = w;
  Impl().Attach(w, w);
  for (int i = 0; i < rows * cols; ++i) {
    auto* pane = new QWidget(w);
    d_->panes.emplace_back(pane);
    d_->content.push_back(nullptr);
  }
  if (style & WS_HSCROLL)
    for (int c = 0; c < cols; ++c) d_->hbars.push_back(std::make_unique<ScrollBarCtrl>(SB_HORZ, w));
  if (style & WS_VSCROLL)
    for (int r = 0; r < rows; ++r) d_->vbars.push_back(std::make_unique<ScrollBarCtrl>(SB_VERT, w));
  // Set only once the panes and bars exist, since RecalcLayout indexes them all and showing the
  // widget can bring a resize at once.
  w->onResize = [this] { RecalcLayout(); };
  // Walks the same offsets as RecalcLayout, so the two must agree. With a first row 80 high, its
  // bar covers y 80 to 89; a hidden row takes no room and has no bar. Rows are tried first, so
  // where a row bar and a column bar cross, the row bar is caught.
  w->hitBar = [this](QPoint p) -> std::pair<int, int> {
    int y = 0;
    for (std::size_t r = 0; r + 1 < rows_.size(); ++r) {
      y += rows_[r].current;
      if (rows_[r].current > 0 && p.y() >= y && p.y() < y + kBarSize) return {0, static_cast<int>(r)};
      if (rows_[r].current > 0) y += kBarSize;
    }
    int x = 0;
    for (std::size_t c = 0; c + 1 < cols_.size(); ++c) {
      x += cols_[c].current;
      if (cols_[c].current > 0 && p.x() >= x && p.x() < x + kBarSize) return {1, static_cast<int>(c)};
      if (cols_[c].current > 0) x += kBarSize;
    }
    return {-1, 0};
  };
  Impl().ready = true;
  w->show();
  return true;
}

bool Splitter::CreateStatic(Splitter& parent, int row, int col, int rows, int cols, unsigned style) {
  QWidget* pane = parent.PaneParent(row, col);
  if (pane == nullptr || !CreateStatic(pane, rows, cols, style)) return false;
  parent.d_->content[row * parent.GetColumnCount() + col] = this;
  parent.RecalcLayout();
  return true;
}

bool Splitter::CreateView(int row, int col, View& view) {
  QWidget* pane = PaneParent(row, col);
  if (pane == nullptr || !view.Create(pane)) return false;
  d_->content[row * GetColumnCount() + col] = &view;
  // Horizontal bars go by column and vertical ones by row, matching the order CreateStatic built
  // them in.
  if (!d_->hbars.empty()) view.SetSharedScrollBar(SB_HORZ, d_->hbars[col].get());
  if (!d_->vbars.empty()) view.SetSharedScrollBar(SB_VERT, d_->vbars[row].get());
  RecalcLayout();
  return true;
}

QWidget* Splitter::PaneParent(int row, int col) const {
  if (row < 0 || col < 0 || row >= GetRowCount() || col >= GetColumnCount()) return nullptr;
  return d_->panes[row * GetColumnCount() + col].data();
}

Window* Splitter::GetPane(int row, int col) const {
  if (row < 0 || col < 0 || row >= GetRowCount() || col >= GetColumnCount()) return nullptr;
  return d_->content[row * GetColumnCount() + col];
}

ScrollBarCtrl* Splitter::GetScrollBar(int bar, int index) const {
  const auto& bars = bar == SB_HORZ ? d_->hbars : d_->vbars;
  return index >= 0 && index < static_cast<int>(bars.size()) ? bars[index].get() : nullptr;
}

// Takes effect at the next RecalcLayout; the current size stays as it was until then.
void Splitter::SetRowInfo(int row, int ideal, int minimum) {
  if (row < 0 || row >= GetRowCount()) return;
  rows_[row].ideal = std::max(0, ideal);
  rows_[row].minimum = std::max(0, minimum);
}

void Splitter::SetColumnInfo(int col, int ideal, int minimum) {
  if (col < 0 || col >= GetColumnCount()) return;
  cols_[col].ideal = std::max(0, ideal);
  cols_[col].minimum = std::max(0, minimum);
}

// Out of range, both outputs keep the caller's values.
void Splitter::GetRowInfo(int row, int& current, int& minimum) const {
  if (row < 0 || row >= GetRowCount()) return;
  current = rows_[row].current;
  minimum = rows_[row].minimum;
}

void Splitter::GetColumnInfo(int col, int& current, int& minimum) const {
  if (col < 0 || col >= GetColumnCount()) return;
  current = cols_[col].current;
  minimum = cols_[col].minimum;
}

int Splitter::GetRowIdeal(int row) const {
  return row >= 0 && row < GetRowCount() ? rows_[row].ideal : 0;
}

int Splitter::GetColumnIdeal(int col) const {
  return col >= 0 && col < GetColumnCount() ? cols_[col].ideal : 0;
}

// Leaves ideal untouched, so a track squeezed by a small window comes back when it grows. With 300
// units, ideals 80 and 100 and a third track, the first two take 80 and 100, two bars take 20 and
// the last gets 100. A hidden track costs no bar, and its room passes to those after it.
void Splitter::Lay(std::vector<Track>& tracks, int total) {
  int left = std::max(0, total);
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    Track& t = tracks[i];
    const bool last = i + 1 == tracks.size();
    int size = last ? left : std::min(t.ideal, left);
    if (size < t.minimum || size <= 0) size = 0;  // too small to show: hidden
    t.current = size;
    left -= size;
    if (size > 0 && !last) left = std::max(0, left - kBarSize);
  }
}

void Splitter::RecalcLayout() {
  SplitterWidget* w = d_->widget;
  if (w == nullptr) return;
  const int barH = d_->hbars.empty() ? 0 : d_->hbars.front()->Widget()->sizeHint().height();
  const int barV = d_->vbars.empty() ? 0 : d_->vbars.front()->Widget()->sizeHint().width();
  Lay(rows_, w->height() - barH);
  Lay(cols_, w->width() - barV);
  int y = 0;
  for (int r = 0; r < GetRowCount(); ++r) {
    int x = 0;
    for (int c = 0; c < GetColumnCount(); ++c) {
      QWidget* pane = d_->panes[r * GetColumnCount() + c];
      const bool shown = rows_[r].current > 0 && cols_[c].current > 0;
      pane->setVisible(shown);
      if (shown) {
        pane->setGeometry(x, y, cols_[c].current, rows_[r].current);
        // The view or nested splitter fills its pane; the resize event of a nested one runs its
        // own RecalcLayout.
        for (QObject* child : pane->children())
          if (auto* cw = qobject_cast<QWidget*>(child)) cw->setGeometry(0, 0, cols_[c].current, rows_[r].current);
      }
      if (r == 0 && !d_->hbars.empty()) {
        QScrollBar* bar = d_->hbars[c]->Widget();
        bar->setVisible(cols_[c].current > 0);
        bar->setGeometry(x, w->height() - barH, cols_[c].current, barH);
      }
      if (cols_[c].current > 0) x += cols_[c].current + kBarSize;
    }
    if (!d_->vbars.empty()) {
      QScrollBar* bar = d_->vbars[r]->Widget();
      bar->setVisible(rows_[r].current > 0);
      bar->setGeometry(w->width() - barV, y, barV, rows_[r].current);
    }
    if (rows_[r].current > 0) y += rows_[r].current + kBarSize;
  }
}

// Turns a pointer position into an ideal size by taking off the start of the dragged track: with a
// first track of 80, moving bar 1 to 150 gives 150 - 90 = 60. The last track has no bar after it,
// and a result below the minimum hides the track.
void Splitter::DragBar(bool rowBar, int index, int position) {
  auto& tracks = rowBar ? rows_ : cols_;
  if (index < 0 || index + 1 >= static_cast<int>(tracks.size())) return;
  int start = 0;
  for (int i = 0; i < index; ++i)
    if (tracks[i].current > 0) start += tracks[i].current + kBarSize;
  tracks[index].ideal = std::max(0, position - start);
  RecalcLayout();
  if (onDrag_) onDrag_();
}

}  // namespace platform::ui
