/*
 * Builds a frame window on a Qt main window and keeps its menu, bars, accelerators and client
 * working together. LoadFrame and Create both end in Build, which makes the widgets, starts the
 * idle update and calls OnCreate last. Menu choices and accelerator keys go through SendCommand,
 * which asks the update handlers before it runs a command; the active view is offered both before
 * the frame itself. The same handlers set the look of menu items in ApplyUpdate. Callbacks test
 * the alive flag, since Qt can still deliver events while a frame is being taken down.
 */
#include "platform/ui/FrameWindow.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QIcon>
#include <QKeyEvent>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <functional>

#include "platform/profile/Profile.h"
#include "platform/ui/FrameResources.h"
#include "platform/ui/QtControls.h"
#include "platform/ui/Resources.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/SystemPalette.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/View.h"
#include "platform/ui/WindowImpl.h"

namespace platform::ui {

using platform::draw::Point;
using platform::draw::Size;

// The toolkit window of a frame: size and state changes reach the frame.
class FrameWidget : public QMainWindow {
 public:
  FrameWidget(FrameWindow& frame, QWidget* parent) : QMainWindow(parent), frame_(frame) {}

  // Reports the area below the menu bar, not the whole widget: a 640 by 480 window with a visible
  // menu 22 high gives OnSize 640 and 458. Tool and status bars are still inside that height;
  // GetClientArea leaves them out.
  void NotifySize() {
    if (!frame_.Impl().alive) return;
    int type = SIZE_RESTORED;
    if (isMinimized()) type = SIZE_MINIMIZED;
    else if (isMaximized()) type = SIZE_MAXIMIZED;
    const int menuHeight = menuWidget() != nullptr && menuWidget()->isVisible() ? menuWidget()->height() : 0;
    frame_.OnSize(type, width(), height() - menuHeight);
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QMainWindow::resizeEvent(e);
    NotifySize();
  }
  void changeEvent(QEvent* e) override {
    QMainWindow::changeEvent(e);
    // Minimising or restoring changes the type OnSize receives even where the widget's size stays
    // the same, so a state change is reported as well as a resize.
    if (e->type() == QEvent::WindowStateChange) NotifySize();
  }

 private:
  FrameWindow& frame_;
};

// Calls back, once the events of the moment are through, when the watched
// widget changed size.
class ResizeWatch : public QObject {
 public:
  // The watched widget is the parent, so the watch is deleted along with it and needs no owner.
  ResizeWatch(QWidget* watched, std::function<void()> changed) : QObject(watched), changed_(std::move(changed)) {
    watched->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* e) override {
    // A burst of resizes gives one callback: the first starts the zero timer and the rest find
    // pending_ set. The flag is cleared before the callback runs, so a resize that the callback
    // itself causes is reported too.
    if (e->type() == QEvent::Resize && !pending_) {
      pending_ = true;
      QTimer::singleShot(0, this, [this] {
        pending_ = false;
        changed_();
      });
    }
    return false;
  }

