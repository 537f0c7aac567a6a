/*
 * Plays a person's input into a window built from Qt widgets and waits for the effects. A control
 * is looked up by its id in the window's implementation at the start of a call, and a call whose
 * target is absent or of the wrong kind does nothing or returns false or empty text. Keys, surface
 * mouse events, drops and closing are built as Qt events and sent straight to the widget, while
 * buttons, spins, sliders, tree checks and menu items are worked through their own functions.
 * Calls then pump the message queue, so the dialog's handlers have run before the test looks at
 * the result.
 */
#include "platform/ui/DialogDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSlider>
#include <QToolTip>
#include <QTreeWidget>
#include <QUrl>

#include "platform/ui/Application.h"
#include "platform/ui/Menu.h"
#include "platform/ui/QtControls.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowImpl.h"

namespace platform::ui {
namespace {

// sendEvent delivers only the event it is given; whatever the handlers posted in turn waits in the
// queue until this pump.
void Settle() { Application::PumpMessages(); }

// The key code drives shortcuts and editing keys, but an edit inserts the event's text. With the
// default empty text, a key can act without typing anything.
void SendKey(QWidget* target, int qtKey, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
  QApplication::sendEvent(target, &release);
}

// Takes a point in the target's own coordinates; Qt also wants the screen position, so it is
// mapped here. A double click follows Qt's sequence of press, release, double click, release: the
// second press is replaced by the double-click event.
void SendClick(QWidget* target, const QPoint& at, bool doubleClick = false) {
  const QPointF local(at);
  const QPointF global(target->mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
  if (doubleClick) {
    QMouseEvent twice(QEvent::MouseButtonDblClick, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &twice);
    QMouseEvent again(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &again);
  }
}

// The widget that receives the keys of a control.
QWidget* KeyTarget(QWidget* control) {
  // Only an editable combo box has a line edit; a plain drop-down list takes the keys itself.
  if (auto* combo = qobject_cast<QComboBox*>(control); combo != nullptr && combo->lineEdit() != nullptr) {
    return combo->lineEdit();
  }
  return control;
}

// Turns the item handle a test holds into the Qt node, through the map kept in the control's
// entry. An unknown control or handle gives null, which callers must check.
QTreeWidgetItem* TreeNode(Window& window, int id, TreeItem item) {
  ControlEntry* e = window.Impl().Find(id);
  if (e == nullptr) return nullptr;
  auto it = e->items.find(item);
  return it != e->items.end() ? it->second : nullptr;
}

// Opens the in-place editor on column 0 and finishes it: a text, even an empty one, is entered
// with Return, while nullopt cancels with Escape. True means that the editor opened, not that the
// new label was accepted.
bool EditLabel(QTreeWidget* tree, QTreeWidgetItem* node, const std::optional<std::string>& text) {
  if (tree == nullptr || node == nullptr) return false;
  tree->setCurrentItem(node);
  tree->editItem(node, 0);
  Settle();
  // The item view creates its editor as a child of the viewport. None is there when the item
  // cannot be edited or the edit was refused.
  auto* editor = tree->viewport()->findChild<QLineEdit*>();
  if (editor == nullptr) return false;
  if (text) {
    editor->setText(QString::fromStdString(*text));
    SendKey(editor, Qt::Key_Return);
  } else {
    SendKey(editor, Qt::Key_Escape);
  }
  // Qt's item delegate queues the commit on Return, so the label changes only during this pump.
  Settle();
  return true;
}

}  // namespace

// Shows and activates the top-level window first, because a widget in a hidden or inactive window
// gets no focus event, and the dialog would miss the focus notifications.
void DialogDriver::Focus(int id) {
  QWidget* control = window_.Impl().ControlWidget(id);
  if (control == nullptr) return;
  QWidget* top = control->window();
  if (!top->isVisible()) top->show();
  if (!top->isActiveWindow()) {
    top->activateWindow();
    QApplication::setActiveWindow(top);
    Settle();
  }
  // Qt selects a line edit's whole text when focus comes by Tab, but not for the mouse reason, so
  // Type inserts at the caret and does not replace what is there.
  control->setFocus(Qt::MouseFocusReason);
  Settle();
}

// A disabled button is ignored, as on a desktop. click() does not move the keyboard focus, so a
// test that needs the previous field to lose it calls Focus first.
void DialogDriver::Click(int id) {
  auto* button = qobject_cast<QAbstractButton*>(window_.Impl().ControlWidget(id));
  if (button == nullptr || !button->isEnabled()) return;
  button->click();
  Settle();
}

void DialogDriver::Type(int id, std::string_view text) {
  Focus(id);
  QWidget* control = window_.Impl().ControlWidget(id);
  if (control == nullptr) return;
  QWidget* target = KeyTarget(control);
  for (const QChar c : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))) {
    // Qt's letter key codes equal the upper-case character codes: 'a' is sent as key 0x41 with the
    // text "a", so the case survives in the text. A line feed becomes Return with no text.
    const int key = c == QChar(10) ? static_cast<int>(Qt::Key_Return) : static_cast<int>(c.toUpper().unicode());
    SendKey(target, key, c == '\n' ? QString() : QString(c));
  }
  Settle();
}

