/*
 * Builds a dialog's Qt window from a template, runs it modally or not, and passes window events on
 * to overridable hooks. Build makes the controls in template order, marks the window ready and
 * then calls OnInitDialog; painting, mouse, size and move events are dropped unless the alive and
 * ready flags are set. A modal run builds the window, waits in RunModal and destroys the window
 * afterwards, with EndDialog supplying the result. Closing, Escape and Enter become button clicks
 * instead of ending the dialog directly. The control list in the implementation object is the
 * shared state behind radio groups, focus and default buttons.
 */
#include "platform/ui/Dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBitmap>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegion>

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "platform/draw/BitmapImage.h"
#include "platform/ui/QtControls.h"
#include "platform/ui/WindowImpl.h"

namespace platform::ui {
namespace {

namespace draw = platform::draw;

// One hook serves all dialogs. SetModalHook hands back the previous one, so a caller can put it
// back later.
Dialog::ModalHook& TestHook() {
  static Dialog::ModalHook hook;
  return hook;
}

// Dialogs whose modal loops run, outermost first (user-interface thread only).
std::vector<Dialog*>& RunningModals() {
  static std::vector<Dialog*> running;
  return running;
}

unsigned KeysOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  unsigned keys = 0;
  if (buttons & Qt::LeftButton) keys |= MK_LBUTTON;
  if (buttons & Qt::RightButton) keys |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) keys |= MK_MBUTTON;
  if (mods & Qt::ShiftModifier) keys |= MK_SHIFT;
  if (mods & Qt::ControlModifier) keys |= MK_CONTROL;
  return keys;
}

}  // namespace

// The template is kept by pointer, not copied, and must outlive the dialog: Build reads it, and
// MapDialogRect later takes its font.
Dialog::Dialog(const DialogTemplate& dialogTemplate, Window* parent) : template_(&dialogTemplate) {
  SetOwner(parent);
}

Dialog::~Dialog() {
  // The derived parts are gone: no hook may run while the window goes with the object.
  Impl().alive = false;
}

Dialog::ModalHook Dialog::SetModalHook(ModalHook hook) { return std::exchange(TestHook(), std::move(hook)); }