 private:
  std::function<void()> changed_;
  bool pending_ = false;
};

struct FrameWindow::Private {
  // The QPointers turn null when Qt deletes the widgets, which can happen before the frame object
  // goes; the methods test them for that reason.
  QPointer<FrameWidget> widget;
  QPointer<QWidget> body;          // client holder over the stacked status bars
  QPointer<QVBoxLayout> bodyLayout;
  QPointer<QWidget> clientHolder;
  // Not owned: SetClient records it and nothing here deletes it.
  Window* client = nullptr;
  bool clientPlaced = false;  // the frame places the client (PlaceClient)
  QSize placedFor;            // the client area the client was last placed in
  // Bars are held by unique_ptr so that the raw pointers given to callers stay valid when the
  // vector grows.
  std::vector<std::unique_ptr<ToolBar>> toolBars;
  std::vector<std::unique_ptr<StatusBar>> statusBars;
  QTimer* idle = nullptr;
  QElapsedTimer sinceIdle;  // since the last idle update of the tool bars
  QPointer<QObject> keyFilter;  // the accelerators, ahead of every control
  Size minTrack, maxTrack;
};

// Sees every key pressed in the application first and runs the frame's
// accelerator for it when the key went to a widget of this frame.
class AcceleratorFilter : public QObject {
 public:
  AcceleratorFilter(FrameWindow& frame, QObject* parent) : QObject(parent), frame_(frame) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress || !frame_.Impl().alive) return false;
    auto* target = qobject_cast<QWidget*>(watched);
    QWidget* frameWidget = frame_.Widget();
    // The filter sits on the whole application, so keys for dialogs, other frames and floated tool
    // bars, each a window of its own, arrive here as well and must pass untouched.
    if (target == nullptr || frameWidget == nullptr || target->window() != frameWidget->window()) return false;
    auto* key = static_cast<QKeyEvent*>(e);
    unsigned modifiers = 0;
    if (key->modifiers() & Qt::ShiftModifier) modifiers |= FSHIFT;
    if (key->modifiers() & Qt::ControlModifier) modifiers |= FCONTROL;
    if (key->modifiers() & Qt::AltModifier) modifiers |= FALT;
    const int command = frame_.TranslateAccelerator(VirtualKeyOf(key->key()), modifiers);
    // Zero means no accelerator matched and the key goes on to its widget. A match is swallowed
    // even if SendCommand then refuses the command, so the focused control doesn't also receive
    // the key.
    if (command == 0) return false;
    frame_.SendCommand(command);
    return true;
  }

 private:
  FrameWindow& frame_;
};

FrameWindow::FrameWindow() : d_(std::make_unique<Private>()) {}

FrameWindow::~FrameWindow() {
  // Cleared first, so that events and signals set off while the bars are destroyed find the frame
  // dead and return.
  Impl().alive = false;
  d_->toolBars.clear();
  d_->statusBars.clear();
}

bool FrameWindow::LoadFrame(int resourceId, Window* parent) {
  std::string title = LoadString(resourceId);
  // Only the text before the first line break is the title: "Monitor\nFile" gives "Monitor".
  if (auto nl = title.find('\n'); nl != std::string::npos) title.resize(nl);
  // One number serves for title, menu, icon and accelerators. An unregistered menu is passed as 0,
  // which makes Build skip that step.
  return Build(title, MenuResource(resourceId) != nullptr ? resourceId : 0, resourceId, parent);
}

bool FrameWindow::Create(const std::string& title, int menuId, Window* parent) {
  return Build(title, menuId, 0, parent);
}

