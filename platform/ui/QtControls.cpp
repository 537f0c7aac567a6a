/*
 * Turns control templates into Qt widgets that behave and report like the controls of a Windows
 * dialog. BuildControl makes the widget for a template's kind, places it in pixels through
 * DialogUnits, and wires its signals and event filters to raise notification codes on a
 * WindowImpl. They hold that WindowImpl by reference, so it must live as long as they can fire.
 * Some notifications are questions: spin steps and label edits read the handler's answer back from
 * the result field. The dialog and area widgets offer mouse input to their Dialog first and let Qt
 * have what it declines.
 */
#include "platform/ui/QtControls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>

#include "platform/profile/CScan.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/EditEnter.h"
#include "platform/ui/Resources.h"
#include "platform/ui/WindowImpl.h"

namespace platform::ui {
namespace {

// The dialog's window property of SetEnterInEditPressesDefault.
constexpr const char* kEnterPressesDefault = "enterInEditPressesDefault";

// Rounds halves away from zero: 7 * 6 / 4 is 10.5 and gives 11, -7 * 6 / 4 gives -11. The product
// is taken in 64 bits so it cannot overflow; the denominator must be positive.
int MulDivRound(int value, int numerator, int denominator) {
  const long long product = static_cast<long long>(value) * numerator;
  return static_cast<int>(product >= 0 ? (product + denominator / 2) / denominator
                                       : (product - denominator / 2) / denominator);
}

// '&' marks a mnemonic in captions; "&&" is a plain ampersand.
QString WithoutMnemonics(const std::string& caption) {
  QString out;
  const QString in = QString::fromStdString(caption);
  for (qsizetype i = 0; i < in.size(); ++i) {
    // Skips the marker and copies whatever follows, so "Save && &Exit" becomes "Save & Exit". An
    // ampersand at the very end has nothing to mark and is kept.
    if (in[i] == '&' && i + 1 < in.size()) ++i;
    out += in[i];
  }
  return out;
}

Qt::Alignment TextAlignment(std::uint32_t style) {
  // Right alignment wins when both bits are set.
  if ((style & Style::RightAlign) != 0) return Qt::AlignRight;
  if ((style & Style::Centre) != 0) return Qt::AlignHCenter;
  return Qt::AlignLeft;
}

Notification Note(int id, NotifyCode code) {
  Notification n;
  n.id = id;
  n.code = code;
  return n;
}

// Focus notifications of any control, under its kind's codes.
class FocusEvents : public QObject {
 public:
  FocusEvents(WindowImpl& impl, int id, NotifyCode setCode, NotifyCode killCode, QObject* parent)
      : QObject(parent), impl_(impl), id_(id), set_(setCode), kill_(killCode) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
      // A context menu or the combo's own list taking the keyboard is not a change of field.
      if (static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) {
        impl_.Raise(id_, e->type() == QEvent::FocusIn ? set_ : kill_);
      }
    }
    // The filter only watches; the control still gets its focus event.
    return QObject::eventFilter(watched, e);
  }

 private:
  WindowImpl& impl_;
  int id_;
  NotifyCode set_;
  NotifyCode kill_;
};

// The edit rules of the system's dialogs: Enter in a one-line edit, a text
// limit reached or a box without sideways scrolling filled up report EN_MAXTEXT;
// Enter presses the default button only in a dialog that asks for it
// (SetEnterInEditPressesDefault); digits-only edits take digits alone.
class EditEvents : public QObject {
 public:
  EditEvents(WindowImpl& impl, int id, std::uint32_t style, QObject* parent)
      : QObject(parent), impl_(impl), id_(id), style_(style) {}

