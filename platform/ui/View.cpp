/*
 * Binds a View to the Qt widget that stands for it on screen. ViewWidget turns Qt events into
 * calls on the view's virtual handlers, with client pixel positions and MK_ flags, and drops them
 * once the view is no longer alive. A resize goes through Relayout, which takes the view's own
 * scroll bars off the client area, to Resized, which remakes the surface before OnSize. Painting
 * shows either the bitmap from Picture or what OnDraw leaves in screen_, then the rubber band on
 * top. Create has to succeed before the calls that need a widget have any effect.
 */
#include "platform/ui/View.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

#include "platform/draw/BitmapImage.h"
#include "platform/ui/Document.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/QtControls.h"
#include "platform/ui/ScrollBarCtrl.h"
#include "platform/ui/WindowImpl.h"

namespace platform::ui {

namespace draw = platform::draw;
using draw::Point;

namespace {

// The buttons are those held after the event, so the release of the left button with Shift down
// gives MK_SHIFT alone, without MK_LBUTTON.
unsigned FlagsOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  unsigned f = 0;
  if (buttons & Qt::LeftButton) f |= MK_LBUTTON;
  if (buttons & Qt::RightButton) f |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) f |= MK_MBUTTON;
  if (mods & Qt::ShiftModifier) f |= MK_SHIFT;
  if (mods & Qt::ControlModifier) f |= MK_CONTROL;
  return f;
}

Qt::CursorShape ShapeOf(int cursorId) {
  switch (cursorId) {
    case IDC_CROSS: return Qt::CrossCursor;
    case IDC_IBEAM: return Qt::IBeamCursor;
    case IDC_WAIT: return Qt::WaitCursor;
    case IDC_SIZEALL: return Qt::SizeAllCursor;
    case IDC_SIZEWE: return Qt::SizeHorCursor;
    case IDC_SIZENS: return Qt::SizeVerCursor;
    case IDC_HAND: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
  }
}

}  // namespace

class ViewWidget;

struct View::Private {
  // Qt may delete the widget along with its parent; the QPointer then turns null, which is why the
  // view's methods test it before use.
  QPointer<ViewWidget> widget;
  std::unique_ptr<ScrollBarCtrl> own[2];
  // Not owned. The view is registered as a listener on each bar held here and has to be removed
  // from it before the pointer is dropped.
  ScrollBarCtrl* shared[2] = {nullptr, nullptr};
};

// The toolkit window of a view: the client area plus the view's own scroll bars.
class ViewWidget : public QWidget {
 public:
  ViewWidget(View& view, QWidget* parent) : QWidget(parent), view_(view) {
    // Qt erases nothing before paintEvent with this attribute, so Paint has to cover the client
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt would report moves only while a button is held, and OnMouseMove could
    // not follow a hovering mouse.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
  }
  View& view_;
  // The widget's size less the view's own visible scroll bars. It is empty until the first
  // Relayout, and Paint draws nothing while it is.
  QSize client;

  // Marks the client area for repainting; the view's scroll bars repaint
  // only when they change themselves.
  void UpdateClient() {
    if (client.isEmpty())
      update();
    else
      update(QRect(QPoint(0, 0), client));
  }