bool FrameWindow::Build(const std::string& title, int menuId, int iconId, Window* parent) {
  // A frame is built once; a second call while the window exists changes nothing and fails.
  if (HasWindow()) return false;
  WatchSystemColours();
  if (parent != nullptr) SetOwner(parent);
  auto* w = new FrameWidget(*this, parent != nullptr ? parent->Widget() : nullptr);
  // A Qt widget with a parent is embedded in it by default; this flag makes the frame a window of
  // its own that still belongs to the parent.
  if (parent != nullptr) w->setWindowFlag(Qt::Window);
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  d_->widget = w;
  auto* body = new QWidget(w);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* holder = new QWidget(body);
  auto* holderLayout = new QVBoxLayout(holder);
  holderLayout->setContentsMargins(0, 0, 0, 0);
  // The stretch of 1 gives the client holder all the height that the status bars, added below it
  // later with no stretch, leave over.
  layout->addWidget(holder, 1);
  w->setCentralWidget(body);
  d_->body = body;
  d_->bodyLayout = layout;
  d_->clientHolder = holder;
  // The client area also changes without the frame: a status bar grown by
  // rows for its long line, tool bars wrapped into another row. A frame that
  // places its client itself hears of that as of a resize.
  new ResizeWatch(holder, [this] {
    if (!Impl().alive || !d_->clientPlaced || !d_->clientHolder || !d_->widget) return;
    // PlaceClient records the size it worked with, so a resize the frame has already answered
    // isn't reported a second time.
    if (d_->clientHolder->size() != d_->placedFor) d_->widget->NotifySize();
  });
  Impl().Attach(w, body);
  w->setWindowTitle(QString::fromStdString(title));
  if (menuId != 0) SetMenu(menuId);
  if (iconId != 0) SetIcon(iconId);
  if (iconId != 0) LoadAccelTable(iconId);
  w->resize(640, 480);
  // The idle update of the tool bars' buttons runs as the event loop is about
  // to wait, once it has handled what woke it, at most every kIdleMs; so it
  // rides the wake-ups the program has anyway (a display window's timer) and
  // costs none of its own: every third tick of a 100 ms timer, every tick of
  // a 250 ms one (kIdleMs leaves room for such a timer's slack). The timer
  // stands in while nothing else wakes the loop: it is started again at every
  // update, so it fires only after kIdleStandInMs without one.
  constexpr int kIdleMs = 225;
  constexpr int kIdleStandInMs = 300;
  d_->idle = new QTimer(&Impl());
  auto idleUpdate = [this] {
    // Both clocks restart before the early return below, so a frame that isn't ready is also
    // looked at no more than once per interval.
    d_->sinceIdle.start();
    d_->idle->start(kIdleStandInMs);
    // Once the window is destroyed its bars' buttons are gone with it.
    // Only the bars not hidden: a hidden bar catches up as it is shown.
    if (!Impl().alive || !Impl().ready) return;
    for (auto& bar : d_->toolBars)
      if (bar->IsVisible()) bar->UpdateButtons();
  };
  QObject::connect(d_->idle, &QTimer::timeout, &Impl(), idleUpdate);
  if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance())
    QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, &Impl(), [this, idleUpdate] {
      if (d_->sinceIdle.hasExpired(kIdleMs)) idleUpdate();
    });
  d_->sinceIdle.start();
  d_->idle->start(kIdleStandInMs);
  // Set before OnCreate so that command updates made from there take effect; until now
  // UpdateCommandUI and the idle update do nothing.
  Impl().ready = true;
  // A nonzero result from OnCreate refuses the window: it is destroyed again and the caller gets
  // false.
  if (OnCreate() != 0) {
    DestroyWindow();
    return false;
  }
  return true;
}

bool FrameWindow::LoadAccelTable(int id) {
  const std::vector<Accelerator>* table = AcceleratorResource(id);
  // An unregistered number leaves the accelerators loaded earlier in force.
  if (table == nullptr || !d_->widget) return false;
  accelerators_ = *table;
  // One filter serves every table, because it asks the frame for the current accelerators at each
  // key. A second one would be needless work on every event of the application.
  if (!d_->keyFilter) {
    d_->keyFilter = new AcceleratorFilter(*this, &Impl());
    QApplication::instance()->installEventFilter(d_->keyFilter);
  }
  return true;
}

int FrameWindow::TranslateAccelerator(int virtualKey, unsigned modifiers) const {
  return platform::ui::TranslateAccelerator(accelerators_, virtualKey, modifiers);
}

Menu FrameWindow::GetMenu() const {
  // menuWidget is asked instead of menuBar, since QMainWindow's menuBar creates an empty bar when
  // there is none.
  if (!d_->widget || d_->widget->menuWidget() == nullptr) return Menu{};
  return Menu(d_->widget->menuWidget());
}

void FrameWindow::SetMenu(int menuId) {
  FrameWidget* w = d_->widget;
  if (w == nullptr) return;
  const std::vector<MenuItemTemplate>* items = menuId != 0 ? MenuResource(menuId) : nullptr;
  // Number 0 and a number without a registered menu both take the present menu away.
  if (items == nullptr) {
    w->setMenuWidget(nullptr);
    return;
  }
  auto* bar = new QMenuBar(w);
  Menu::Fill(bar, *items);
  QObject::connect(bar, &QMenuBar::triggered, &Impl(), [this](QAction* a) {
    a->setChecked(!a->isChecked());  // checks follow the update handlers, not clicks
    Route(a->data().toInt());
  });
  for (QAction* a : bar->actions()) {
    if (QMenu* popup = a->menu()) {
      // Runs just before the popup appears, so its items show the state of that moment and need no
      // updating while closed.
      QObject::connect(popup, &QMenu::aboutToShow, &Impl(), [this, popup] {
        if (Impl().alive) PrepareMenu(Menu(popup));
      });
      QObject::connect(popup, &QMenu::hovered, &Impl(), [this](QAction* item) {
        // The help text goes to the first pane of the first status bar created. Submenu titles and
        // separators are passed over because they stand for no command.
        if (Impl().alive && !d_->statusBars.empty() && item->menu() == nullptr && !item->isSeparator())
          d_->statusBars.front()->SetPaneText(0, GetMessageString(item->data().toInt()));
      });
    }
  }
  w->setMenuBar(bar);
}