 protected:
  // Runs before the edit sees the key. Returning true uses the key up, so refused text never
  // enters the control; the base call lets it through.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return QObject::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    auto* line = qobject_cast<QLineEdit*>(watched);
    auto* multi = qobject_cast<QPlainTextEdit*>(watched);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter) {
      // A one-line edit goes this way whatever its style, a multi-line one only without
      // WantReturn.
      if (line != nullptr || (style_ & Style::WantReturn) == 0) {
        if (line != nullptr) {
          // Raised before the default button is pressed, so that the button's handler finds the
          // text already committed.
          impl_.Raise(id_, EN_MAXTEXT);
          PressDefaultAfterEnter();
          return true;
        }
        // A multi-line edit without want-return leaves Enter to the dialog.
        if (auto* parent = multi->parentWidget()) QCoreApplication::sendEvent(parent, e);
        // The parent has been given the key; passing it on as well would put a line break into the
        // text.
        return true;
      }
      if (multi != nullptr && (style_ & (Style::AutoVScroll | Style::VScroll)) == 0) {
        const QFontMetrics fm(multi->font());
        // Enter adds one paragraph to those counted. With a line spacing of 16 and a viewport 50
        // pixels high, three lines take 48 and fit, while a fourth would need 64 and is refused.
        const int lines = static_cast<int>(multi->document()->blockCount()) + 1;
        if (lines * fm.lineSpacing() > multi->viewport()->height()) {
          impl_.Raise(id_, EN_MAXTEXT);
          return true;
        }
      }
      return QObject::eventFilter(watched, e);
    }
    // BuildControl stores the limit as a property, and reading it at each key lets a later change
    // count at once. Zero means no limit.
    const int limit = static_cast<QWidget*>(watched)->property("textLimit").toInt();
    const QString typed = key->text();
    // Arrows, Backspace and the like carry no printable text, and Ctrl or Alt combinations are
    // commands, so the rules below do not apply to them.
    if (typed.isEmpty() || !typed[0].isPrint() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0) {
      return QObject::eventFilter(watched, e);
    }
    if ((style_ & Style::DigitsOnly) != 0) {
      for (const QChar c : typed) {
        // Refused without a notification, unlike text that does not fit.
        if (!c.isDigit()) return true;
      }
    }
    if (line != nullptr && !line->isReadOnly()) {
      // Works out the text as it would be after the key: typing 9 over the selected "23" of "1234"
      // gives "194". Testing the result rather than the present text lets a full field still have
      // its selection replaced.
      QString after = line->text();
      if (line->hasSelectedText()) {
        after.replace(line->selectionStart(), line->selectedText().size(), typed);
      } else {
        after.insert(line->cursorPosition(), typed);
      }
      bool full = limit > 0 && after.size() > limit;
      // Without sideways scrolling the text must also fit the box. Four pixels are held back, so a
      // contents width of 100 without text margins leaves room for 96.
      if (!full && (style_ & Style::AutoHScroll) == 0) {
        const QMargins m = line->textMargins();
        const int room = line->contentsRect().width() - m.left() - m.right() - 4;
        full = QFontMetrics(line->font()).horizontalAdvance(after) > room;
      }
      if (full) {
        impl_.Raise(id_, EN_MAXTEXT);
        return true;
      }
    }
    // With a limit of 10 and ten characters present, one more would make 11 and is refused. With a
    // selection the key passes, since it replaces text.
    if (multi != nullptr && limit > 0 && multi->toPlainText().size() + typed.size() > limit &&
        !multi->textCursor().hasSelection()) {
      impl_.Raise(id_, EN_MAXTEXT);
      return true;
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  // In a dialog that asks for it (SetEnterInEditPressesDefault), once the
  // commit has run: its default push button, when shown and enabled.
  void PressDefaultAfterEnter() {
    // Null when the owner is not a Dialog; then there is no default button to press.
    auto* dialog = dynamic_cast<Dialog*>(&impl_.owner);
    if (dialog == nullptr || !impl_.alive || !impl_.widget || !impl_.widget->property(kEnterPressesDefault).toBool()) {
      return;
    }
    // An id of 0 stands for no default button.
    const int id = dialog->GetDefID();
    QWidget* button = id != 0 ? impl_.ControlWidget(id) : nullptr;
    if (button == nullptr || !button->isEnabled() || !button->isVisible()) return;
    dialog->Notify(id, BN_CLICKED);
  }

  WindowImpl& impl_;
  int id_;
  std::uint32_t style_;
};

// Key-down notifications of trees and list views.
class KeyEvents : public QObject {
 public:
  KeyEvents(WindowImpl& impl, int id, NotifyCode code, QObject* parent)
      : QObject(parent), impl_(impl), id_(id), code_(code) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      Notification n = Note(id_, code_);
      // A key without a virtual-key equivalent is reported as 0. The handler's result is not read,
      // and the control still handles the key.
      n.key = VirtualKeyOf(static_cast<QKeyEvent*>(e)->key());
      impl_.Raise(n);
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  WindowImpl& impl_;
  int id_;
  NotifyCode code_;
};

// Check boxes cycle unchecked, checked, indeterminate; without auto-check
// a click changes nothing by itself (the handler sets the state).
class CheckWidget : public QCheckBox {
 public:
  CheckWidget(const QString& text, bool autoCheck, QWidget* parent) : QCheckBox(text, parent), auto_(autoCheck) {}

 protected:
  void nextCheckState() override {
    // Only the state stays as it is. The button still emits clicked, so BN_CLICKED reaches the
    // handler that is to set it.
    if (!auto_) return;
    if (!isTristate()) {
      setChecked(!isChecked());
      return;
    }
    // Spelled out because Qt's own cycle goes from unchecked to partial before checked.
    switch (checkState()) {
      case Qt::Unchecked: setCheckState(Qt::Checked); break;
      case Qt::Checked: setCheckState(Qt::PartiallyChecked); break;
      default: setCheckState(Qt::Unchecked); break;
    }
  }

 private:
  bool auto_;
};

// A click checks a radio button, never clears it; the group's others are
// cleared by the dialog.
class RadioWidget : public QRadioButton {
 public:
  // Qt would otherwise make all radio buttons of one parent exclusive, whatever groups the
  // template forms.
  RadioWidget(const QString& text, QWidget* parent) : QRadioButton(text, parent) { setAutoExclusive(false); }

 protected:
  void nextCheckState() override { setChecked(true); }
};

// The handle is kept in the first column's data under UserRole + 1; 0 stands for no item.
TreeItem TreeItemHandle(QTreeWidgetItem* item) {
  return item != nullptr ? static_cast<TreeItem>(item->data(0, Qt::UserRole + 1).toULongLong()) : 0;
}

}  // namespace

// ---- dialog units and fonts

DialogUnits DialogUnits::Of(const QFont& font) {
  const QFontMetrics fm(font);
  DialogUnits u;
  const int alphabet = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // 52 letters divided by 26 give twice the average width, and adding one before halving rounds
  // it: 338 pixels give 13, then 14 / 2 = 7. The lower bound of 1 keeps an unusable font from
  // shrinking everything to nothing.
  u.baseX = std::max(1, (alphabet / 26 + 1) / 2);
  u.baseY = std::max(1, fm.height());
  return u;
}