  // Places the view's own bars along the bottom and right edges and gives the rest to the client.
  // In a widget of 200 by 100, bars 16 pixels thick on both sides leave a client of 184 by 84.
  // Shared bars take no room here.
  void Relayout() {
    const auto& d = view_.d_;
    // isHidden is false for a bar that was asked to show while its parent is still hidden, so room
    // is kept for it before the window first appears; isVisible would miss it.
    const bool h = d->own[SB_HORZ] && !d->own[SB_HORZ]->Widget()->isHidden();
    const bool v = d->own[SB_VERT] && !d->own[SB_VERT]->Widget()->isHidden();
    const int hh = h ? d->own[SB_HORZ]->Widget()->sizeHint().height() : 0;
    const int vw = v ? d->own[SB_VERT]->Widget()->sizeHint().width() : 0;
    if (h) d->own[SB_HORZ]->Widget()->setGeometry(0, height() - hh, width() - vw, hh);
    if (v) d->own[SB_VERT]->Widget()->setGeometry(width() - vw, 0, vw, height() - hh);
    const QSize now(std::max(0, width() - vw), std::max(0, height() - hh));
    // A fresh QSize is -1 by -1, so the first layout counts as a change even when the client comes
    // out as 0 by 0.
    if (now != client) {
      // Stored before Resized runs, because OnSize may show a scroll bar and so enter Relayout
      // again; the inner call must compare with the new size.
      client = now;
      view_.Resized(now.width(), now.height());
    }
  }

 protected:
  // The view's destructor clears this flag first. The widget is deleted later, by the base class,
  // and events sent to it meanwhile must not reach a half-destroyed view.
  bool Alive() const { return view_.Impl().alive; }
  void resizeEvent(QResizeEvent*) override {
    if (Alive()) Relayout();
  }
  void paintEvent(QPaintEvent*) override {
    if (Alive()) view_.Paint(this);
  }
  // Drops the fraction toward zero: 10.9 becomes 10 and -0.5 becomes 0.
  Point P(const QPointF& p) const { return Point{static_cast<int>(p.x()), static_cast<int>(p.y())}; }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (Alive()) view_.OnMouseMove(FlagsOf(e->buttons(), e->modifiers()), P(e->position()));
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (!Alive()) return;
    // Focus is requested before the button handler runs, so a handler can already count on the
    // view being the one clicked into. A view whose focus policy is NoFocus leaves the focus where
    // it was.
    if (focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
    const unsigned f = FlagsOf(e->buttons(), e->modifiers());
    if (e->button() == Qt::LeftButton) view_.OnLButtonDown(f, P(e->position()));
    else if (e->button() == Qt::RightButton) view_.OnRButtonDown(f, P(e->position()));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!Alive()) return;
    const unsigned f = FlagsOf(e->buttons(), e->modifiers());
    if (e->button() == Qt::LeftButton) view_.OnLButtonUp(f, P(e->position()));
    else if (e->button() == Qt::RightButton) view_.OnRButtonUp(f, P(e->position()));
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (!Alive()) return;
    const unsigned f = FlagsOf(e->buttons(), e->modifiers());
    if (e->button() == Qt::LeftButton) view_.OnLButtonDblClk(f, P(e->position()));
    else if (e->button() == Qt::RightButton) view_.OnRButtonDblClk(f, P(e->position()));
  }
  void wheelEvent(QWheelEvent* e) override {
    if (!Alive()) return;
    const Point p = P(e->position());
    // An ignored wheel event is offered by Qt to the parent widget, so a view that returns false
    // lets its surroundings scroll.
    if (!view_.OnMouseWheel(FlagsOf(e->buttons(), e->modifiers()), e->angleDelta().y(), p)) e->ignore();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (!Alive()) return;
    // The repeat argument only tells a first press (1) from an automatic repeat (2); it does not
    // count repeats.
    view_.OnKeyDown(VirtualKeyOf(e->key()), e->isAutoRepeat() ? 2 : 1, 0);
    const QString text = e->text();
    // Control characters below 0x20, such as Enter (0x0D), reach OnKeyDown only. Just the first
    // UTF-16 unit of the text is passed on.
    if (!text.isEmpty() && text.at(0).unicode() >= 0x20) view_.OnChar(text.at(0).unicode(), 1, 0);
  }
  void focusInEvent(QFocusEvent*) override {
    if (Alive()) view_.OnSetFocus();
  }
  void focusOutEvent(QFocusEvent*) override {
    if (Alive()) view_.OnKillFocus();
  }

};

View::View() : d_(std::make_unique<Private>()) {}

