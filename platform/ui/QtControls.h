#pragma once
// The toolkit widgets behind the controls (framework-internal; includes Qt).

#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QStyledItemDelegate>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <optional>
#include <string>

#include "platform/draw/Bitmap.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowPlacement.h"

class QToolButton;

namespace platform::ui {

class Dialog;
class WindowImpl;

// Dialog units of a font: a quarter of the average character width across,
// an eighth of the character height down.
struct DialogUnits {
  int baseX = 6;
  int baseY = 13;
  static DialogUnits Of(const QFont& font);
  int X(int units) const;
  int Y(int units) const;
  QRect Map(int x, int y, int cx, int cy) const;
};

QFont FontFor(const DialogFont& font);

// A top-level dialog: Enter and Escape go to the dialog's own handling;
// painting, the mouse on its own surface and size changes reach the dialog.
class DialogWidget : public QDialog {
 public:
  DialogWidget(Dialog& dialog, QWidget* parent);

 protected:
  void moveEvent(QMoveEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  Dialog& dialog_;
  platform::draw::Bitmap surface_;  // what the paint hook draws, kept at the client size
  QPointer<QWindow> watched_;       // the window whose moves the window system reports
};

// The area of a property page (or of a dialog built inside another window):
// the same painting, mouse and size notifications as a top-level dialog.
class DialogAreaWidget : public QWidget {
 public:
  DialogAreaWidget(Dialog& dialog, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  Dialog& dialog_;
  platform::draw::Bitmap surface_;
};

// The placement record of a window's widget, and setting it (false when the
// record's length is wrong or there is no widget).
WindowPlacement PlacementOf(const QWidget* w);
bool ApplyPlacement(QWidget* w, const WindowPlacement& placement);

// The up-down arrow pair.
class SpinWidget : public QWidget {
 public:
  SpinWidget(bool horizontal, QWidget* parent);
  int lower = 100;
  int upper = 0;
  int pos = 0;
  // The edit that shows the position: read before each step, written after it.
  QPointer<QLineEdit> buddy;
  // Asked before each step with the position and the delta; true refuses it.
  std::function<bool(int pos, int delta)> onDelta;
  // Enter pressed on the arrows goes no further (Style::WantReturn).
  bool swallowReturn = false;
  void Step(bool up);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  bool horizontal_;
  QToolButton* up_;
  QToolButton* down_;
};

// A combo box that reports its drop-down opening and closing.
class ComboWidget : public QComboBox {
 public:
  explicit ComboWidget(QWidget* parent) : QComboBox(parent) {}
  std::function<void()> onDropDown;
  std::function<void(bool chosen)> onCloseUp;
  bool chosenWhileOpen = false;
  bool closing = false;  // the list just closed; its choice may still be reported
  bool sorted = false;
  void showPopup() override;
  void hidePopup() override;

 private:
  bool open_ = false;
};

// In-place label editing with the owner's say at the start and the end.
class LabelEditDelegate : public QStyledItemDelegate {
 public:
  explicit LabelEditDelegate(QObject* parent) : QStyledItemDelegate(parent) {}
  std::function<bool(const QModelIndex&)> onBegin;  // false refuses
  std::function<bool(const QModelIndex&, const std::optional<std::string>&)> onEnd;  // false rejects
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void Cancelled(const QModelIndex& index) const;
};

// Builds one control of a template on the dialog's area and wires its
// notifications to the window.
QWidget* BuildControl(WindowImpl& impl, const ControlTemplate& c, QWidget* area, const DialogUnits& units);

// Runs a built modal window until it ends: through the test hook when one is
// set (ending it with Cancel when the hook did not), else in the toolkit's loop.
// A program's main window holds up no other window: it runs in a loop of its
// own as an ordinary window, which a window manager minimises, restores and
// closes like any other.
void RunMainLoop(QDialog* dialog, const bool& ended);
template <class Hook, class Owner>
void RunModal(QDialog* dialog, Hook hook, Owner& owner, const bool& ended,
              bool mainWindow = false) {  // the hook is copied: it may replace itself
  if (!mainWindow) dialog->setWindowModality(Qt::ApplicationModal);
  if (hook) {
    dialog->show();
    hook(owner);
    if (!ended) owner.EndDialog(IDCANCEL);
  } else if (!ended) {  // initialisation may have ended it already
    if (mainWindow) {
      RunMainLoop(dialog, ended);
    } else {
      dialog->exec();
    }
  }
}

// The top-level widget of a window's owner, the parent of its dialogs.
inline QWidget* OwnerTopLevel(const Window* owner) {
  return owner != nullptr && owner->Widget() != nullptr ? owner->Widget()->window() : nullptr;
}

// An image resource registered with SetImageFile or SetImage; null when none.
QImage ImageResource(int id);

// The virtual-key code of a key.
int VirtualKeyOf(int qtKey);
int QtKeyOf(int virtualKey);

}  // namespace platform::ui