// Four horizontal units make one average character width and eight vertical ones a character
// height. With a baseX of 7, 50 units are 87.5 and become 88 pixels.
int DialogUnits::X(int units) const { return MulDivRound(units, baseX, 4); }
int DialogUnits::Y(int units) const { return MulDivRound(units, baseY, 8); }

QRect DialogUnits::Map(int x, int y, int cx, int cy) const {
  // Scales the edges, not the size, so controls that touch in the template still touch in pixels.
  // With a baseX of 7, a control at 2 of width 1 runs from 4 to 5; scaling its width alone would
  // give 2 and overlap a neighbour starting at 3 units, which is pixel 5.
  const int left = X(x);
  const int top = Y(y);
  return QRect(left, top, X(x + cx) - left, Y(y + cy) - top);
}

QFont FontFor(const DialogFont& font) {
  const QString face = QString::fromStdString(font.face).toLower();
  QFont f;
  // The order of the tests matters: "mono" is looked for first so that a sans mono face stays
  // fixed-width, and "serif" counts only without "sans", as "sans serif" contains it. All other
  // names end as sans serif.
  if (face.startsWith(QStringLiteral("courier")) || face.contains(QStringLiteral("mono"))) {
    f = QFont(QStringLiteral("Monospace"));
    f.setStyleHint(QFont::TypeWriter);
  } else if (face.contains(QStringLiteral("times")) ||
             (face.contains(QStringLiteral("serif")) && !face.contains(QStringLiteral("sans")))) {
    f = QFont(QStringLiteral("Serif"));
    f.setStyleHint(QFont::Serif);
  } else {
    f = QFont(QStringLiteral("Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
  }
  // A size of zero or less falls back to 8 points; Qt accepts only positive sizes.
  f.setPointSize(font.points > 0 ? font.points : 8);
  return f;
}

// ---- DialogWidget

DialogWidget::DialogWidget(Dialog& dialog, QWidget* parent) : QDialog(parent), dialog_(dialog) {
  // Without tracking, Qt reports moves only while a button is held, and RouteMouse would miss the
  // rest.
  setMouseTracking(true);
}

void DialogWidget::keyPressEvent(QKeyEvent* e) {
  bool handled = false;
  // The dialog decides first, so QDialog's own Escape and Enter handling runs only for keys it
  // leaves alone.
  dialog_.HandleKey(VirtualKeyOf(e->key()), handled);
  if (!handled) QDialog::keyPressEvent(e);
}

void DialogWidget::paintEvent(QPaintEvent* e) {
  QDialog::paintEvent(e);
  // Comes after QDialog's painting so that the dialog's drawing lies on top.
  dialog_.PaintArea(this, surface_);
}

void DialogWidget::mousePressEvent(QMouseEvent* e) {
  // True from RouteMouse ends the matter. Otherwise the base class gets the event, and the other
  // mouse handlers keep to the same rule.
  if (!dialog_.RouteMouse(this, Dialog::MouseEvent::Down, e)) QDialog::mousePressEvent(e);
}

void DialogWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (!dialog_.RouteMouse(this, Dialog::MouseEvent::Up, e)) QDialog::mouseReleaseEvent(e);
}

void DialogWidget::mouseMoveEvent(QMouseEvent* e) {
  if (!dialog_.RouteMouse(this, Dialog::MouseEvent::Move, e)) QDialog::mouseMoveEvent(e);
}

void DialogWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  if (!dialog_.RouteMouse(this, Dialog::MouseEvent::DoubleClick, e)) QDialog::mouseDoubleClickEvent(e);
}

void DialogWidget::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  dialog_.RouteSize(this);
}

void DialogWidget::moveEvent(QMoveEvent* e) {
  QDialog::moveEvent(e);
  dialog_.RouteMove(this);
}

void DialogWidget::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The widget takes a move at once when asked for one; the window under it
  // hears where the window system has really put it, when that is said.
  if (QWindow* window = isWindow() ? windowHandle() : nullptr; window != nullptr && window != watched_) {
    // The native window exists only once the widget is being shown, so the filter cannot go in
    // earlier. watched_ keeps a repeated show from adding it again, while a newly made native
    // window gets its own.
    window->installEventFilter(this);
    watched_ = window;
  }
}

bool DialogWidget::eventFilter(QObject* watched, QEvent* e) {
  // Spontaneous events come from the window system; moves that the program asked for are left out
  // here.
  if (watched == watched_ && e->type() == QEvent::Move && e->spontaneous())
    dialog_.NoteReportedPosition(static_cast<QMoveEvent*>(e)->pos().x(), static_cast<QMoveEvent*>(e)->pos().y());
  return QDialog::eventFilter(watched, e);
}

void DialogWidget::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  // Minimising, maximising and restoring are passed on as size changes too.
  if (e->type() == QEvent::WindowStateChange) dialog_.RouteSize(this);
}

// Shows the dialog and waits until it finishes. Showing can run handlers that end the dialog at
// once, and a quit sent before exec() is lost, so the caller's flag, held by reference, is read
// after show() to avoid waiting for a signal that has already gone by.
void RunMainLoop(QDialog* dialog, const bool& ended) {
  QEventLoop loop;
  QObject::connect(dialog, &QDialog::finished, &loop, &QEventLoop::quit);
  dialog->show();
  if (!ended) loop.exec();
}