void FrameWindow::SetIcon(int imageId) {
  const QImage image = ImageResource(imageId);
  // A missing image leaves the window's present icon.
  if (d_->widget && !image.isNull()) d_->widget->setWindowIcon(QIcon(QPixmap::fromImage(image)));
}

void FrameWindow::Route(int id) {
  // Drops the ids that are not commands: separators carry 0 and popups -1.
  if (!Impl().alive || id <= 0) return;
  SendCommand(id);
}

// Asks for the command's state at the moment of use, since a key can arrive without any menu
// having been opened. With autoMenuEnable on, a command no update handler knows is refused; with
// it off, such a command is still tried unless it was disabled.
bool FrameWindow::SendCommand(int id) {
  CmdUI ui(id);
  const bool known = OnUpdateCmdMsg(ui);
  if ((!known && autoMenuEnable) || !ui.Enabled()) return false;
  return OnCmdMsg(id);
}

bool FrameWindow::OnCmdMsg(int id) {
  // The view comes first, so a command handled by both runs in the view alone; without an active
  // view the frame handles it directly.
  if (View* view = GetActiveView(); view != nullptr && view->OnCmdMsg(id)) return true;
  return HandleOwn(id);
}

bool FrameWindow::OnUpdateCmdMsg(CmdUI& ui) {
  if (View* view = GetActiveView(); view != nullptr && view->OnUpdateCmdMsg(ui)) return true;
  return UpdateOwn(ui);
}

void FrameWindow::ApplyUpdate(QAction* a) {
  if (a == nullptr || a->isSeparator() || a->menu() != nullptr) return;
  const int id = a->data().toInt();
  if (id <= 0) return;
  CmdUI ui(id);
  const bool known = OnUpdateCmdMsg(ui);
  // The same test as in SendCommand, so an item shown greyed is also refused when its accelerator
  // is pressed.
  a->setEnabled(ui.Enabled() && (known || !autoMenuEnable));
  // Check mark and text change only if a handler set them; otherwise the item keeps what it had.
  // It must become checkable first, as Qt shows no check on an action that isn't.
  if (ui.Checked()) {
    a->setCheckable(true);
    a->setChecked(*ui.Checked());
  }
  if (ui.Text()) a->setText(QString::fromStdString(*ui.Text()));
}

void FrameWindow::PrepareMenu(const Menu& menu) {
  QWidget* w = menu.Widget();
  if (w == nullptr) return;
  for (QAction* a : w->actions()) ApplyUpdate(a);
  if (auto* popup = qobject_cast<QMenu*>(w); popup != nullptr && popup->parent() == nullptr) {
    // A context menu: its choices come here.
    QObject::disconnect(popup, &QMenu::triggered, &Impl(), nullptr);
    QObject::connect(popup, &QMenu::triggered, &Impl(), [this](QAction* a) {
      a->setChecked(!a->isChecked());
      Route(a->data().toInt());
    });
  }
}

void FrameWindow::UpdateCommandUI() {
  if (!Impl().alive || !Impl().ready) return;
  std::vector<QWidget*> menus;
  if (QWidget* bar = GetMenu().Widget()) menus.push_back(bar);
  // Submenus are appended while the list is walked, so the loop goes by index: push_back may move
  // the elements and would invalidate iterators. The result is a pass over the bar, then its
  // popups, then theirs.
  for (std::size_t i = 0; i < menus.size(); ++i) {
    for (QAction* a : menus[i]->actions()) {
      if (a->menu() != nullptr) menus.push_back(a->menu());
      else ApplyUpdate(a);
    }
  }
  // Includes hidden bars, unlike the idle update.
  for (auto& bar : d_->toolBars) bar->UpdateButtons();
}