// Makes either an area inside another widget (child) or a top-level window. Returns false,
// changing nothing, if the dialog already has a window. It does not show the window; that is left
// to the caller.
bool Dialog::Build(QWidget* parentWidget, bool child) {
  if (HasWindow()) return false;
  WindowImpl& impl = Impl();
  const DialogTemplate& t = *template_;
  const QFont font = FontFor(t.font);
  const DialogUnits units = DialogUnits::Of(font);

  QWidget* w = nullptr;
  if (child) {
    w = new DialogAreaWidget(*this, parentWidget);
  } else {
    auto* dialog = new DialogWidget(*this, parentWidget);
    // A main window is a window of its own; a dialog belongs to its owner
    // (or, without one, to the program).
    Qt::WindowFlags flags = (mainWindow_ ? Qt::Window : Qt::Dialog) | Qt::CustomizeWindowHint;
    // CustomizeWindowHint turns off the default title bar hints, so each decoration has to be
    // asked for by its style bit.
    if ((t.style & DS_CAPTION) != 0) flags |= Qt::WindowTitleHint;
    if ((t.style & DS_SYSMENU) != 0) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if ((t.style & DS_MINIMIZEBOX) != 0) flags |= Qt::WindowMinimizeButtonHint;
    if ((t.style & DS_TOPMOST) != 0) flags |= Qt::WindowStaysOnTopHint;
    dialog->setWindowFlags(flags);
    dialog->setWindowTitle(QString::fromStdString(t.caption));
    dialog->setSizeGripEnabled(false);
    w = dialog;
  }
  w->setFont(font);
  // Template sizes are in dialog units, which depend on the font, so the same template gives a
  // larger window with a larger font.
  const QSize size(units.X(t.cx), units.Y(t.cy));
  if ((t.style & DS_RESIZABLE) != 0) {
    w->resize(size);
  } else {
    // A fixed size makes the minimum and maximum equal, which is how SetMenu later recognises such
    // a window.
    w->setFixedSize(size);
  }
  impl.Attach(w, w);

  defaultId_ = 0;
  int group = -1;
  bool previousRadio = false;
  for (const ControlTemplate& c : t.controls) {
    QWidget* control = BuildControl(impl, c, w, units);
    ControlEntry entry;
    entry.id = c.id;
    entry.kind = c.kind;
    entry.style = c.style;
    entry.widget = control;
    if (c.kind == ControlKind::RadioButton) {
      // A radio button starts a new group if it has the Group style or the control before it is
      // not a radio button. Radio, radio, label, radio gives groups 0, 0 and 1.
      if (!previousRadio || (c.style & Style::Group) != 0) ++group;
      entry.radioGroup = group;
    }
    previousRadio = c.kind == ControlKind::RadioButton;
    // A spin control is paired with the control just before it in the template. This must come
    // before the push_back below, after which back() would be the spin itself. The buddy is null
    // if that control is not a line edit.
    if (c.kind == ControlKind::Spin && (c.style & Style::AutoBuddy) != 0 && !impl.controls.empty()) {
      static_cast<SpinWidget*>(control)->buddy = qobject_cast<QLineEdit*>(impl.controls.back().widget.data());
    }
    // The first button with the Default style wins; later ones do not replace it.
    if (c.kind == ControlKind::PushButton && (c.style & Style::Default) != 0 && defaultId_ == 0) defaultId_ = c.id;
    if ((c.style & Style::Hidden) != 0) control->setVisible(false);
    impl.controls.push_back(std::move(entry));
  }
  // Set only once the control list is complete, so events raised while building do not reach the
  // hooks, and before OnInitDialog, which works with the controls.
  impl.ready = true;
  // Cleared before OnInitDialog, so the object can be run again and an EndDialog called from
  // within OnInitDialog is not wiped out.
  ended_ = false;
  result_ = 0;
  // An OnInitDialog that returns false has chosen the focus itself, and it is left alone.
  if (OnInitDialog()) FocusFirstControl();
  if (!child && (t.style & DS_CENTER) != 0) CenterInWorkArea();
  return true;
}

void Dialog::FocusFirstControl() {
  // As the system does: the first control that takes the keyboard gets the focus.
  for (const ControlEntry& c : Impl().controls) {
    QWidget* cw = c.widget.data();
    // Tests isHidden rather than isVisible, because during Build the window is not shown yet and
    // none of its controls would count as visible.
    if (cw != nullptr && cw->isEnabled() && !cw->isHidden() && (cw->focusPolicy() & Qt::TabFocus) != 0) {
      cw->setFocus(Qt::TabFocusReason);
      if (auto* line = qobject_cast<QLineEdit*>(cw)) line->selectAll();
      break;
    }
  }
}

bool Dialog::Create(Window* parent) {
  // A null parent keeps the owner given to the constructor.
  if (parent != nullptr) SetOwner(parent);
  modal_ = false;
  return Build(OwnerTopLevel(GetOwner()), false);
}

bool Dialog::CreateChild(QWidget* parentArea) {
  modal_ = false;
  return Build(parentArea, true);
}

int Dialog::DoModal() { return RunModalLoop(false); }

int Dialog::RunAsMainWindow() { return RunModalLoop(true); }

int Dialog::RunModalLoop(bool mainWindow) {
  modal_ = true;
  // Set before Build, which picks the window type by it.
  mainWindow_ = mainWindow;
  if (!Build(mainWindow ? nullptr : OwnerTopLevel(GetOwner()), false)) {
    modal_ = false;
    mainWindow_ = false;
    // -1 means the window could not be built, as when the dialog already has one.
    return -1;
  }
  RunningModals().push_back(this);
  RunModal(static_cast<QDialog*>(Widget()), TestHook(), *this, ended_, mainWindow);
  // Removed by value, so this dialog's own entry goes wherever it stands in the list.
  std::erase(RunningModals(), this);
  // Taken before DestroyWindow, so nothing that runs during the teardown can change what is
  // returned.
  const int result = result_;
  modal_ = false;
  mainWindow_ = false;
  DestroyWindow();
  return result;
}