// ---- DialogAreaWidget

DialogAreaWidget::DialogAreaWidget(Dialog& dialog, QWidget* parent) : QWidget(parent), dialog_(dialog) {
  // Moves without a pressed button are wanted here as well. The mouse handlers below follow
  // DialogWidget's rule: the dialog first, then Qt.
  setMouseTracking(true);
}

void DialogAreaWidget::paintEvent(QPaintEvent*) { dialog_.PaintArea(this, surface_); }

void DialogAreaWidget::mousePressEvent(QMouseEvent* e) {
  if (!dialog_.RouteMouse(this, Dialog::MouseEvent::Down, e)) QWidget::mousePressEvent(e);
}

void DialogAreaWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (!dialog_.RouteMouse(this, Dialog::MouseEvent::Up, e)) QWidget::mouseReleaseEvent(e);
}

void DialogAreaWidget::mouseMoveEvent(QMouseEvent* e) {
  if (!dialog_.RouteMouse(this, Dialog::MouseEvent::Move, e)) QWidget::mouseMoveEvent(e);
}

void DialogAreaWidget::mouseDoubleClickEvent(QMouseEvent* e) {
  if (!dialog_.RouteMouse(this, Dialog::MouseEvent::DoubleClick, e)) QWidget::mouseDoubleClickEvent(e);
}

void DialogAreaWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  dialog_.RouteSize(this);
}

// ---- Placement

WindowPlacement PlacementOf(const QWidget* w) {
  WindowPlacement p;
  if (w == nullptr) return p;
  // Minimised is tested first, since a window can carry both states at once.
  p.showCmd = w->isMinimized() ? SW_SHOWMINIMIZED : w->isMaximized() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  // The normal geometry is the place a maximised or minimised window returns to. Where Qt has
  // none, as for a child widget, the present geometry serves.
  const QRect g = w->normalGeometry().isValid() ? w->normalGeometry() : w->geometry();
  // Right and bottom lie one past the last pixel: left 10 and width 100 give 110, where
  // QRect::right() would say 109. ApplyPlacement subtracts them back to the same size.
  p.rcNormalPosition = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
  return p;
}

bool ApplyPlacement(QWidget* w, const WindowPlacement& p) {
  // Nothing is touched when the length field is not 44.
  if (w == nullptr || p.length != 44) return false;
  const auto& r = p.rcNormalPosition;
  // An empty or inverted rectangle leaves the position alone, but the show command below still
  // applies.
  if (r.right > r.left && r.bottom > r.top) {
    // Leaves the special state first, so that the rectangle is set on the window in its normal
    // state.
    if (w->isMaximized() || w->isMinimized()) w->showNormal();
    w->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
  // These two bring up a hidden window as well. The remaining commands act only on a visible one,
  // and SW_HIDE changes nothing here.
  if (p.showCmd == SW_SHOWMAXIMIZED) w->showMaximized();
  else if (p.showCmd == SW_SHOWMINIMIZED || p.showCmd == SW_MINIMIZE) w->showMinimized();
  else if (p.showCmd != SW_HIDE && w->isVisible()) w->showNormal();
  return true;
}

// ---- SpinWidget

SpinWidget::SpinWidget(bool horizontal, QWidget* parent)
    : QWidget(parent), horizontal_(horizontal), up_(new QToolButton(this)), down_(new QToolButton(this)) {
  up_->setArrowType(horizontal ? Qt::RightArrow : Qt::UpArrow);
  down_->setArrowType(horizontal ? Qt::LeftArrow : Qt::DownArrow);
  for (QToolButton* b : {up_, down_}) {
    // A held arrow keeps emitting clicked, and so keeps stepping.
    b->setAutoRepeat(true);
    // Clicking an arrow leaves the keyboard where it was; the spin itself can still be reached
    // with Tab.
    b->setFocusPolicy(Qt::NoFocus);
  }
  setFocusPolicy(Qt::TabFocus);
  connect(up_, &QToolButton::clicked, this, [this] { Step(true); });
  connect(down_, &QToolButton::clicked, this, [this] { Step(false); });
}

// Takes one step, in order: read the buddy, ask onDelta, then move. With lower 100 and upper 0, up
// gives -1; with lower 0 and upper 100 it gives 1.
void SpinWidget::Step(bool up) {
  // The up arrow moves towards the upper end of the range, which under the
  // default range (100 down to 0) is a negative step.
  const int delta = (up == (upper >= lower)) ? 1 : -1;
  const int low = std::min(lower, upper);
  const int high = std::max(lower, upper);
  if (buddy) {
    // A number typed into the buddy becomes the starting point. In a range of 0 to 100, a typed
    // 250 counts as 100 and a step down gives 99. Text that is no number leaves pos as it was.
    // Clamping before the cast keeps large values from wrapping.
    if (const auto typed = profile::ScanDecimal(buddy->text().toStdString())) {
      pos = static_cast<int>(std::clamp<long long>(*typed, low, high));
    }
  }
  // True from the handler refuses the step: neither pos nor the buddy's text takes the delta.
  if (onDelta && onDelta(pos, delta)) return;
  // The ends do not wrap: a step up at the upper end stays there.
  pos = std::clamp(pos + delta, low, high);
  if (buddy) buddy->setText(QString::number(pos));
}

void SpinWidget::keyPressEvent(QKeyEvent* e) {
  const bool upKey = horizontal_ ? e->key() == Qt::Key_Right : e->key() == Qt::Key_Up;
  const bool downKey = horizontal_ ? e->key() == Qt::Key_Left : e->key() == Qt::Key_Down;
  if (upKey || downKey) {
    Step(upKey);
    return;
  }
  if (swallowReturn && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
    // Accepting the event keeps it from travelling on to the dialog, where Enter could press a
    // button.
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

void SpinWidget::resizeEvent(QResizeEvent*) {
  if (horizontal_) {
    // The second arrow takes the odd pixel: a width of 17 gives 8 to the left arrow and 9 to the
    // right.
    const int half = width() / 2;
    down_->setGeometry(0, 0, half, height());
    up_->setGeometry(half, 0, width() - half, height());
  } else {
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    down_->setGeometry(0, half, width(), height() - half);
  }
}

// ---- ComboWidget

void ComboWidget::showPopup() {
  // Called before the list opens, so a handler can still fill it.
  if (onDropDown) onDropDown();
  open_ = true;
  chosenWhileOpen = false;
  QComboBox::showPopup();
}

void ComboWidget::hidePopup() {
  QComboBox::hidePopup();
  // Qt may ask to hide a list that is not open; only a real closing is reported.
  if (!open_) return;
  open_ = false;
  // Lets the activated handler in BuildControl see that a choice still belongs to the list
  // although the list is no longer visible.
  closing = true;
  // The toolkit reports the chosen item just after closing the list: decide
  // between "chosen" and "cancelled" once that report had its chance.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // The combo is the call's context, so nothing runs if it is deleted before the queue gets
        // here.
        closing = false;
        if (onCloseUp) onCloseUp(chosenWhileOpen);
        chosenWhileOpen = false;
      },
      Qt::QueuedConnection);
}

// ---- LabelEditDelegate

QWidget* LabelEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
  // Without an editor the view does not start editing.
  if (onBegin && !onBegin(index)) return nullptr;
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  connect(this, &QAbstractItemDelegate::closeEditor, editor,
          [this, editor, index](QWidget* closed, QAbstractItemDelegate::EndEditHint hint) {
            // Escape closes the editor with the RevertModelCache hint. A commit comes through
            // setModelData instead, so each way of ending reports once. The editor is the
            // connection's context, which ends the link with it.
            if (closed == editor && hint == QAbstractItemDelegate::RevertModelCache) Cancelled(index);
          });
  return editor;
}

void LabelEditDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  auto* line = qobject_cast<QLineEdit*>(editor);
  const std::string text = line != nullptr ? line->text().toStdString() : std::string();
  // The handler is asked before the model changes; false leaves the old label standing.
  if (!onEnd || onEnd(index, text)) QStyledItemDelegate::setModelData(editor, model, index);
}

void LabelEditDelegate::Cancelled(const QModelIndex& index) const {
  // No value means cancelled, as distinct from an empty string, which is a label cleared by the
  // user. The answer has no effect here.
  if (onEnd) onEnd(index, std::nullopt);
}

// ---- keys

int VirtualKeyOf(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Delete: return VK_DELETE;
    default: break;
  }
  // Both sets number the function keys in a row, so F5 is four past F1 in each.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return VK_F1 + (qtKey - Qt::Key_F1);
  // Digits and capital letters have the same codes in both sets. Every other key gives 0.
  if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)) return qtKey;
  return 0;
}

// The way back from VirtualKeyOf, but not exact: both Enter keys map to VK_RETURN, which returns
// as Key_Return. A code with no entry comes back unchanged, which is right for digits and letters.
int QtKeyOf(int virtualKey) {
  switch (virtualKey) {
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_TAB: return Qt::Key_Tab;
    case VK_BACK: return Qt::Key_Backspace;
    case VK_SPACE: return Qt::Key_Space;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_DELETE: return Qt::Key_Delete;
    default: break;
  }
  if (virtualKey >= VK_F1 && virtualKey < VK_F1 + 24) return Qt::Key_F1 + (virtualKey - VK_F1);
  return virtualKey;
}

// ---- building controls