// Takes the view out of everything that holds a pointer to it: the shared bars, the document and
// the frame. The alive flag falls first, so that no widget event is handled during this.
View::~View() {
  Impl().alive = false;
  for (ScrollBarCtrl* s : d_->shared)
    if (s != nullptr) s->RemoveListener(this);
  if (document_ != nullptr) document_->RemoveView(this);
  if (frame_ != nullptr && frame_->GetActiveView() == this) frame_->SetActiveView(nullptr);
}

// Fails when a window exists already or when OnCreate returns nonzero; in the second case the
// widget is destroyed again, and Create may be called anew.
bool View::Create(QWidget* parent) {
  if (HasWindow()) return false;
  auto* w = new ViewWidget(*this, parent);
  // The kind of view, for tests that look at a whole program's windows.
  int status = 0;
  char* kind = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
  w->setProperty("frameworkView", QString::fromUtf8(status == 0 && kind != nullptr ? kind : typeid(*this).name()));
  // The demangler allocates its result with malloc, so it is released with free, which accepts
  // null after a failure.
  std::free(kind);
  // The widget, the attachment and the ready flag come before OnCreate, so that OnCreate can add
  // scroll bars and have notifications delivered.
  d_->widget = w;
  Impl().Attach(w, w);
  Impl().ready = true;
  if (OnCreate() != 0) {
    DestroyWindow();
    return false;
  }
  w->show();
  return true;
}

// The old document is left while document_ still names it, and the new one is stored before
// AddView, so a call back from either sees a matching GetDocument.
void View::SetDocument(Document* document) {
  if (document_ == document) return;
  if (document_ != nullptr) document_->RemoveView(this);
  document_ = document;
  if (document_ != nullptr) document_->AddView(this);
}

CommandTarget* View::NextCommandTarget() { return document_; }

void View::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void View::OnUpdate(View*, std::intptr_t, void*) { Invalidate(); }

void View::Resized(int cx, int cy) {
  // A new bitmap loses the old picture, so it is made only for a different size, and before
  // OnSize, which can then draw into it.
  if (cx != surface_.Width() || cy != surface_.Height()) surface_ = draw::Bitmap(cx, cy);
  OnSize(SIZE_RESTORED, cx, cy);
  changed_ = true;
}

void View::OnSize(int, int, int) {}

void View::OnDraw(draw::DrawingContext& dc) {
  dc.BitBlt(0, 0, surface_.Width(), surface_.Height(), surface_, 0, 0);
}

// Picks a source bitmap of exactly the client's size, draws it whole or as a ring, then lays the
// rubber band over it.
void View::Paint(QWidget* canvas) {
  auto* w = static_cast<ViewWidget*>(canvas);
  const QSize size = w->client;
  if (size.isEmpty()) return;
  const draw::Bitmap* picture = Picture();
  if (picture != nullptr && (picture->Width() != size.width() || picture->Height() != size.height()))
    picture = nullptr;  // not the client's size: OnDraw decides what shows
  PictureRows ring;
  if (picture != nullptr) {
    ring = PictureRing();
  } else {
    // screen_ is kept between paints of the same size, so pixels that OnDraw leaves alone still
    // show what an earlier paint put there.
    if (screen_.Width() != size.width() || screen_.Height() != size.height())
      screen_ = draw::Bitmap(size.width(), size.height());
    draw::DrawingContext dc(screen_);
    OnDraw(dc);
    picture = &screen_;
  }
  QPainter p(canvas);
  const QImage image = draw::ImageView(*picture);
  const int width = picture->Width(), height = picture->Height();
  // With height 100, first 20 and top 50, rows 0 to 19 stay, rows 50 to 99 show at 20 to 69, and
  // rows 20 to 49 show at 70 to 99. Equal or out of range values fall through to the plain copy.
  if (ring.first >= 0 && ring.first < ring.top && ring.top < height) {
    // In three parts: the rows above the ring, the ring from its top row, then its rows above that.
    if (ring.first > 0) p.drawImage(QPoint(0, 0), image, QRect(0, 0, width, ring.first));
    p.drawImage(QPoint(0, ring.first), image, QRect(0, ring.top, width, height - ring.top));
    p.drawImage(QPoint(0, ring.first + height - ring.top), image, QRect(0, ring.first, width, ring.top - ring.first));
  } else {
    p.drawImage(0, 0, image);
  }
  if (rubberBand_) {
    // An overlay over the picture: white under black dashes shows on any background.
    const draw::Rect r = *rubberBand_;
    // A drag up or left gives swapped edges, hence min and abs. The outline of drawRect reaches
    // one pixel past the given size, hence the -1: edges 30 and 10 give x 10 and width 19,
    // covering columns 10 to 29.
    const QRect q(std::min(r.left, r.right), std::min(r.top, r.bottom), std::abs(r.Width()) - 1,
                  std::abs(r.Height()) - 1);
    p.setPen(QPen(Qt::white, 0));
    p.drawRect(q);
    p.setPen(QPen(Qt::black, 0, Qt::DashLine));
    p.drawRect(q);
  }
  changed_ = false;
  ++paints_;
}