Dialog* Dialog::RunningModal() { return RunningModals().empty() ? nullptr : RunningModals().back(); }

// Cancels modal windows from the innermost outwards and stops at keep; with null it goes through
// them all. The second loop skips dialogs already marked ended, since they stay in the list until
// their own RunModalLoop returns. The result tells whether there was anything to end.
bool Dialog::EndAllModal(const Dialog* keep) {
  bool ended = false;
  const QWidget* kept = keep != nullptr ? keep->Widget() : nullptr;
  // Each window that ends is hidden at once, so the next one comes up.
  for (QWidget* w = QApplication::activeModalWidget(); w != nullptr && w != kept;
       w = QApplication::activeModalWidget()) {
    // If the window belongs to one of our dialogs it must end through EndDialog, which records
    // IDCANCEL as its result; other windows are rejected or closed.
    Dialog* dialog = nullptr;
    for (Dialog* d : RunningModals())
      if (d->Widget() == w) dialog = d;
    if (dialog != nullptr)
      dialog->EndDialog(IDCANCEL);
    else if (auto* other = qobject_cast<QDialog*>(w))
      other->reject();
    else
      w->close();
    ended = true;
    // Without this the loop would go on forever with a window that refuses to close.
    if (QApplication::activeModalWidget() == w) break;  // it would not go
  }
  // Dialogs not shown as the toolkit's modal windows (a test hook runs them).
  for (auto it = RunningModals().rbegin(); it != RunningModals().rend() && *it != keep; ++it)
    if (!(*it)->ended_) {
      (*it)->EndDialog(IDCANCEL);
      ended = true;
    }
  return ended;
}

bool Dialog::CreateInside(Dialog& host) {
  QWidget* area = host.Widget();
  if (area == nullptr) return false;
  SetOwner(&host);
  // Makes EndDialog hide this dialog instead of treating it as a modal one.
  modal_ = false;
  if (!Build(area, true)) return false;
  QWidget* w = Widget();
  w->move(0, 0);
  w->show();
  // The area lies over the host's own controls, so it has to be on top of them.
  w->raise();
  FocusFirstControl();  // the controls could not take it while hidden
  return true;
}

void Dialog::EndDialog(int result) {
  // Result and flag are stored before the window is looked at, so they hold even without a window
  // and are already in place when done() runs.
  result_ = result;
  ended_ = true;
  QWidget* w = Widget();
  if (w == nullptr) return;
  if (modal_) {
    if (auto* dialog = qobject_cast<QDialog*>(w)) {
      dialog->done(result);
      return;
    }
  }
  w->hide();  // a modeless dialog ends by hiding; its owner destroys it
}

// Returns false without a window or when a check fails. A failed save is not undone: variables
// exchanged before the failing one keep their new values.
bool Dialog::UpdateData(bool saveAndValidate) {
  if (!HasWindow()) return false;
  DataExchange dx(*this, saveAndValidate);
  try {
    DoDataExchange(dx);
  } catch (const DataExchange::Failure&) {
    return false;
  }
  return true;
}

// Shows the variables in the controls. An override that does not call this has to load them
// itself.
bool Dialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

void Dialog::DoDataExchange(DataExchange&) {}

void Dialog::OnOK() {
  // Refused input leaves the dialog open, with the focus where Fail put it.
  if (!UpdateData(true)) return;
  EndDialog(IDOK);
}

void Dialog::OnCancel() { EndDialog(IDCANCEL); }

// Closing the window takes the same path as Escape, so a handler for IDCANCEL sees both.
void Dialog::OnClose() { Notify(IDCANCEL, BN_CLICKED); }

void Dialog::OnUnhandledCommand(int id) {
  if (id == IDOK) OnOK();
  if (id == IDCANCEL) OnCancel();
}

void Dialog::OnBackgroundDoubleClick(bool, int, int) {}