namespace {

// Serves trees and list views alike, as both are QTreeWidgets. They differ in their codes and in
// how an item is named: a list view reports its row, with -1 for none, a tree the item's handle,
// with 0 for none.
void WireTree(WindowImpl& impl, QTreeWidget* tree, const ControlTemplate& c, bool listView) {
  const int id = c.id;
  const NotifyCode begin = listView ? LVN_BEGINLABELEDIT : TVN_BEGINLABELEDIT;
  const NotifyCode end = listView ? LVN_ENDLABELEDIT : TVN_ENDLABELEDIT;
  auto fill = [tree, listView](Notification& n, QTreeWidgetItem* item) {
    if (listView) {
      n.index = item != nullptr ? tree->indexOfTopLevelItem(item) : -1;
    } else {
      n.item = TreeItemHandle(item);
    }
  };
  if ((c.style & Style::EditLabels) != 0) {
    auto* delegate = new LabelEditDelegate(tree);
    delegate->onBegin = [&impl, id, begin, tree, fill, listView](const QModelIndex& index) {
      // In a list view only the first column holds the label.
      if (listView && index.column() != 0) return false;
      Notification n = Note(id, begin);
      fill(n, tree->itemFromIndex(index));
      impl.Raise(n);
      // Any nonzero result refuses the edit. At its end the sense is reversed: nonzero accepts the
      // new text.
      return n.result == 0;
    };
    delegate->onEnd = [&impl, id, end, tree, fill](const QModelIndex& index, const std::optional<std::string>& text) {
      Notification n = Note(id, end);
      fill(n, tree->itemFromIndex(index));
      // Stays without a value when the edit was cancelled, and then the result cannot accept
      // anything.
      n.text = text;
      impl.Raise(n);
      return text.has_value() && n.result != 0;
    };
    // The view does not take ownership of the delegate; it is freed as the tree's child.
    tree->setItemDelegate(delegate);
    tree->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  } else {
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  }
  QObject::connect(tree, &QTreeWidget::itemClicked, tree, [&impl, id, fill](QTreeWidgetItem* item, int) {
    Notification n = Note(id, NM_CLICK);
    fill(n, item);
    impl.Raise(n);
  });
  QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, [&impl, id, fill](QTreeWidgetItem* item, int) {
    Notification n = Note(id, NM_DBLCLK);
    fill(n, item);
    impl.Raise(n);
  });
  QObject::connect(tree, &QTreeWidget::currentItemChanged, tree,
                   [&impl, id, fill, listView](QTreeWidgetItem* item, QTreeWidgetItem*) {
                     Notification n = Note(id, listView ? LVN_ITEMCHANGED : TVN_SELCHANGED);
                     fill(n, item);
                     impl.Raise(n);
                   });
  if (!listView) {
    QObject::connect(tree, &QTreeWidget::itemChanged, tree, [&impl, id](QTreeWidgetItem* item, int column) {
      if (column != 0) return;
      const int state = item->checkState(0);
      // itemChanged fires for any change of data, so the last reported check state is kept under
      // UserRole + 2 for comparison. An item without a check box reads 0 on both sides and reports
      // nothing.
      if (item->data(0, Qt::UserRole + 2).toInt() == state) return;  // a label change, not the check box
      // Stored before the notification. This write emits itemChanged again, and the nested call
      // finds equal states and returns.
      item->setData(0, Qt::UserRole + 2, state);
      Notification n = Note(id, TVN_ITEMCHANGED);
      n.item = TreeItemHandle(item);
      impl.Raise(n);
    });
  }
  tree->installEventFilter(new KeyEvents(impl, id, listView ? LVN_KEYDOWN : TVN_KEYDOWN, tree));
  tree->installEventFilter(new FocusEvents(impl, id, NM_SETFOCUS, NM_KILLFOCUS, tree));
}

}  // namespace