void DialogDriver::Retype(int id, std::string_view text) {
  Focus(id);
  QWidget* control = window_.Impl().ControlWidget(id);
  if (control == nullptr) return;
  if (auto* line = qobject_cast<QLineEdit*>(KeyTarget(control))) line->selectAll();
  if (auto* multi = qobject_cast<QPlainTextEdit*>(control)) multi->selectAll();
  // Delete empties the field before typing starts, so retyping with an empty text leaves it empty.
  SendKey(KeyTarget(control), Qt::Key_Delete);
  Type(id, text);
}

// Sends the translated key without text, so it suits keys such as Return, Escape or the arrows;
// characters to be inserted go through Type.
void DialogDriver::PressKey(int id, int virtualKey) {
  Focus(id);
  QWidget* control = window_.Impl().ControlWidget(id);
  if (control == nullptr) return;
  SendKey(KeyTarget(control), QtKeyOf(virtualKey));
  Settle();
}

void DialogDriver::ChooseComboItem(int id, int index) {
  auto* combo = qobject_cast<QComboBox*>(window_.Impl().ControlWidget(id));
  if (combo == nullptr || index < 0 || index >= combo->count()) return;
  Focus(id);
  combo->showPopup();
  Settle();
  // Moves the highlight in the open list only; the Return that follows makes the combo box take
  // the item and close, as a person's choice does.
  combo->view()->setCurrentIndex(combo->model()->index(index, combo->modelColumn()));
  SendKey(combo->view(), Qt::Key_Return);
  Settle();
}

// Escape goes to the list view, not to the combo box, so it closes the drop-down and the choice
// stays as it was.
void DialogDriver::CancelComboDropDown(int id) {
  auto* combo = qobject_cast<QComboBox*>(window_.Impl().ControlWidget(id));
  if (combo == nullptr) return;
  Focus(id);
  combo->showPopup();
  Settle();
  SendKey(combo->view(), Qt::Key_Escape);
  Settle();
}

void DialogDriver::ClickListItem(int id, int index) {
  auto* list = qobject_cast<QListWidget*>(window_.Impl().ControlWidget(id));
  if (list == nullptr || index < 0 || index >= list->count()) return;
  Focus(id);
  // Item rectangles are in viewport coordinates, so an item out of view must be scrolled in before
  // its centre is a point that can be clicked.
  list->scrollToItem(list->item(index));
  SendClick(list->viewport(), list->visualItemRect(list->item(index)).center());
  Settle();
}

void DialogDriver::DoubleClickListItem(int id, int index) {
  auto* list = qobject_cast<QListWidget*>(window_.Impl().ControlWidget(id));
  if (list == nullptr || index < 0 || index >= list->count()) return;
  Focus(id);
  list->scrollToItem(list->item(index));
  SendClick(list->viewport(), list->visualItemRect(list->item(index)).center(), true);
  Settle();
}

// Makes one step in the given direction and leaves the focus where it is.
void DialogDriver::ClickSpin(int id, bool up) {
  auto* spin = dynamic_cast<SpinWidget*>(window_.Impl().ControlWidget(id));
  if (spin == nullptr || !spin->isEnabled()) return;
  spin->Step(up);
  Settle();
}