void Dialog::OnPaint(draw::DrawingContext&) {}
void Dialog::OnMouseMove(unsigned, draw::Point) {}
void Dialog::OnLButtonDown(unsigned, draw::Point) {}
void Dialog::OnLButtonUp(unsigned, draw::Point) {}
// The flag passed on is false for the left button and true for the right. An override of this
// method replaces the forwarding.
void Dialog::OnLButtonDblClk(unsigned, draw::Point p) { OnBackgroundDoubleClick(false, p.x, p.y); }
void Dialog::OnRButtonDown(unsigned, draw::Point) {}
void Dialog::OnRButtonUp(unsigned, draw::Point) {}
void Dialog::OnRButtonDblClk(unsigned, draw::Point p) { OnBackgroundDoubleClick(true, p.x, p.y); }
void Dialog::OnSize(int, int, int) {}
void Dialog::OnMove(int, int) {}

void Dialog::Invalidate() {
  if (QWidget* w = Widget()) w->update();
}

// Lets OnPaint draw into an off-screen bitmap and then copies it to the area in one go. The caller
// keeps the bitmap between calls, and it is made anew only when the size changes.
void Dialog::PaintArea(QWidget* area, draw::Bitmap& surface) {
  const WindowImpl& impl = Impl();
  if (!impl.alive || !impl.ready || area != impl.widget || !area->isVisible()) return;
  const int cx = area->width();
  const int cy = area->height();
  if (cx <= 0 || cy <= 0) return;
  if (surface.Width() != cx || surface.Height() != cy) surface = draw::Bitmap(cx, cy);
  const QColor back = area->palette().color(area->backgroundRole());
  // The fill gives untouched pixels the background colour, by which the mask below tells them from
  // drawn ones. Anything drawn in exactly that colour therefore also lets the pane through.
  surface.Fill(draw::RGB(back.red(), back.green(), back.blue()));
  {
    // The inner block ends the drawing context before the surface is read.
    draw::DrawingContext dc(surface);
    OnPaint(dc);
  }
  // OnPaint runs derived code, so the flags are tested again before going on.
  if (!impl.alive || !impl.ready) return;
  const QImage image = draw::ImageView(surface);
  QPainter painter(area);
  if (!area->isWindow() && !area->autoFillBackground()) {
    // Over another window's background (a sheet's tab pane): only what the
    // hook drew; the background colour itself lets the pane show through. (As
    // a bitmap, the pixels the image mask marks "in colour" are the clear ones.)
    const QRegion drawn(QBitmap::fromImage(image.createMaskFromColor(back.rgb(), Qt::MaskInColor)));
    if (drawn.isEmpty()) return;
    painter.setClipRegion(drawn);
  }
  painter.drawImage(0, 0, image);
}

// Returns true when the event has been dealt with or dropped. Presses of buttons other than left
// and right, such as the middle one, give false.
bool Dialog::RouteMouse(QWidget* area, MouseEvent kind, QMouseEvent* e) {
  const WindowImpl& impl = Impl();
  if (!impl.alive || !impl.ready || area != impl.widget || !area->isVisible()) return true;  // dropped
  // Qt's buttons() leaves out a button that has just been released, so the keys passed to an Up
  // hook do not include it; e->button() names it instead.
  const unsigned keys = KeysOf(e->buttons(), e->modifiers());
  const QPoint at = e->position().toPoint();
  const draw::Point p{at.x(), at.y()};
  const bool left = e->button() == Qt::LeftButton;
  const bool right = e->button() == Qt::RightButton;
  switch (kind) {
    case MouseEvent::Move: OnMouseMove(keys, p); return true;
    case MouseEvent::Down:
      if (left) OnLButtonDown(keys, p);
      if (right) OnRButtonDown(keys, p);
      break;
    case MouseEvent::Up:
      if (left) OnLButtonUp(keys, p);
      if (right) OnRButtonUp(keys, p);
      break;
    case MouseEvent::DoubleClick:
      if (left) OnLButtonDblClk(keys, p);
      if (right) OnRButtonDblClk(keys, p);
      break;
  }
  return left || right;
}