// Makes one control as a child of area, with its notifications wired, and returns it. Filters and
// delegates become children of the widget and go with it.
QWidget* BuildControl(WindowImpl& impl, const ControlTemplate& c, QWidget* area, const DialogUnits& units) {
  const int id = c.id;
  const QRect rect = units.Map(c.x, c.y, c.cx, c.cy);
  QWidget* w = nullptr;
  switch (c.kind) {
    case ControlKind::Label: {
      auto* label = new QLabel(WithoutMnemonics(c.caption), area);
      // Keeps a caption that looks like markup from being shown as rich text.
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(true);
      label->setAlignment(TextAlignment(c.style) | Qt::AlignTop);
      if ((c.style & Style::Border) != 0) {
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // A bordered label centres its text vertically, replacing the top alignment set above.
        label->setAlignment(TextAlignment(c.style) | Qt::AlignVCenter);
        label->setIndent(2);
      }
      w = label;
      break;
    }
    case ControlKind::Picture: {
      auto* picture = new QLabel(area);
      const QImage image = ImageResource(c.image);
      // Without an image the control is still made, just empty.
      if (!image.isNull()) {
        picture->setPixmap(QPixmap::fromImage(image));
        picture->setAlignment(Qt::AlignCenter);
      }
      if ((c.style & Style::EtchedFrame) != 0) picture->setFrameStyle(QFrame::Box | QFrame::Sunken);
      w = picture;
      break;
    }
    case ControlKind::GroupBox:
      w = new QGroupBox(QString::fromStdString(c.caption), area);
      w->setFocusPolicy(Qt::NoFocus);
      break;
    case ControlKind::Edit: {
      // Created without a parent because the edit does not exist yet; it is handed to the edit
      // once that is made.
      auto* events = new EditEvents(impl, id, c.style, nullptr);
      if ((c.style & Style::MultiLine) != 0) {
        auto* edit = new QPlainTextEdit(area);
        edit->setReadOnly((c.style & Style::ReadOnly) != 0);
        // Sideways scrolling and wrapping exclude each other: AutoHScroll keeps long lines whole,
        // otherwise they break at the box's width.
        edit->setLineWrapMode((c.style & Style::AutoHScroll) != 0 ? QPlainTextEdit::NoWrap
                                                                   : QPlainTextEdit::WidgetWidth);
        edit->setVerticalScrollBarPolicy((c.style & Style::VScroll) != 0 ? Qt::ScrollBarAlwaysOn
                                                                        : Qt::ScrollBarAlwaysOff);
        // Tab moves on to the next control instead of entering a tab character.
        edit->setTabChangesFocus(true);
        QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [&impl, id] { impl.Raise(id, EN_CHANGE); });
        edit->installEventFilter(events);
        w = edit;
      } else {
        auto* edit = new QLineEdit(area);
        edit->setAlignment(TextAlignment(c.style) | Qt::AlignVCenter);
        edit->setReadOnly((c.style & Style::ReadOnly) != 0);
        // A limit of 0 leaves Qt's own maximum in place.
        if (c.textLimit > 0) edit->setMaxLength(c.textLimit);
        QObject::connect(edit, &QLineEdit::textChanged, edit, [&impl, id] { impl.Raise(id, EN_CHANGE); });
        edit->installEventFilter(events);
        w = edit;
      }
      events->setParent(w);
      w->setProperty("textLimit", c.textLimit);
      w->installEventFilter(new FocusEvents(impl, id, EN_SETFOCUS, EN_KILLFOCUS, w));
      break;
    }
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton: {
      const QString text = QString::fromStdString(c.caption);
      QAbstractButton* button = nullptr;
      if (c.kind == ControlKind::PushButton) {
        auto* push = new QPushButton(text, area);
        // Keeps the dialog from making whichever button has the focus its default; the template's
        // Default style decides instead.
        push->setAutoDefault(false);
        push->setDefault((c.style & Style::Default) != 0);
        button = push;
      } else if (c.kind == ControlKind::CheckBox && (c.style & Style::PushLike) != 0) {
        auto* push = new QPushButton(text, area);
        push->setAutoDefault(false);
        push->setCheckable(true);
        button = push;
      } else if (c.kind == ControlKind::CheckBox) {
        auto* check = new CheckWidget(text, (c.style & Style::AutoCheck) != 0, area);
        check->setTristate((c.style & Style::ThreeState) != 0);
        button = check;
      } else {
        button = new RadioWidget(text, area);
      }
      // The template is captured by copy, since a click comes long after this call has returned.
      QObject::connect(button, &QAbstractButton::clicked, button, [&impl, id, c, button] {
        if (c.kind == ControlKind::RadioButton) {
          // The auto radio button clears the others of its group.
          if (ControlEntry* self = impl.Find(id)) {
            // The others are cleared inside a QuietScope, because this is a change by the program
            // and not by the user.
            QuietScope quiet(impl);
            for (ControlEntry& other : impl.controls) {
              if (other.kind == ControlKind::RadioButton && other.radioGroup == self->radioGroup && other.widget &&
                  other.widget != button) {
                static_cast<QAbstractButton*>(other.widget.data())->setChecked(false);
              }
            }
          }
        }
        // Raised last, so the handler finds the radio group already settled.
        impl.Raise(id, BN_CLICKED);
      });
      w = button;
      break;
    }
    case ControlKind::ComboBox:
    case ControlKind::DropList: {
      auto* combo = new ComboWidget(area);
      combo->setEditable(c.kind == ControlKind::ComboBox);
      // Pressing Enter in the edit part does not add the typed text to the list.
      combo->setInsertPolicy(QComboBox::NoInsert);
      combo->sorted = (c.style & Style::Sort) != 0;
      // Holds the index last chosen, which Qt's activated signal does not give; -1 means none yet.
      combo->setProperty("lastIndex", -1);
      combo->onDropDown = [&impl, id] { impl.Raise(id, CBN_DROPDOWN); };
      combo->onCloseUp = [&impl, id](bool chosen) {
        // The verdict on the choice comes before CBN_CLOSEUP.
        impl.Raise(id, chosen ? CBN_SELENDOK : CBN_SELENDCANCEL);
        impl.Raise(id, CBN_CLOSEUP);
      };
      QObject::connect(combo, &QComboBox::activated, combo, [&impl, id, combo](int index) {
        // The signal may arrive while the list is still up or just after it closed; both count as
        // chosen from the list.
        const bool open = combo->view()->isVisible() || combo->closing;
        if (open) combo->chosenWhileOpen = true;
        const int before = combo->property("lastIndex").toInt();
        combo->setProperty("lastIndex", index);
        // Picking the same entry again still emits activated. With lastIndex at 2, choosing 2
        // raises no CBN_SELCHANGE, while CBN_SELENDOK still follows.
        if (index != before) impl.Raise(id, CBN_SELCHANGE);
        if (!open && !combo->chosenWhileOpen) impl.Raise(id, CBN_SELENDOK);  // chosen with the keys
      });
      // Selections made by the program move the reference without a notification.
      QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [&impl, combo](int index) {
        if (impl.quiet > 0) combo->setProperty("lastIndex", index);
      });
      if (combo->lineEdit() != nullptr) {
        // textEdited fires for the user's typing only, not for text the program sets.
        QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo,
                         [&impl, id] { impl.Raise(id, CBN_EDITCHANGE); });
      }
      combo->installEventFilter(new FocusEvents(impl, id, CBN_SETFOCUS, CBN_KILLFOCUS, combo));
      // The template's height includes the dropped list; the box itself keeps its natural height.
      const int rowHeight = std::max(1, combo->fontMetrics().height() + 2);
      // A template height of 120 pixels, with a box of 24 and rows of 16, leaves 96 and so six
      // rows. Fewer than five are never used.
      combo->setMaxVisibleItems(std::max(5, (rect.height() - combo->sizeHint().height()) / rowHeight));
      combo->setGeometry(rect.x(), rect.y(), rect.width(), combo->sizeHint().height());
      w = combo;
      break;
    }
    case ControlKind::ListBox: {
      auto* list = new QListWidget(area);
      // MultipleSel wins over ExtendedSel when both are set.
      if ((c.style & Style::MultipleSel) != 0) {
        list->setSelectionMode(QAbstractItemView::MultiSelection);
      } else if ((c.style & Style::ExtendedSel) != 0) {
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
      } else {
        list->setSelectionMode(QAbstractItemView::SingleSelection);
      }
      list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
      QObject::connect(list, &QListWidget::itemSelectionChanged, list, [&impl, id] { impl.Raise(id, LBN_SELCHANGE); });
      QObject::connect(list, &QListWidget::itemDoubleClicked, list, [&impl, id] { impl.Raise(id, LBN_DBLCLK); });
      list->installEventFilter(new FocusEvents(impl, id, LBN_SETFOCUS, LBN_KILLFOCUS, list));
      w = list;
      break;
    }
    case ControlKind::Spin: {
      auto* spin = new SpinWidget((c.style & Style::Horizontal) != 0, area);
      // WantReturn on the arrows: Enter pressed on them goes no further.
      spin->swallowReturn = (c.style & Style::WantReturn) != 0;
      spin->onDelta = [&impl, id](int pos, int delta) {
        Notification n = Note(id, UDN_DELTAPOS);
        n.pos = pos;
        n.delta = delta;
        impl.Raise(n);
        // Nonzero makes SpinWidget::Step give up the step.
        return n.result != 0;
      };
      w = spin;
      break;
    }
    case ControlKind::Slider: {
      const bool vertical = (c.style & Style::Vertical) != 0;
      auto* slider = new QSlider(vertical ? Qt::Vertical : Qt::Horizontal, area);
      slider->setRange(0, 100);
      slider->setTickPosition(vertical ? QSlider::TicksRight : QSlider::TicksBelow);
      const NotifyCode code = vertical ? WM_VSCROLL : WM_HSCROLL;
      auto raise = [&impl, id, code, slider](int scrollCode) {
        Notification n = Note(id, code);
        n.scrollCode = scrollCode;
        // When actionTriggered fires, the slider position is already the new one while value()
        // still holds the old.
        n.pos = slider->sliderPosition();
        impl.Raise(n);
      };
      QObject::connect(slider, &QSlider::actionTriggered, slider, [raise](int action) {
        switch (action) {
          case QAbstractSlider::SliderSingleStepAdd: raise(TB_LINEDOWN); break;
          case QAbstractSlider::SliderSingleStepSub: raise(TB_LINEUP); break;
          case QAbstractSlider::SliderPageStepAdd: raise(TB_PAGEDOWN); break;
          case QAbstractSlider::SliderPageStepSub: raise(TB_PAGEUP); break;
          case QAbstractSlider::SliderToMinimum: raise(TB_TOP); break;
          case QAbstractSlider::SliderToMaximum: raise(TB_BOTTOM); break;
          case QAbstractSlider::SliderMove: raise(TB_THUMBTRACK); break;
          default: break;
        }
      });
      // The end of a drag is told three times, in this order: the final position, the end of
      // tracking, the released mouse.
      QObject::connect(slider, &QSlider::sliderReleased, slider, [&impl, id, raise] {
        raise(TB_THUMBPOSITION);
        raise(TB_ENDTRACK);
        impl.Raise(id, NM_RELEASEDCAPTURE);
      });
      w = slider;
      break;
    }
    case ControlKind::Progress: {
      auto* bar = new QProgressBar(area);
      bar->setRange(0, 100);
      bar->setValue(0);
      bar->setTextVisible(false);
      if ((c.style & Style::Vertical) != 0) bar->setOrientation(Qt::Vertical);
      w = bar;
      break;
    }
    case ControlKind::Tree: {
      auto* tree = new QTreeWidget(area);
      tree->setHeaderHidden(true);
      tree->setColumnCount(1);
      tree->setSelectionMode(QAbstractItemView::SingleSelection);
      WireTree(impl, tree, c, false);
      w = tree;
      break;
    }
    case ControlKind::ListView: {
      auto* view = new QTreeWidget(area);
      // A list view is a tree without depth, so the space for branch marks is taken away.
      view->setRootIsDecorated(false);
      view->setUniformRowHeights(true);
      view->setColumnCount(0);
      view->setHeaderHidden((c.style & Style::NoColumnHeader) != 0);
      // The last column keeps its own width rather than filling the rest of the view.
      view->header()->setStretchLastSection(false);
      view->header()->setSectionsMovable(true);
      view->setSelectionMode(QAbstractItemView::SingleSelection);
      view->setAllColumnsShowFocus(true);
      WireTree(impl, view, c, true);
      w = view;
      break;
    }
  }
  // Combos have set their geometry already; the template's rectangle would stretch the box to the
  // height of its list.
  if (c.kind != ControlKind::ComboBox && c.kind != ControlKind::DropList) w->setGeometry(rect);
  // Tab passes the control by, but a click can still give it the focus.
  if ((c.style & Style::NoTabStop) != 0) w->setFocusPolicy(Qt::ClickFocus);
  w->setEnabled((c.style & Style::Disabled) == 0);
  w->installEventFilter(&impl);  // tool tips
  return w;
}

// Keeps the flag as a property of the dialog's window, where PressDefaultAfterEnter reads it. It
// therefore fails before the window exists and has to be set again for a new window.
bool SetEnterInEditPressesDefault(Dialog& dialog, bool on) {
  QWidget* w = dialog.Widget();
  if (w == nullptr) return false;
  w->setProperty(kEnterPressesDefault, on);
  return true;
}

}  // namespace platform::ui