// True means a repaint was scheduled, not that it has happened. The flag is cleared here and again
// by Paint.
bool View::CopyToScreen(bool force) {
  if (!(changed_ || force) || !d_->widget) return false;
  d_->widget->UpdateClient();
  changed_ = false;
  return true;
}

// Schedules a paint without touching changed_; Qt merges several requests into one paint. The
// erase argument has no effect.
void View::Invalidate(bool) {
  if (d_->widget) d_->widget->UpdateClient();
}

void View::UpdateWindow() {
  if (d_->widget) d_->widget->repaint();
}

draw::Bitmap View::Snapshot() {
  if (!d_->widget) return {};
  // grab runs the normal paint path, so a snapshot also raises Paints and clears the changed flag.
  // On a scaled display the image can have more pixels than the client.
  const QImage image = d_->widget->grab(QRect(QPoint(0, 0), d_->widget->client)).toImage().convertToFormat(QImage::Format_RGB32);
  draw::Bitmap b(image.width(), image.height());
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) b.Row32(y)[x] = image.pixel(x, y) | 0xFF000000u;
  return b;
}

void View::SetRubberBand(std::optional<draw::Rect> rect) {
  // The next paint redraws the picture before the band, which is what removes the previous band.
  rubberBand_ = rect;
  Invalidate(false);
}

void View::SetCapture() {
  if (d_->widget) d_->widget->grabMouse();
}

void View::ReleaseCapture() {
  // Releases only a grab held by this widget, so a capture taken by another one stays.
  if (d_->widget && QWidget::mouseGrabber() == d_->widget) d_->widget->releaseMouse();
}

bool View::HasCapture() const { return d_->widget && QWidget::mouseGrabber() == d_->widget; }

void View::SetCursor(int cursorId) {
  if (d_->widget) d_->widget->setCursor(ShapeOf(cursorId));
}

void View::SetCursorPos(Point screen) { QCursor::setPos(screen.x, screen.y); }

Point View::GetCursorPos() {
  const QPoint p = QCursor::pos();
  return Point{p.x(), p.y()};
}

Point View::ClientToScreen(Point p) const {
  if (!d_->widget) return p;
  const QPoint q = d_->widget->mapToGlobal(QPoint(p.x, p.y));
  return Point{q.x(), q.y()};
}

Point View::ScreenToClient(Point p) const {
  if (!d_->widget) return p;
  const QPoint q = d_->widget->mapFromGlobal(QPoint(p.x, p.y));
  return Point{q.x(), q.y()};
}

bool View::HasFocus() const { return d_->widget && d_->widget->hasFocus(); }