// Adds a menu bar at the top and makes room for it. With a bar 22 pixels high, a control at y 10
// moves to 32 and a window 200 high grows to 222. Returns false without a window or a menu of that
// id, or if there is a bar already.
bool Dialog::SetMenu(int menuId) {
  QWidget* w = Widget();
  const std::vector<MenuItemTemplate>* items = MenuResource(menuId);
  if (w == nullptr || items == nullptr || GetMenu().Widget() != nullptr) return false;
  auto* bar = new QMenuBar(w);
  // GetMenu and RouteSize find the bar by this name, so the three must agree.
  bar->setObjectName(QStringLiteral("dialogMenuBar"));
  Menu::Fill(bar, *items);
  // Each item's own signal, so that a chosen item arrives however it was chosen.
  std::vector<QWidget*> menus{bar};
  while (!menus.empty()) {
    // Submenus go on the list to be visited in turn, so only items that open nothing and are not
    // separators get connected.
    QWidget* m = menus.back();
    menus.pop_back();
    for (QAction* a : m->actions()) {
      if (a->menu() != nullptr) {
        menus.push_back(a->menu());
      } else if (!a->isSeparator()) {
        // Naming the implementation object as context ends the connection when that object goes.
        QObject::connect(a, &QAction::triggered, &Impl(), [this, a] {
          if (Impl().alive) Notify(a->data().toInt(), BN_CLICKED);
        });
      }
    }
  }
  const int height = bar->sizeHint().height();
  for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (child != bar && !child->isWindow()) child->move(child->x(), child->y() + height);
  }
  const QSize grown(w->width(), w->height() + height);
  // A window of fixed size would not follow a plain resize, so its fixed size is replaced.
  if (w->minimumSize() == w->maximumSize()) {
    w->setFixedSize(grown);
  } else {
    w->resize(grown);
  }
  bar->setGeometry(0, 0, w->width(), height);
  bar->show();
  return true;
}

Menu Dialog::GetMenu() const {
  QWidget* w = Widget();
  if (w == nullptr) return Menu();
  // Only direct children are searched; a dialog placed inside this one may have a bar of the same
  // name.
  auto* bar = w->findChild<QMenuBar*>(QStringLiteral("dialogMenuBar"), Qt::FindDirectChildrenOnly);
  return bar != nullptr ? Menu(bar) : Menu();
}

void Dialog::RouteSize(QWidget* area) {
  const WindowImpl& impl = Impl();
  if (!impl.alive || !impl.ready || area != impl.widget) return;
  if (auto* bar = area->findChild<QMenuBar*>(QStringLiteral("dialogMenuBar"), Qt::FindDirectChildrenOnly)) {
    // The bar is in no layout, so its width is set by hand, before OnSize runs.
    bar->setGeometry(0, 0, area->width(), bar->height());
  }
  int type = SIZE_RESTORED;
  if (area->isMinimized()) type = SIZE_MINIMIZED;
  else if (area->isMaximized()) type = SIZE_MAXIMIZED;
  OnSize(type, area->width(), area->height());
}

void Dialog::RouteMove(QWidget* area) {
  const WindowImpl& impl = Impl();
  // Dialogs that are areas inside another window get no move reports.
  if (!impl.alive || !impl.ready || area != impl.widget || !area->isWindow()) return;
  OnMove(area->geometry().x(), area->geometry().y());
}

void Dialog::NoteReportedPosition(int x, int y) {
  // The answer to the oldest move there, and so to every move before it.
  std::deque<QPoint>& unanswered = Impl().movesUnanswered;
  // With moves to A, B, A, C waiting, a report of A removes only the first, while a report of B
  // removes A and B. A position not in the list changes nothing.
  const auto answered = std::find(unanswered.begin(), unanswered.end(), QPoint(x, y));
  if (answered != unanswered.end()) unanswered.erase(unanswered.begin(), answered + 1);
}

bool Dialog::MoveUnanswered(int x, int y) const {
  const std::deque<QPoint>& unanswered = Impl().movesUnanswered;
  return std::find(unanswered.begin(), unanswered.end(), QPoint(x, y)) != unanswered.end();
}

WindowPlacement Dialog::GetWindowPlacement() const { return PlacementOf(Widget()); }

bool Dialog::SetWindowPlacement(const WindowPlacement& placement) { return ApplyPlacement(Widget(), placement); }