std::string FrameWindow::GetMessageString(int id) const {
  std::string s = LoadString(id);
  if (auto nl = s.find('\n'); nl != std::string::npos) s.resize(nl);
  // A string may hold the status text and, after a line break, a second part; "Open a file\nOpen"
  // gives "Open a file". An id with no line break in its string gives all of it.
  return s;
}

void FrameWindow::SetActiveView(View* view) { activeView_ = view; }

ToolBar* FrameWindow::CreateToolBar(int toolBarId, unsigned style, int barId) {
  if (!d_->widget) return nullptr;
  auto bar = std::make_unique<ToolBar>(*this, barId, style);
  // On failure the unique_ptr destroys the half-made bar before it has joined the frame.
  if (!bar->LoadToolBar(toolBarId)) return nullptr;
  d_->widget->addToolBar(Qt::TopToolBarArea, bar->Widget());
  // A bar being shown, by whatever path (the frame, its dock's menu, the
  // window itself being shown), brings its buttons up to date on the next
  // pass of the event loop: the idle update passes over hidden bars.
  ToolBar* shown = bar.get();
  // The bar's own widget is the receiver, so a queued call still waiting when that widget is
  // destroyed is dropped and never reaches the captured bar pointer.
  QObject::connect(
      bar->Widget(), &QToolBar::visibilityChanged, bar->Widget(),
      [this, shown](bool visible) {
        if (visible && Impl().alive && Impl().ready) shown->UpdateButtons();
      },
      Qt::QueuedConnection);
  d_->toolBars.push_back(std::move(bar));
  return d_->toolBars.back().get();
}

StatusBar* FrameWindow::CreateStatusBar(std::span<const int> indicators, int barId) {
  return AddStatusBar(std::make_unique<StatusBar>(), indicators, barId);
}

// Takes ownership of the bar. Each new bar goes below those before it, and the first one added is
// the one that shows the menu help.
StatusBar* FrameWindow::AddStatusBar(std::unique_ptr<StatusBar> bar, std::span<const int> indicators, int barId) {
  if (!d_->widget || !bar) return nullptr;
  bar->Create(*this, d_->body, barId);
  bar->SetIndicators(indicators);
  d_->bodyLayout->addWidget(bar->Widget());
  d_->statusBars.push_back(std::move(bar));
  return d_->statusBars.back().get();
}

void FrameWindow::ShowControlBar(ToolBar* bar, bool show) {
  // The bar is only hidden, not undocked, so it comes back in the same place.
  if (bar != nullptr && bar->Widget() != nullptr) bar->Widget()->setVisible(show);
}

void FrameWindow::ShowControlBar(StatusBar* bar, bool show) {
  if (bar != nullptr && bar->Widget() != nullptr) bar->Widget()->setVisible(show);
}

namespace {
// The first matching side wins in the order left, right, bottom; a value with none of these bits
// docks at the top.
Qt::ToolBarArea AreaOf(unsigned side) {
  if (side & CBRS_LEFT) return Qt::LeftToolBarArea;
  if (side & CBRS_RIGHT) return Qt::RightToolBarArea;
  if (side & CBRS_BOTTOM) return Qt::BottomToolBarArea;
  return Qt::TopToolBarArea;
}
unsigned SideOf(Qt::ToolBarArea area) {
  switch (area) {
    case Qt::LeftToolBarArea: return CBRS_LEFT;
    case Qt::RightToolBarArea: return CBRS_RIGHT;
    case Qt::BottomToolBarArea: return CBRS_BOTTOM;
    default: return CBRS_TOP;
  }
}
}  // namespace

