/*
 * Carries out the Window calls on a Qt widget, with the state kept in a WindowImpl. Control
 * notifications pass through Raise to Notify, which searches the routes; numbered messages pass
 * through Deliver to the handler set by OnMessage; close, drop, title and tool tip events are
 * caught by an event filter. Other threads reach a window only by its handle, through a registry
 * under a lock, and the message is then handled on the window's own thread. The alive and ready
 * flags stop callbacks while a window is being built or torn down.
 */
#include "platform/ui/Window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QUrl>

#include <chrono>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "platform/ui/WindowImpl.h"

namespace platform::ui {
namespace {

// Windows by handle, so that other threads reach only windows that still exist.
std::mutex registryLock;
// An entry lasts exactly as long as its WindowImpl: the constructor adds it and the destructor
// removes it.
std::unordered_map<std::uint64_t, WindowImpl*> registry;
// Handles count up and are not reused, so a handle kept after its window is gone cannot reach a
// newer window. Zero is not given out.
std::uint64_t nextHandle = 1;

bool OnUiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  // Without an application object the answer is false on every thread.
  return app != nullptr && QThread::currentThread() == app->thread();
}

// A window first shown maximised is given the screen's working area before,
// for a bare X server that maximises nothing. A window manager then keeps
// that area as the window's restored rectangle, so the operator's Restore
// would give back a window as large as the screen. The first time the window
// leaves the maximised state still that large, it takes the rectangle it had
// before instead. A window placed anew meanwhile (a saved placement) keeps
// its place.
class FirstRestore : public QObject {
 public:
  FirstRestore(QWidget* window, const QRect& normal, const QRect& area)
      : QObject(window), normal_(normal), area_(area) {
    // The filter is a child of the window, so it goes with the window if the maximised state is
    // never left.
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::WindowStateChange) return false;
    auto* w = static_cast<QWidget*>(watched);
    // Going from maximised to minimised, for instance, is not yet a restore; the filter stays and
    // waits for the next change.
    if (w->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) return false;
    w->removeEventFilter(this);
    // Copied for the lambda, because this object may be deleted before the timer fires.
    const QRect normal = normal_, area = area_;
    QPointer<QWidget> window(w);
    // After the state change is through: a window manager's own restore
    // comes with it.
    QTimer::singleShot(0, w, [window, normal, area] {
      // By now the window may have been deleted or maximised again, and then its geometry is left
      // alone.
      if (!window || window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) return;
      const QRect g = window->geometry();
      // Still as large as the screen means at least 95% of the width and 90% of the height. For an
      // area of 1920 by 1080 that is 1824 by 972; anything smaller was placed on purpose and
      // stays.
      if (g.width() * 20 >= area.width() * 19 && g.height() * 10 >= area.height() * 9) window->setGeometry(normal);
    });
    // Deletion waits for the event loop, since this object's own filter is still running.
    deleteLater();
    return false;
  }

 private:
  QRect normal_, area_;
};

// The rectangle a window first shown maximised comes back to: the size it
// was given, when that is clearly smaller than the screen, else three
// quarters of the screen's working area; where it was placed, else centred.
QRect RestoredRectangle(const QWidget& w, const QRect& area) {
  const QRect own = w.geometry();
  QSize size(area.width() * 3 / 4, area.height() * 3 / 4);
  // WA_Resized tells a size that was set explicitly from Qt's default. In an area of 1920 by 1080
  // a set size of 800 by 600 is kept, while 1900 by 1000 gives way to 1440 by 810.
  if (w.testAttribute(Qt::WA_Resized) && own.width() >= 100 && own.height() >= 100 &&
      own.width() * 20 < area.width() * 19 && own.height() * 10 < area.height() * 9)
    size = own.size();
  // A set position counts only if the rectangle there still touches the working area; otherwise
  // the window is centred.
  if (w.testAttribute(Qt::WA_Moved) && area.intersects(QRect(own.topLeft(), size))) return QRect(own.topLeft(), size);
  return QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size);
}

}  // namespace

// ---- WindowMessageEvent