// A shared bar wins over the view's own. Null means a bad bar number or no bar yet.
ScrollBarCtrl* View::GetScrollBarCtrl(int bar) const {
  if (bar != SB_HORZ && bar != SB_VERT) return nullptr;
  if (d_->shared[bar] != nullptr) return d_->shared[bar];
  return d_->own[bar].get();
}

void View::SetSharedScrollBar(int bar, ScrollBarCtrl* shared) {
  if (bar != SB_HORZ && bar != SB_VERT) return;
  // Stops listening to the old bar before the new one is stored; passing null falls back to the
  // view's own bar.
  if (d_->shared[bar] != nullptr) d_->shared[bar]->RemoveListener(this);
  d_->shared[bar] = shared;
  if (shared != nullptr) shared->AddListener(this);
}

void View::ShowScrollBar(int bar, bool show) {
  if ((bar != SB_HORZ && bar != SB_VERT) || !d_->widget) return;
  if (d_->shared[bar] != nullptr) {
    // This shows or hides the bar for all who share it, and the client size stays as it is, since
    // Relayout counts only own bars.
    d_->shared[bar]->Widget()->setVisible(show);
    return;
  }
  if (!d_->own[bar]) {
    d_->own[bar] = std::make_unique<ScrollBarCtrl>(bar, d_->widget);
    d_->own[bar]->AddListener(this);
  }
  d_->own[bar]->Widget()->setVisible(show);
  // The client may change size here, so OnSize can run before this call returns.
  d_->widget->Relayout();
}

void View::SetScrollInfo(int bar, const ScrollInfo& info, bool) {
  // Giving scroll values to a missing bar creates and shows it. Without a window that does
  // nothing, so the bar is looked up again below.
  if (GetScrollBarCtrl(bar) == nullptr) ShowScrollBar(bar, true);
  if (ScrollBarCtrl* s = GetScrollBarCtrl(bar)) s->SetScrollInfo(info);
}

ScrollInfo View::GetScrollInfo(int bar) const {
  ScrollBarCtrl* s = GetScrollBarCtrl(bar);
  // Without a bar all values are zero, not the 0 to 100 range of a default ScrollInfo.
  return s != nullptr ? s->GetScrollInfo() : ScrollInfo{0, 0, 0, 0, 0};
}

int View::SetScrollPos(int bar, int pos, bool) {
  ScrollBarCtrl* s = GetScrollBarCtrl(bar);
  return s != nullptr ? s->SetScrollPos(pos) : 0;
}

int View::GetScrollPos(int bar) const {
  ScrollBarCtrl* s = GetScrollBarCtrl(bar);
  return s != nullptr ? s->GetScrollPos() : 0;
}

void View::SetScrollRange(int bar, int minPos, int maxPos, bool redraw) {
  // Reads the current values first so that the page size and position go back unchanged with the
  // new range.
  ScrollInfo i = GetScrollInfo(bar);
  i.nMin = minPos;
  i.nMax = maxPos;
  SetScrollInfo(bar, i, redraw);
}

void View::OnMouseMove(unsigned, Point) {}
void View::OnLButtonDown(unsigned, Point) {}
void View::OnLButtonUp(unsigned, Point) {}
void View::OnLButtonDblClk(unsigned, Point) {}
void View::OnRButtonDown(unsigned, Point) {}
void View::OnRButtonUp(unsigned, Point) {}
void View::OnRButtonDblClk(unsigned, Point) {}
bool View::OnMouseWheel(unsigned, int, Point) { return false; }
void View::OnKeyDown(int, int, unsigned) {}
void View::OnChar(unsigned, int, unsigned) {}
// Makes the focused view the frame's active one; an override that skips this base call leaves the
// active view as it was.
void View::OnSetFocus() {
  if (frame_ != nullptr) frame_->SetActiveView(this);
}
void View::OnKillFocus() {}
void View::OnHScroll(int, int) {}
void View::OnVScroll(int, int) {}
void View::OnActivateView(bool) {}

}  // namespace platform::ui