void DialogDriver::DragSlider(int id, int position) {
  auto* slider = qobject_cast<QSlider*>(window_.Impl().ControlWidget(id));
  if (slider == nullptr || !slider->isEnabled()) return;
  Focus(id);
  slider->setSliderDown(true);
  const int from = slider->sliderPosition();
  // Moves one position at a time: from 3 to 6 the slider is set to 4, 5 and 6. When it already
  // stands at the target, only the press and the release are reported.
  const int step = position >= from ? 1 : -1;
  // Every position the thumb passes is reported, as a drag does.
  for (int p = from; p != position; p += step) slider->setSliderPosition(p + step);
  slider->setSliderDown(false);
  Settle();
}

void DialogDriver::ClickTreeItem(int id, TreeItem item) {
  auto* tree = qobject_cast<QTreeWidget*>(window_.Impl().ControlWidget(id));
  QTreeWidgetItem* node = TreeNode(window_, id, item);
  if (tree == nullptr || node == nullptr) return;
  Focus(id);
  tree->scrollToItem(node);
  SendClick(tree->viewport(), tree->visualItemRect(node).center());
  Settle();
}

// Changes the check state on the node itself, without a click, so neither selection nor focus
// moves. A partly checked item becomes checked; an item without a check box is left alone.
void DialogDriver::ToggleTreeCheck(int id, TreeItem item) {
  QTreeWidgetItem* node = TreeNode(window_, id, item);
  if (node == nullptr || (node->flags() & Qt::ItemIsUserCheckable) == 0) return;
  node->setCheckState(0, node->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  Settle();
}

// A list view is a tree widget whose top-level items are its rows, counted from 0.
void DialogDriver::ClickListViewRow(int id, int row) {
  auto* view = qobject_cast<QTreeWidget*>(window_.Impl().ControlWidget(id));
  if (view == nullptr || row < 0 || row >= view->topLevelItemCount()) return;
  Focus(id);
  SendClick(view->viewport(), view->visualItemRect(view->topLevelItem(row)).center());
  Settle();
}

// A missing tree or node arrives in EditLabel as null and gives false there.
bool DialogDriver::EditTreeLabel(int id, TreeItem item, const std::optional<std::string>& text) {
  Focus(id);
  return EditLabel(qobject_cast<QTreeWidget*>(window_.Impl().ControlWidget(id)), TreeNode(window_, id, item), text);
}

bool DialogDriver::EditListViewLabel(int id, int row, const std::optional<std::string>& text) {
  auto* view = qobject_cast<QTreeWidget*>(window_.Impl().ControlWidget(id));
  if (view == nullptr || row < 0 || row >= view->topLevelItemCount()) return false;
  Focus(id);
  return EditLabel(view, view->topLevelItem(row), text);
}

// Sends the double-click event alone, with no press or release around it.
void DialogDriver::DoubleClickBackground(bool rightButton, int x, int y) {
  QWidget* w = window_.Widget();
  if (w == nullptr) return;
  const Qt::MouseButton button = rightButton ? Qt::RightButton : Qt::LeftButton;
  const QPointF local(x, y);
  QMouseEvent twice(QEvent::MouseButtonDblClick, local, QPointF(w->mapToGlobal(QPoint(x, y))), button, button,
                    Qt::NoModifier);
  QApplication::sendEvent(w, &twice);
  Settle();
}

namespace {

Qt::MouseButtons ButtonsOf(unsigned keys) {
  Qt::MouseButtons b = Qt::NoButton;
  if (keys & MK_LBUTTON) b |= Qt::LeftButton;
  if (keys & MK_RBUTTON) b |= Qt::RightButton;
  if (keys & MK_MBUTTON) b |= Qt::MiddleButton;
  return b;
}

Qt::KeyboardModifiers ModifiersOf(unsigned keys) {
  Qt::KeyboardModifiers m = Qt::NoModifier;
  if (keys & MK_SHIFT) m |= Qt::ShiftModifier;
  if (keys & MK_CONTROL) m |= Qt::ControlModifier;
  return m;
}

// `button` is the one that caused the event and `held` the ones down after it, which is how Qt
// reports them; the modifiers come from `keys`.
void SendMouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, int x, int y, Qt::MouseButtons held,
               unsigned keys) {
  if (w == nullptr) return;
  const QPointF local(x, y);
  QMouseEvent e(type, local, QPointF(w->mapToGlobal(QPoint(x, y))), button, held, ModifiersOf(keys));
  QApplication::sendEvent(w, &e);
  Settle();
}

}  // namespace