QEvent::Type WindowMessageEvent::Kind() {
  // Registered once, on first use. The initialisation of a local static is thread-safe, which
  // matters because any thread may create such an event.
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

WindowMessageEvent::WindowMessageEvent(unsigned message_, std::uintptr_t wParam_, std::intptr_t lParam_,
                                       std::shared_ptr<std::promise<std::intptr_t>> reply_)
    : QEvent(Kind()), message(message_), wParam(wParam_), lParam(lParam_), reply(std::move(reply_)) {}

// The answered flag guards against a second set_value, which would throw on a promise that already
// has its value.
WindowMessageEvent::~WindowMessageEvent() {
  // A message dropped with its window still releases the waiting sender.
  if (reply && !answered) reply->set_value(0);
}

// ---- WindowImpl

WindowImpl::WindowImpl(Window& owner_) : owner(owner_) {
  // The handle exists from construction on, before any widget, so messages can be posted to a
  // window that has not been created yet.
  std::lock_guard<std::mutex> hold(registryLock);
  handle = nextHandle++;
  registry[handle] = this;
}

// Leaves the registry first, so that no thread can post to this object any more. Events still
// queued are deleted by Qt with their receiver, and their destructors answer the waiting senders
// with 0.
WindowImpl::~WindowImpl() {
  {
    std::lock_guard<std::mutex> hold(registryLock);
    registry.erase(handle);
  }
  alive = false;
  DestroyWidget();
}

void WindowImpl::Attach(QWidget* w, QWidget* clientArea) {
  widget = w;
  client = clientArea;
  // The filter on the main widget is what brings in its title changes, close requests and file
  // drops.
  w->installEventFilter(this);
  RegisterTitle();
}

void WindowImpl::RegisterTitle() {
  // Our other programs look for this window by its exact title.
  title.Release();
  // Only a top-level window with a title is registered. The old entry was released above, so a
  // child or untitled window ends up with none.
  if (widget && widget->isWindow() && !widget->windowTitle().isEmpty()) {
    title = process::WindowTitleRegistry::Register(widget->windowTitle().toStdString());
  }
}

void WindowImpl::DestroyWidget() {
  // Lowered first, because controls may still raise notifications while they are being deleted,
  // and Raise drops them when the window is not ready.
  ready = false;
  title.Release();
  for (auto& [id, timer] : timers) delete timer;
  timers.clear();
  QWidget* w = widget.data();
  // The members are cleared before the delete, so code that runs during it finds HasWindow false
  // and no controls. Afterwards a new widget can be attached.
  widget = nullptr;
  client = nullptr;
  controls.clear();
  delete w;
}

ControlEntry* WindowImpl::Find(int id) {
  for (ControlEntry& c : controls) {
    // An entry can outlive its widget; one whose widget is gone counts as not found.
    if (c.id == id && c.widget) return &c;
  }
  return nullptr;
}

QWidget* WindowImpl::ControlWidget(int id) {
  ControlEntry* c = Find(id);
  return c != nullptr ? c->widget.data() : nullptr;
}

bool WindowImpl::Raise(Notification& n) {
  // A quiet count above zero holds back notifications, but not messages: Deliver looks only at
  // alive.
  if (!alive || !ready || quiet > 0) return false;
  return owner.Notify(n);
}

bool WindowImpl::Raise(int id, NotifyCode code) {
  Notification n;
  n.id = id;
  n.code = code;
  return Raise(n);
}

std::intptr_t WindowImpl::Deliver(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  if (!alive) return 0;
  auto it = messages.find(message);
  // A message without a handler gives 0, which the sender cannot tell from a handler that returned
  // 0.
  if (it == messages.end()) return 0;
  Window::MessageHandler handler = it->second;  // the handler may replace itself
  return handler(wParam, lParam);
}

// Returns true once the message is queued, not when it has been handled, and false when no window
// has the handle.
bool WindowImpl::Post(std::uint64_t handle, unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                      std::shared_ptr<std::promise<std::intptr_t>> reply) {
  std::lock_guard<std::mutex> hold(registryLock);
  auto it = registry.find(handle);
  if (it == registry.end()) return false;
  // Posted with the lock still held: the destructor needs the same lock to unregister, so the
  // receiver cannot vanish between the lookup and the post. Qt takes ownership of the event.
  QCoreApplication::postEvent(it->second, new WindowMessageEvent(message, wParam, lParam, std::move(reply)));
  return true;
}

// Runs on the thread this object lives in, so handlers of messages posted from elsewhere run there
// too. The result wakes a sender waiting in SendMessage.
bool WindowImpl::event(QEvent* e) {
  if (e->type() == WindowMessageEvent::Kind()) {
    auto* m = static_cast<WindowMessageEvent*>(e);
    const std::intptr_t result = Deliver(m->message, m->wParam, m->lParam);
    if (m->reply) {
      m->reply->set_value(result);
      m->answered = true;
    }
    return true;
  }
  return QObject::event(e);
}

bool WindowImpl::eventFilter(QObject* watched, QEvent* e) {
  // A change of parent can turn a top-level window into a child or back, which decides whether its
  // title is registered.
  if (watched == widget && (e->type() == QEvent::WindowTitleChange || e->type() == QEvent::ParentChange)) {
    RegisterTitle();
  }
  if (watched == widget && e->type() == QEvent::Close) {
    // Ignoring and swallowing the event keeps Qt from closing the widget itself; whether it goes
    // is up to OnClose.
    e->ignore();
    if (alive) owner.OnClose();
    return true;
  }
  if (watched == widget && acceptFiles && alive
      && (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove || e->type() == QEvent::Drop)) {
    // Drag enter and drag move events derive from QDropEvent, so one cast serves all three types.
    auto* drop = static_cast<QDropEvent*>(e);
    std::vector<std::string> files;
    if (drop->mimeData() != nullptr)
      for (const QUrl& url : drop->mimeData()->urls())
        if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
    // Something without a single local file, such as dragged text or a web link, is refused. In a
    // mixed drop only the local files are passed on.
    if (files.empty()) {
      e->ignore();
      return true;
    }
    drop->acceptProposedAction();
    if (e->type() == QEvent::Drop) owner.OnDropFiles(files);
    return true;
  }
  if (e->type() == QEvent::ToolTip && toolTips && alive) {
    for (const ControlEntry& c : controls) {
      if (c.widget == watched) {
        // The text is asked for each time a tip is due, so it can follow the control's current
        // state. Returning true below keeps Qt from showing a tip of its own.
        const std::string text = owner.OnToolTipText(c.id);
        shownToolTip = text;
        auto* help = static_cast<QHelpEvent*>(e);
        if (text.empty()) {
          QToolTip::hideText();
        } else {
          QToolTip::showText(help->globalPos(), QString::fromStdString(text), c.widget);
        }
        return true;
      }
    }
  }
  return QObject::eventFilter(watched, e);
}

// ---- Window

Window::Window() : impl_(std::make_unique<WindowImpl>(*this)) {}

Window::~Window() {
  // Derived parts are gone already: no handler may run from here on.
  impl_->alive = false;
}

bool Window::HasWindow() const { return impl_->widget != nullptr; }

void Window::DragAcceptFiles(bool accept) {
  impl_->acceptFiles = accept;
  if (QWidget* w = Widget()) w->setAcceptDrops(accept);
}

void Window::OnDropFiles(const std::vector<std::string>&) {}

QWidget* Window::Widget() const { return impl_->widget.data(); }

void Window::DestroyWindow() { impl_->DestroyWidget(); }

void Window::ShowWindow(int showCommand) {
  QWidget* w = Widget();
  if (w == nullptr) return;
  switch (showCommand) {
    case SW_HIDE: w->hide(); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE: w->showMinimized(); break;
    case SW_SHOWMAXIMIZED:
      // A window shown for the first time takes the screen's working area
      // first, so that it fills the screen even where no window manager
      // maximises it (a bare X server).
      if (w->isWindow() && !w->isVisible())
        if (QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen()) {
          const QRect area = screen->availableGeometry();
          // RestoredRectangle has to read the window's geometry before the next line overwrites it
          // with the working area. The new object belongs to the window.
          new FirstRestore(w, RestoredRectangle(*w, area), area);
          w->setGeometry(area);
        }
      w->showMaximized();
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL: w->showNormal(); break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
      // The attribute stays set on the widget, so later shows do not activate the window either.
      w->setAttribute(Qt::WA_ShowWithoutActivating);
      w->show();
      break;
    default:
      w->show();
      // The offscreen platform has no stacking order to change.
      if (w->isWindow() && QGuiApplication::platformName() != QLatin1String("offscreen")) {
        w->raise();
        w->activateWindow();
      }
      break;
  }
}

bool Window::IsWindowVisible() const {
  QWidget* w = Widget();
  return w != nullptr && w->isVisible();
}

void Window::EnableWindow(bool enable) {
  if (QWidget* w = Widget()) w->setEnabled(enable);
}

bool Window::IsWindowEnabled() const {
  QWidget* w = Widget();
  return w != nullptr && w->isEnabled();
}

void Window::SetWindowText(std::string_view text) {
  // The text is read as UTF-8 by its length and needs no terminating zero. For a top-level window
  // the change also renews the registered title, through the event filter.
  if (QWidget* w = Widget()) w->setWindowTitle(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

std::string Window::GetWindowText() const {
  QWidget* w = Widget();
  return w != nullptr ? w->windowTitle().toStdString() : std::string();
}

void Window::SetFocus() {
  if (QWidget* w = Widget()) w->setFocus(Qt::OtherFocusReason);
}

Rect Window::GetWindowRect() const {
  QWidget* w = Widget();
  if (w == nullptr) return {};
  // A top-level window is measured with its frame; a child is its own area moved to screen
  // coordinates.
  const QRect g = w->isWindow() ? w->frameGeometry() : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
  // Right and bottom lie one past the last pixel. QRect::right is one less than that, so the sum
  // is used: left 10 and width 100 give 110, not 109.
  return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

Rect Window::GetClientRect() const {
  QWidget* w = Widget();
  if (w == nullptr) return {};
  // This is the whole widget, so a view's own scroll bars lie inside the rectangle.
  return {0, 0, w->width(), w->height()};
}

platform::draw::Point Window::ClientToScreen(platform::draw::Point p) const {
  QWidget* w = Widget();
  if (w == nullptr) return p;
  const QPoint q = w->mapToGlobal(QPoint(p.x, p.y));
  return {q.x(), q.y()};
}

void Window::MoveWindow(const Rect& rect) {
  QWidget* w = Widget();
  if (w == nullptr) return;
  // A move the widget takes at once goes to the window system to answer.
  const QPoint to(rect.left, rect.top);
  std::deque<QPoint>& unanswered = impl_->movesUnanswered;
  // Only a real change of a top-level window's position is noted, and not the same target twice in
  // a row. At most eight are kept, the oldest going first.
  if (w->isWindow() && w->geometry().topLeft() != to && (unanswered.empty() || unanswered.back() != to)) {
    unanswered.push_back(to);
    if (unanswered.size() > 8) unanswered.pop_front();
  }
  w->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
}

void Window::CenterWindow(const Window* over) {
  QWidget* w = Widget();
  if (w == nullptr || !w->isWindow()) return;
  // Without a window to centre over, the owner is used; if that is missing or not visible, the
  // screen's working area takes its place.
  if (over == nullptr) over = owner_;
  QRect area;
  if (over != nullptr && over->Widget() != nullptr && over->Widget()->isVisible()) {
    QWidget* o = over->Widget()->window();
    area = o->frameGeometry();
  } else if (QScreen* screen = w->screen() != nullptr ? w->screen() : QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  if (area.isEmpty()) return;
  const QSize size = w->frameGeometry().size().expandedTo(w->size());
  QPoint topLeft(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2);
  // Keep the title bar on the screen's work area.
  if (QScreen* screen = QGuiApplication::screenAt(area.center())) {
    const QRect work = screen->availableGeometry();
    // The max comes last so that the left edge wins for a window wider than the screen. With a
    // work area from 0 to 1919 and a width of 2000, min gives at most -81 and max brings it back
    // to 0. The next line does the same for the top.
    topLeft.setX(std::max(work.left(), std::min(topLeft.x(), work.right() - size.width())));
    topLeft.setY(std::max(work.top(), std::min(topLeft.y(), work.bottom() - size.height())));
  }
  w->move(topLeft);
}

void Window::CenterInWorkArea() {
  QWidget* w = Widget();
  if (w == nullptr || !w->isWindow()) return;
  QScreen* screen = nullptr;
  // Here the owner only chooses the screen, so it need not be visible.
  if (owner_ != nullptr && owner_->Widget() != nullptr) screen = owner_->Widget()->window()->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect work = screen->availableGeometry();
  const QSize size = w->frameGeometry().size().expandedTo(w->size());
  w->move(std::max(work.left(), work.center().x() - size.width() / 2),
          std::max(work.top(), work.center().y() - size.height() / 2));
}

void Window::SetTimer(unsigned id, unsigned periodMs) {
  // The reference points into the map, where a new id starts as null. A known id keeps its timer
  // and connection and just starts again with the new period.
  QTimer*& timer = impl_->timers[id];
  if (timer == nullptr) {
    timer = new QTimer(impl_.get());
    QObject::connect(timer, &QTimer::timeout, impl_.get(), [this, id] {
      if (impl_->alive) OnTimer(id);
    });
  }
  timer->start(static_cast<int>(periodMs));
}

void Window::KillTimer(unsigned id) {
  auto it = impl_->timers.find(id);
  // Stopping a timer that was never set is allowed and does nothing.
  if (it == impl_->timers.end()) return;
  delete it->second;
  impl_->timers.erase(it);
}

bool Window::PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  return WindowImpl::Post(impl_->handle, message, wParam, lParam);
}

Window::Handle Window::GetHandle() const { return impl_->handle; }

bool Window::PostMessage(Handle window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  return WindowImpl::Post(window, message, wParam, lParam);
}

std::intptr_t Window::SendMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  // On the user-interface thread the handler is called directly; waiting for a posted event there
  // would block the very thread that has to deliver it.
  if (OnUiThread()) return impl_->Deliver(message, wParam, lParam);
  // Shared with the event, so the promise stays valid if this call gives up waiting before the
  // message is handled.
  auto reply = std::make_shared<std::promise<std::intptr_t>>();
  std::future<std::intptr_t> answer = reply->get_future();
  if (!WindowImpl::Post(impl_->handle, message, wParam, lParam, reply)) return 0;
  // Wait for the user-interface thread, but not past the end of the application.
  while (answer.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    if (QCoreApplication::instance() == nullptr || QCoreApplication::closingDown()) return 0;
  }
  return answer.get();
}

// A later handler for the same message replaces the earlier one. The map has no lock, so handlers
// have to be set on the thread that delivers messages.
void Window::OnMessage(unsigned message, MessageHandler handler) { impl_->messages[message] = std::move(handler); }

void Window::EnableToolTips(bool enable) { impl_->toolTips = enable; }

std::string Window::OnToolTipText(int) { return {}; }

void Window::On(NotifyCode code, int id, NotifyHandler handler) { OnRange(code, id, id, std::move(handler)); }

// Both ends of the range are included. Routes are kept in the order they were added, and that
// order decides which one runs.
void Window::OnRange(NotifyCode code, int firstId, int lastId, NotifyHandler handler) {
  routes_.push_back({code, firstId, lastId, std::move(handler)});
}

void Window::On(NotifyCode code, int id, std::function<void()> handler) {
  OnRange(code, id, id, [h = std::move(handler)](Notification&) { h(); });
}

// Runs the first matching route and no other. If 100 to 199 was added before a route for 150 with
// the same code, the range handler takes 150 as well. True means that a route was found.
bool Window::Notify(Notification& n) {
  for (const Route& r : routes_) {
    if (r.code == n.code && n.id >= r.first && n.id <= r.last) {
      NotifyHandler handler = r.handler;  // routes may grow inside the handler
      handler(n);
      return true;
    }
  }
  // A click without a route goes to this hook, and the result is still false.
  if (n.code == BN_CLICKED) OnUnhandledCommand(n.id);
  return false;
}

// Goes straight to the routes, without the ready and quiet checks that WindowImpl::Raise makes.
bool Window::Notify(int id, NotifyCode code) {
  Notification n;
  n.id = id;
  n.code = code;
  return Notify(n);
}

void Window::OnTimer(unsigned) {}

// An override that does not destroy the window keeps it open, since the close event itself has
// already been refused.
void Window::OnClose() { DestroyWindow(); }

void Window::OnUnhandledCommand(int) {}

}  // namespace platform::ui