// Acts on Escape and Enter only; for other keys handled keeps the value it came with.
void Dialog::HandleKey(int virtualKey, bool& handled) {
  if (virtualKey == VK_ESCAPE) {
    handled = true;
    Notify(IDCANCEL, BN_CLICKED);
    return;
  }
  if (virtualKey != VK_RETURN) return;
  // Enter counts as handled even when no button ends up being pressed.
  handled = true;
  // Enter presses the focused push button, else the default one.
  QWidget* focus = QApplication::focusWidget();
  // Checkable push buttons are passed over, so Enter goes to the default button instead of
  // toggling them. The window test ignores a focus that lies in another window.
  if (auto* push = qobject_cast<QPushButton*>(focus); push != nullptr && !push->isCheckable() &&
                                                      push->window() == Widget()->window()) {
    push->click();
    return;
  }
  // Without a default button, IDOK stands in if the dialog has such a control.
  int id = defaultId_;
  if (id == 0 && Impl().Find(IDOK) != nullptr) id = IDOK;
  if (id == 0) return;
  if (QWidget* button = Impl().ControlWidget(id)) {
    // A disabled or invisible default button swallows Enter. An id that has no widget is still
    // notified.
    if (!button->isEnabled() || !button->isVisible()) return;
  }
  Notify(id, BN_CLICKED);
}

// Both ends of the range count, and ids without a control are skipped.
void Dialog::CheckRadioButton(int firstId, int lastId, int checkId) {
  for (int id = firstId; id <= lastId; ++id) {
    if (Impl().Find(id) != nullptr) GetButton(id).SetCheck(id == checkId ? BST_CHECKED : BST_UNCHECKED);
  }
}

// The index is the position among the group's buttons in template order, not a difference of ids:
// with the second of three checked the result is 1. It is -1 if none is checked or firstId is no
// radio button.
int Dialog::GetRadioIndex(int firstId) {
  const ControlEntry* first = Impl().Find(firstId);
  if (first == nullptr || first->kind != ControlKind::RadioButton) return -1;
  int index = 0;
  for (const ControlEntry& c : Impl().controls) {
    if (c.kind != ControlKind::RadioButton || c.radioGroup != first->radioGroup) continue;
    if (c.widget && static_cast<QAbstractButton*>(c.widget.data())->isChecked()) return index;
    // A button whose widget is gone still counts, so the positions of those after it do not shift.
    ++index;
  }
  return -1;
}

void Dialog::SetRadioIndex(int firstId, int index) {
  const ControlEntry* first = Impl().Find(firstId);
  if (first == nullptr || first->kind != ControlKind::RadioButton) return;
  QuietScope quiet(Impl());
  int i = 0;
  for (const ControlEntry& c : Impl().controls) {
    if (c.kind != ControlKind::RadioButton || c.radioGroup != first->radioGroup) continue;
    if (c.widget) static_cast<QAbstractButton*>(c.widget.data())->setChecked(i == index);
    // Counts as GetRadioIndex does, so an index read there selects the same button here.
    ++i;
  }
}

void Dialog::GotoDlgCtrl(int id) {
  if (QWidget* w = Impl().ControlWidget(id)) {
    w->setFocus(Qt::TabFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(w)) line->selectAll();
  }
}

// Keeps two things in step: the id HandleKey uses for Enter, and the default mark Qt draws on the
// buttons.
void Dialog::SetDefID(int id) {
  defaultId_ = id;
  for (const ControlEntry& c : Impl().controls) {
    if (auto* push = qobject_cast<QPushButton*>(c.widget.data()); push != nullptr && !push->isCheckable()) {
      push->setDefault(c.id == id);
    }
  }
}

// Uses the same font and units as Build, so a converted rectangle lines up with the controls made
// from the template.
Rect Dialog::MapDialogRect(const Rect& r) const {
  const DialogUnits units = DialogUnits::Of(FontFor(template_->font));
  return {units.X(r.left), units.Y(r.top), units.X(r.right), units.Y(r.bottom)};
}

}  // namespace platform::ui