void FrameWindow::DockControlBar(ToolBar* bar, unsigned side) {
  if (!d_->widget || bar == nullptr) return;
  QToolBar* tb = bar->Widget();
  // isHidden tells whether the bar itself was hidden; isVisible would also be false for a shown
  // bar in a frame not yet on screen, and the bar would then stay hidden.
  const bool visible = !tb->isHidden();
  // A floated bar is a window of its own and has to become a plain child widget before the main
  // window can lay it out. Changing the flags hides it, hence the setVisible at the end.
  if (tb->isWindow()) tb->setWindowFlags(Qt::Widget);
  d_->widget->addToolBar(AreaOf(side), tb);
  tb->setOrientation(side & (CBRS_LEFT | CBRS_RIGHT) ? Qt::Vertical : Qt::Horizontal);
  tb->setVisible(visible);
}

void FrameWindow::FloatControlBar(ToolBar* bar, Point screen) {
  if (!d_->widget || bar == nullptr) return;
  QToolBar* tb = bar->Widget();
  const bool visible = !tb->isHidden();
  // Removing the bar from the main window hides it, and so does the new parent call with window
  // flags; the visibility read above is put back last.
  d_->widget->removeToolBar(tb);
  tb->setParent(d_->widget, Qt::Tool | Qt::FramelessWindowHint);
  tb->setOrientation(Qt::Horizontal);
  tb->move(screen.x, screen.y);
  // Sized after the switch to horizontal, because a bar that was docked at the side still has its
  // tall, narrow shape.
  tb->adjustSize();
  tb->setVisible(visible);
}

void FrameWindow::SaveBarState(const std::string& name) const {
  for (std::size_t i = 0; i < d_->toolBars.size(); ++i) {
    QToolBar* tb = d_->toolBars[i]->Widget();
    // Sections are numbered in order of creation, so the name "Main" with two bars gives
    // "Main-Bar0" and "Main-Bar1". LoadBarState counts the same way, so a program has to create
    // its bars before loading and in the same order.
    const std::string section = name + "-Bar" + std::to_string(i);
    auto put = [&](const char* key, int value) {
      platform::profile::WriteProfileString(section, key, std::to_string(value));
    };
    put("BarID", d_->toolBars[i]->GetDlgCtrlID());
    put("Visible", tb->isHidden() ? 0 : 1);
    put("Floating", tb->isWindow() ? 1 : 0);
    put("Side", static_cast<int>(SideOf(d_->widget->toolBarArea(tb))));
    put("XPos", tb->isWindow() ? tb->pos().x() : 0);
    put("YPos", tb->isWindow() ? tb->pos().y() : 0);
  }
}

void FrameWindow::LoadBarState(const std::string& name) {
  for (std::size_t i = 0; i < d_->toolBars.size(); ++i) {
    const std::string section = name + "-Bar" + std::to_string(i);
    auto get = [&](const char* key, long long fallback) {
      const std::string v = platform::profile::GetProfileString(section, key, "");
      // Covers both a key never written and one stored empty.
      if (v.empty()) return fallback;
      try {
        return std::stoll(v);
      } catch (...) {
        return fallback;  // a damaged value keeps the bar as it is
      }
    };
    ToolBar* bar = d_->toolBars[i].get();
    // A section saved for another bar, or none at all (-1), leaves this bar as it is.
    if (get("BarID", -1) != bar->GetDlgCtrlID()) continue;
    if (get("Floating", 0) != 0) {
      FloatControlBar(bar, Point{static_cast<int>(get("XPos", 0)), static_cast<int>(get("YPos", 0))});
    } else {
      DockControlBar(bar, static_cast<unsigned>(get("Side", CBRS_TOP)));
    }
    // Comes last because docking and floating both restore the visibility the bar had before. A
    // missing value shows the bar.
    bar->Widget()->setVisible(get("Visible", 1) != 0);
  }
}