// The pressed button is added to the held ones, so `keys` need not name it: a left press with
// MK_RBUTTON reports both as held.
void DialogDriver::MouseDown(bool rightButton, int x, int y, unsigned keys) {
  const Qt::MouseButton button = rightButton ? Qt::RightButton : Qt::LeftButton;
  SendMouse(window_.Widget(), QEvent::MouseButtonPress, button, x, y, ButtonsOf(keys) | button, keys);
}

// The released button is taken out even if `keys` still names it: a left release with MK_LBUTTON
// and MK_SHIFT reports no button held, and shift down.
void DialogDriver::MouseUp(bool rightButton, int x, int y, unsigned keys) {
  const Qt::MouseButton button = rightButton ? Qt::RightButton : Qt::LeftButton;
  SendMouse(window_.Widget(), QEvent::MouseButtonRelease, button, x, y, ButtonsOf(keys) & ~Qt::MouseButtons(button),
            keys);
}

void DialogDriver::MouseMove(int x, int y, unsigned keys) {
  SendMouse(window_.Widget(), QEvent::MouseMove, Qt::NoButton, x, y, ButtonsOf(keys), keys);
}

std::string DialogDriver::ToolTip(int id) {
  QWidget* control = window_.Impl().ControlWidget(id);
  if (control == nullptr) return {};
  // Cleared first, so that a text left by an earlier hover cannot be returned for this one.
  window_.Impl().shownToolTip.clear();
  const QPoint at = control->rect().center();
  QHelpEvent help(QEvent::ToolTip, at, control->mapToGlobal(at));
  QApplication::sendEvent(control, &help);
  QToolTip::hideText();
  return window_.Impl().shownToolTip;
}

bool DialogDriver::ChooseMenuItem(int id) {
  QWidget* w = window_.Widget();
  if (w == nullptr) return false;
  // Only a direct child counts, so the menu bar of a dialog nested inside this one is not found by
  // mistake.
  auto* bar = w->findChild<QMenuBar*>(QStringLiteral("dialogMenuBar"), Qt::FindDirectChildrenOnly);
  if (bar == nullptr) return false;
  QAction* a = Menu(bar).Find(id, MF_BYCOMMAND);
  if (a == nullptr || !a->isEnabled()) return false;
  a->trigger();
  Settle();
  return true;
}

void DialogDriver::DropFiles(const std::vector<std::string>& files) {
  QWidget* w = window_.Widget();
  if (w == nullptr) return;
  QMimeData mime;
  QList<QUrl> urls;
  for (const std::string& f : files) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(f)));
  mime.setUrls(urls);
  const QPoint at = w->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &enter);
  // Qt offers a drop only to a widget that accepted the drag entering it, so a window that refuses
  // files sees no drop.
  if (enter.isAccepted()) {
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &drop);
  }
  Settle();
}

// Sends the close event to the top-level window, which for a page is the one around it. Unlike
// QWidget::close(), this hides nothing by itself; what happens is up to the window's close
// handler.
void DialogDriver::Close() {
  QWidget* w = window_.Widget();
  if (w == nullptr) return;
  QCloseEvent close;
  QApplication::sendEvent(w->window(), &close);
  Settle();
}

// Creates the target folder when needed, then lets pending layout and painting finish before the
// picture is taken. The whole top-level window is drawn, even when the driver holds a page inside
// it. False when there is no window or the file cannot be written.
bool DialogDriver::SaveScreenshot(const std::string& path) {
  QWidget* w = window_.Widget();
  if (w == nullptr) return false;
  QWidget* top = w->window();
  QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
  Settle();
  return top->grab().save(QString::fromStdString(path), "PNG");
}

}  // namespace platform::ui