// The result is in coordinates whose origin lies just below the menu bar, like the height given to
// OnSize. A holder 50 below the top of the window, under a menu 22 high, has its top at 28.
platform::draw::Rect FrameWindow::GetClientArea() const {
  if (!d_->clientHolder) return {};
  const QRect g = d_->clientHolder->geometry();
  const QPoint origin = d_->clientHolder->mapTo(d_->widget, QPoint(0, 0));
  const int menuHeight = d_->widget->menuWidget() != nullptr ? d_->widget->menuWidget()->height() : 0;
  return {origin.x(), origin.y() - menuHeight, origin.x() + g.width(), origin.y() - menuHeight + g.height()};
}

void FrameWindow::RecalcLayout() {
  if (!d_->widget) return;
  // The outer layout goes first: it sets the size of the body, which the body's own layout then
  // divides between client and status bars.
  if (QLayout* l = d_->widget->layout()) l->activate();
  if (d_->bodyLayout) d_->bodyLayout->activate();
}

void FrameWindow::SetClient(Window* client) {
  if (!d_->clientHolder || client == nullptr || client->Widget() == nullptr) return;
  // The former client only leaves the layout; it is neither hidden nor deleted here.
  if (d_->client != nullptr && d_->client->Widget() != nullptr) d_->clientHolder->layout()->removeWidget(d_->client->Widget());
  d_->client = client;
  client->Widget()->setParent(d_->clientHolder);
  // With PlaceClient in charge the client stays out of the layout, which would otherwise overwrite
  // its position at the next pass.
  if (!d_->clientPlaced) d_->clientHolder->layout()->addWidget(client->Widget());
  client->Widget()->show();
}

QWidget* FrameWindow::ClientParent() const { return d_->clientHolder.data(); }

void FrameWindow::SetClientPlacedByFrame(bool placed) {
  // Returning on no change also keeps the client from being added to the layout twice.
  if (placed == d_->clientPlaced) return;
  d_->clientPlaced = placed;
  // The choice is kept even without a client; SetClient applies it when one arrives.
  if (!d_->clientHolder || d_->client == nullptr || d_->client->Widget() == nullptr) return;
  if (placed)
    d_->clientHolder->layout()->removeWidget(d_->client->Widget());
  else
    d_->clientHolder->layout()->addWidget(d_->client->Widget());
}

void FrameWindow::PlaceClient(const platform::draw::Rect& rect) {
  if (!d_->clientPlaced || d_->client == nullptr) return;
  // The client's parent sits below the bars; its origin is the client area's.
  const platform::draw::Rect area = GetClientArea();
  // Recorded before the move, so the ResizeWatch callback sees this size as answered and doesn't
  // start another round.
  if (d_->clientHolder) d_->placedFor = d_->clientHolder->size();
  // From frame coordinates to those of the holder: with the client area starting at 28, a
  // rectangle with top 28 and bottom 428 becomes 0 to 400.
  d_->client->MoveWindow({rect.left - area.left, rect.top - area.top, rect.right - area.left, rect.bottom - area.top});
}

WindowPlacement FrameWindow::GetWindowPlacement() const { return PlacementOf(d_->widget.data()); }

bool FrameWindow::SetWindowPlacement(const WindowPlacement& p) { return ApplyPlacement(d_->widget.data(), p); }

bool FrameWindow::IsIconic() const { return d_->widget && d_->widget->isMinimized(); }
bool FrameWindow::IsZoomed() const { return d_->widget && d_->widget->isMaximized(); }

void FrameWindow::SetMinTrackSize(Size size) {
  d_->minTrack = size;
  // Negative sizes count as 0, which is no minimum.
  if (d_->widget) d_->widget->setMinimumSize(std::max(0, size.cx), std::max(0, size.cy));
}

void FrameWindow::SetMaxTrackSize(Size size) {
  d_->maxTrack = size;
  // Zero or less means no limit in that direction, so width and height can be limited separately.
  if (d_->widget)
    d_->widget->setMaximumSize(size.cx > 0 ? size.cx : QWIDGETSIZE_MAX, size.cy > 0 ? size.cy : QWIDGETSIZE_MAX);
}

// The frame itself has nothing to do on a resize, because the Qt layouts already arrange the bars
// and any client they hold.
void FrameWindow::OnSize(int, int, int) {}

}  // namespace platform::ui
