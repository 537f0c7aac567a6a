/*
 * Presents Qt widgets through handles in the style of the Windows control classes. A handle keeps
 * the owner window and an id, and each call looks the widget up again and casts it to the kind it
 * needs. When that fails, the call does nothing or returns a neutral value such as -1, 0, false or
 * empty text. Many changes hold a QuietScope on the owner while they touch the widget. Item data
 * set by callers lives under Qt::UserRole, and tree items are also listed in the control's entry,
 * which insertion and deletion must keep in step with the widget.
 */
#include "platform/ui/Controls.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QAbstractItemView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

#include "platform/draw/BitmapImage.h"
#include "platform/ui/QtControls.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowImpl.h"

namespace platform::ui {
namespace {

// The length is passed on, so the view need not end in a zero byte.
QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

bool StartsWithNoCase(const QString& text, const QString& prefix) {
  return text.startsWith(prefix, Qt::CaseInsensitive);
}

// The system's list boxes search from the item after `startAfter` round to it.
template <class TextAt>
int Search(int count, int startAfter, TextAt textAt, const std::function<bool(const QString&)>& match) {
  if (count <= 0) return -1;
  // With 5 items and startAfter 2 the search visits 3, 4, 0, 1, 2, so the starting item itself is
  // tried last. Both -1 and a value out of range begin at item 0.
  const int start = (startAfter < -1 || startAfter >= count) ? 0 : startAfter + 1;
  for (int n = 0; n < count; ++n) {
    const int i = (start + n) % count;
    if (match(textAt(i))) return i;
  }
  return -1;
}

// Where a sorted box puts a new string: after the last that is not greater, without regard to case.
template <class TextAt>
int SortedPosition(int count, const QString& text, TextAt textAt) {
  // Equal strings count as not greater, so "beta" added to "Alpha", "Beta", "Gamma" goes to
  // position 2, behind its equal.
  int i = 0;
  while (i < count && QString::compare(textAt(i), text, Qt::CaseInsensitive) <= 0) ++i;
  return i;
}

// Qt::UserRole itself belongs to the caller's item data, so the private roles start one above it.
constexpr int kItemHandleRole = Qt::UserRole + 1;
// A second copy of the check state, written by InsertItem and SetCheck along with the visible one.
// Code that sets a check box here must write both.
constexpr int kCheckRole = Qt::UserRole + 2;

}  // namespace

// ---- Control

ControlEntry* Control::Entry() const {
  // The entry is looked up on each call and not remembered. A null result passes up through
  // Widget, and the callers test for it.
  if (owner_ == nullptr) return nullptr;
  return owner_->Impl().Find(id_);
}

QWidget* Control::Widget() const {
  ControlEntry* e = Entry();
  return e != nullptr ? e->widget.data() : nullptr;
}

void Control::EnableWindow(bool enable) {
  if (QWidget* w = Widget()) w->setEnabled(enable);
}

// Qt also reports a control as disabled while a parent is disabled, so this can be false after
// EnableWindow(true).
bool Control::IsWindowEnabled() const {
  QWidget* w = Widget();
  return w != nullptr && w->isEnabled();
}

void Control::ShowWindow(int showCommand) {
  // Show commands other than SW_HIDE just make the control visible; there is no minimised or
  // maximised state for it.
  if (QWidget* w = Widget()) w->setVisible(showCommand != SW_HIDE);
}

// False while a parent is hidden, even if the control itself has been shown. Before its window
// opens, this does not tell what ShowWindow set.
bool Control::IsWindowVisible() const {
  QWidget* w = Widget();
  return w != nullptr && w->isVisible();
}

void Control::SetWindowText(std::string_view text) {
  QWidget* w = Widget();
  if (w == nullptr) return;
  const QString t = Q(text);
  // The Qt classes tried here do not derive from one another, so at most one branch fits. Push
  // buttons, check boxes and radio buttons share the QAbstractButton branch.
  if (auto* line = qobject_cast<QLineEdit*>(w)) {
    line->setText(t);
  } else if (auto* multi = qobject_cast<QPlainTextEdit*>(w)) {
    multi->setPlainText(t);
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    button->setText(t);
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    label->setText(t);
  } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
    group->setTitle(t);
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    // A combo without an edit line keeps its text, which can only be that of an item; SetCurSel
    // changes it.
    if (combo->isEditable()) {
      combo->setEditText(t);
    }
  }
}

std::string Control::GetWindowText() const {
  QWidget* w = Widget();
  if (w == nullptr) return {};
  if (auto* line = qobject_cast<QLineEdit*>(w)) return line->text().toStdString();
  if (auto* multi = qobject_cast<QPlainTextEdit*>(w)) return multi->toPlainText().toStdString();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text().toStdString();
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text().toStdString();
  if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title().toStdString();
  if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText().toStdString();
  return {};
}

void Control::SetFocus() {
  if (QWidget* w = Widget()) w->setFocus(Qt::OtherFocusReason);
}

bool Control::HasFocus() const {
  QWidget* w = Widget();
  // A widget may hand its focus to a proxy, and focus held there counts as the control's own.
  return w != nullptr && (w->hasFocus() || (w->focusProxy() != nullptr && w->focusProxy()->hasFocus()));
}

Rect Control::GetWindowRect() const {
  QWidget* w = Widget();
  if (w == nullptr) return {};
  const QRect g = w->geometry();
  // The geometry is relative to the parent widget, as MoveWindow expects it, so a rectangle read
  // here can be passed back. Right and bottom lie one past the last pixel: left 10 and width 50
  // give 60, where QRect::right() would say 59.
  return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void Control::MoveWindow(const Rect& rect) {
  if (QWidget* w = Widget()) w->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
}

void Control::SetImage(int imageResource) {
  QWidget* w = Widget();
  if (w == nullptr) return;
  // A null image clears the picture instead of leaving the old one.
  const QImage image = ImageResource(imageResource);
  if (auto* label = qobject_cast<QLabel*>(w)) {
    label->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    button->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
    // Qt draws an icon at the button's icon size, so a larger picture would be scaled down without
    // this.
    if (!image.isNull()) button->setIconSize(image.size());
  }
}

namespace {
void SetColour(QWidget* w, bool text, COLORREF colour) {
  if (w == nullptr) return;
  const QColor c(platform::draw::GetRValue(colour), platform::draw::GetGValue(colour),
                 platform::draw::GetBValue(colour));
  // Starting from the widget's present palette keeps the colours set earlier, so text and
  // background can be set in either order.
  QPalette palette = w->palette();
  if (text) {
    // Labels, edits and buttons draw their text with different palette roles, so the colour goes
    // into each of the three. The background below is treated likewise.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) palette.setColor(role, c);
  } else {
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) palette.setColor(role, c);
    // A child widget such as a label does not normally fill its own background, and the new colour
    // would not show.
    w->setAutoFillBackground(true);
  }
  w->setPalette(palette);
}
}  // namespace

void Control::SetTextColor(COLORREF colour) { SetColour(Widget(), true, colour); }

void Control::SetBackColor(COLORREF colour) { SetColour(Widget(), false, colour); }

// ---- EditCtrl

void EditCtrl::SetLimitText(int maxChars) {
  QWidget* w = Widget();
  if (w == nullptr) return;
  // The limit is kept as a property because it must be readable for widgets other than QLineEdit
  // too; GetLimitText reads it back from there.
  w->setProperty("textLimit", maxChars);
  // Zero or less restores QLineEdit's usual maximum of 32767. A lower limit cuts text that is
  // already longer.
  if (auto* line = qobject_cast<QLineEdit*>(w)) line->setMaxLength(maxChars > 0 ? maxChars : 32767);
}

int EditCtrl::GetLimitText() const {
  QWidget* w = Widget();
  // A limit that was never set reads as 0, since a missing property converts to zero.
  return w != nullptr ? w->property("textLimit").toInt() : 0;
}

void EditCtrl::SetSel(int start, int end) {
  if (auto* line = qobject_cast<QLineEdit*>(Widget())) {
    const int length = static_cast<int>(line->text().size());
    // Both ends are held within the text. SetSel(0, -1) selects everything, and SetSel(2, 9) on
    // "abcd" selects from 2 to 4, which is two characters.
    const int from = std::clamp(start, 0, length);
    const int to = end < 0 ? length : std::clamp(end, 0, length);
    line->setSelection(from, to - from);
  }
}

void EditCtrl::ReplaceSel(std::string_view text) {
  // Both widgets put the text in place of the selection, or at the cursor when nothing is
  // selected.
  if (auto* line = qobject_cast<QLineEdit*>(Widget())) line->insert(Q(text));
  if (auto* multi = qobject_cast<QPlainTextEdit*>(Widget())) multi->insertPlainText(Q(text));
}

void EditCtrl::SetReadOnly(bool readOnly) {
  if (auto* line = qobject_cast<QLineEdit*>(Widget())) line->setReadOnly(readOnly);
  if (auto* multi = qobject_cast<QPlainTextEdit*>(Widget())) multi->setReadOnly(readOnly);
}

// ---- ButtonCtrl

int ButtonCtrl::GetCheck() const {
  QWidget* w = Widget();
  // A QCheckBox is also a QAbstractButton, so it must be tried first. The general branch knows
  // just on and off and could not report the third state.
  if (auto* check = qobject_cast<QCheckBox*>(w)) {
    switch (check->checkState()) {
      case Qt::Checked: return BST_CHECKED;
      case Qt::PartiallyChecked: return BST_INDETERMINATE;
      default: return BST_UNCHECKED;
    }
  }
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
  return BST_UNCHECKED;
}

void ButtonCtrl::SetCheck(int state) {
  QWidget* w = Widget();
  if (w == nullptr) return;
  // Qt emits its toggled signal from inside the setters below, so the scope has to be open before
  // the state changes.
  QuietScope quiet(owner_->Impl());
  if (auto* check = qobject_cast<QCheckBox*>(w)) {
    // A box that is not tristate cannot show the third state and is ticked instead.
    if (state == BST_INDETERMINATE && check->isTristate()) {
      check->setCheckState(Qt::PartiallyChecked);
    } else {
      check->setCheckState(state != BST_UNCHECKED ? Qt::Checked : Qt::Unchecked);
    }
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    button->setChecked(state != BST_UNCHECKED);
  }
}

void ButtonCtrl::SetBitmaps(int up, int down, int focus, int disabled) {
  auto* button = qobject_cast<QAbstractButton*>(Widget());
  if (button == nullptr) return;
  const QPixmap upImage = QPixmap::fromImage(ImageResource(up));
  const QPixmap downImage = QPixmap::fromImage(ImageResource(down));
  QIcon icon(upImage);
  icon.addPixmap(QPixmap::fromImage(ImageResource(focus)), QIcon::Active);
  icon.addPixmap(QPixmap::fromImage(ImageResource(disabled)), QIcon::Disabled);
  button->setIcon(icon);
  // The icon takes the size of the up picture, so the other pictures should be as large.
  // SizeToContent later works from this size.
  button->setIconSize(upImage.size());
  // The picture replaces the caption; text left in place would be drawn beside it.
  button->setText(QString());
  // The pressed picture while the button is held down.
  QObject::disconnect(button, &QAbstractButton::pressed, nullptr, nullptr);
  // Without the two disconnects a second call would leave the earlier handlers in place, still
  // showing the old pressed picture. They drop the other listeners to these signals as well, so
  // such listeners must connect after this call.
  QObject::disconnect(button, &QAbstractButton::released, nullptr, nullptr);
  if (!downImage.isNull()) {
    // Naming the button as context ends the connection when the button is destroyed. The picture
    // is captured by value, as downImage is gone by the time of a press.
    QObject::connect(button, &QAbstractButton::pressed, button, [button, downImage] {
      QIcon pressed(downImage);
      // The disabled picture is carried over, so a button disabled while held down still looks
      // disabled.
      pressed.addPixmap(button->icon().pixmap(button->iconSize(), QIcon::Disabled), QIcon::Disabled);
      // The icon is saved at the moment of the press, so one set in the meantime by SetImage is
      // what the release brings back.
      button->setProperty("upIcon", QVariant::fromValue(button->icon()));
      button->setIcon(pressed);
    });
    QObject::connect(button, &QAbstractButton::released, button, [button] {
      const QVariant up = button->property("upIcon");
      // The property is missing if no press has been handled yet, and the icon then stays as it
      // is.
      if (up.isValid()) button->setIcon(up.value<QIcon>());
    });
  }
}

// Call this after SetBitmaps or SetImage, since it reads the icon size they set. A 16 by 16
// picture gives a button of 20 by 20, drawn flat without its frame.
void ButtonCtrl::SizeToContent() {
  auto* button = qobject_cast<QPushButton*>(Widget());
  if (button == nullptr) return;
  button->setFlat(true);
  button->resize(button->iconSize() + QSize(4, 4));
}

// ---- ComboBoxCtrl

namespace {
// Accepts ComboWidget and not any QComboBox, because AddString needs its sorted flag.
ComboWidget* ComboOf(QWidget* w) { return dynamic_cast<ComboWidget*>(w); }
}  // namespace

void ComboBoxCtrl::ResetContent() {
  if (auto* combo = ComboOf(Widget())) {
    QuietScope quiet(owner_->Impl());
    combo->clear();
    // Typed text belongs to the edit line and not to the items, so it is emptied separately.
    if (combo->isEditable()) combo->setEditText(QString());
  }
}

int ComboBoxCtrl::AddString(std::string_view text) {
  auto* combo = ComboOf(Widget());
  if (combo == nullptr) return -1;
  QuietScope quiet(owner_->Impl());
  const QString t = Q(text);
  // Qt selects an item by itself when the first one goes into an empty combo, so the index is
  // saved and put back after the insertion. It moves up by one if the new item lands at or above
  // it: with item 2 selected, inserting at 1 makes it 3, while inserting at 3 leaves it at 2.
  const int current = combo->currentIndex();
  int index = combo->count();
  if (combo->sorted) index = SortedPosition(combo->count(), t, [combo](int i) { return combo->itemText(i); });
  combo->insertItem(index, t);
  // Adding never changes what is selected (nothing stays nothing).
  combo->setCurrentIndex(current < 0 ? -1 : (current >= index ? current + 1 : current));
  return index;
}

int ComboBoxCtrl::InsertString(int index, std::string_view text) {
  auto* combo = ComboOf(Widget());
  // An index beyond the end is refused, but a negative one appends. The position is taken as given
  // even in a sorted combo, and later calls to AddString rely on the order they find.
  if (combo == nullptr || index > combo->count()) return -1;
  QuietScope quiet(owner_->Impl());
  if (index < 0) index = combo->count();
  const int current = combo->currentIndex();
  combo->insertItem(index, Q(text));
  combo->setCurrentIndex(current < 0 ? -1 : (current >= index ? current + 1 : current));
  return index;
}

int ComboBoxCtrl::DeleteString(int index) {
  auto* combo = ComboOf(Widget());
  if (combo == nullptr || index < 0 || index >= combo->count()) return -1;
  QuietScope quiet(owner_->Impl());
  const int current = combo->currentIndex();
  combo->removeItem(index);
  // Qt would move on to a neighbouring item when the selected one goes. Here the selection is
  // dropped, so the program never finds an item chosen that nobody picked.
  if (current == index) combo->setCurrentIndex(-1);
  // Success is the number of items left, so deleting the last one returns 0 and only -1 means
  // failure.
  return combo->count();
}

int ComboBoxCtrl::GetCount() const {
  auto* combo = ComboOf(Widget());
  return combo != nullptr ? combo->count() : 0;
}

int ComboBoxCtrl::GetCurSel() const {
  auto* combo = ComboOf(Widget());
  if (combo == nullptr) return -1;
  // Text typed into a drop-down combo that matches no item leaves no selection.
  if (combo->isEditable() && combo->currentIndex() >= 0 &&
      combo->currentText() != combo->itemText(combo->currentIndex())) {
    return -1;
  }
  return combo->currentIndex();
}

int ComboBoxCtrl::SetCurSel(int index) {
  auto* combo = ComboOf(Widget());
  if (combo == nullptr) return -1;
  QuietScope quiet(owner_->Impl());
  // Passing -1 is the way to clear the selection, and it returns -1 just as a bad index does. The
  // result alone does not tell the two apart.
  if (index < 0 || index >= combo->count()) {
    combo->setCurrentIndex(-1);
    if (combo->isEditable()) combo->setEditText(QString());
    return -1;
  }
  combo->setCurrentIndex(index);
  return index;
}

std::string ComboBoxCtrl::GetLBText(int index) const {
  auto* combo = ComboOf(Widget());
  if (combo == nullptr || index < 0 || index >= combo->count()) return {};
  return combo->itemText(index).toStdString();
}

namespace {

// The list items of an owner-drawn combo box, each drawn on a surface of its
// own and copied to the screen.
class OwnerDrawDelegate : public QStyledItemDelegate {
 public:
  OwnerDrawDelegate(ComboBoxCtrl::ItemDrawer drawer, int height, QObject* parent)
      : QStyledItemDelegate(parent), drawer_(std::move(drawer)), height_(height) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect r = option.rect;
    // Returning early means Bitmap is never asked for an empty surface.
    if (r.width() <= 0 || r.height() <= 0) return;
    platform::draw::Bitmap surface(r.width(), r.height());
    platform::draw::DrawingContext dc(surface);
    // The drawer works from its own origin. An item 20 pixels high at y 40 is drawn in rows 0 to
    // 19 of the surface and then copied to 40. The item refers to dc, which ends with this call,
    // so the drawer must not keep it.
    ComboBoxCtrl::DrawItem item{dc, Rect{0, 0, r.width(), r.height()}, index.row(),
                                index.data(Qt::DisplayRole).toString().toStdString(),
                                static_cast<std::intptr_t>(index.data(Qt::UserRole).toLongLong()),
                                (option.state & QStyle::State_Selected) != 0,
                                (option.state & QStyle::State_HasFocus) != 0};
    drawer_(item);
    painter->drawImage(r.topLeft(), platform::draw::ImageView(surface));
  }
  // The width follows the list, and items share the one height given to SetOwnerDraw.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), height_};
  }

 private:
  ComboBoxCtrl::ItemDrawer drawer_;
  int height_;
};

}  // namespace

void ComboBoxCtrl::SetOwnerDraw(ItemDrawer drawer, int itemHeight) {
  auto* combo = ComboOf(Widget());
  if (combo == nullptr) return;
  // A Qt view does not own its delegate, so the old one has to be fetched before it is replaced or
  // nobody could dispose of it.
  QAbstractItemDelegate* previous = combo->view()->itemDelegate();
  if (drawer) {
    // The height is at least 1, since rows of no height would never be drawn. The combo becomes
    // the delegate's parent and destroys it in the end.
    combo->view()->setItemDelegate(new OwnerDrawDelegate(std::move(drawer), std::max(1, itemHeight), combo));
  } else {
    // An empty drawer goes back to plain text items.
    combo->view()->setItemDelegate(new QStyledItemDelegate(combo));
  }
  // Only a delegate parented to this combo is disposed of, which covers those created above and
  // spares those that belong elsewhere. deleteLater waits until the event loop runs again, in case
  // the old delegate is still in use.
  if (previous != nullptr && previous->parent() == combo) previous->deleteLater();
}

std::intptr_t ComboBoxCtrl::GetItemData(int index) const {
  auto* combo = ComboOf(Widget());
  // The -1 for a bad index can also be a stored value, so check the index first where that
  // matters. An item whose data was never set gives 0.
  if (combo == nullptr || index < 0 || index >= combo->count()) return -1;
  return static_cast<std::intptr_t>(combo->itemData(index).toLongLong());
}

int ComboBoxCtrl::SetItemData(int index, std::intptr_t data) {
  auto* combo = ComboOf(Widget());
  if (combo == nullptr || index < 0 || index >= combo->count()) return -1;
  combo->setItemData(index, QVariant::fromValue<qlonglong>(data));
  return 0;
}

int ComboBoxCtrl::FindString(int startAfter, std::string_view prefix) const {
  auto* combo = ComboOf(Widget());
  if (combo == nullptr) return -1;
  // An empty prefix matches each item, so the search then returns the first one it visits.
  const QString p = Q(prefix);
  return Search(combo->count(), startAfter, [combo](int i) { return combo->itemText(i); },
                [&p](const QString& t) { return StartsWithNoCase(t, p); });
}

int ComboBoxCtrl::FindStringExact(int startAfter, std::string_view text) const {
  auto* combo = ComboOf(Widget());
  if (combo == nullptr) return -1;
  const QString s = Q(text);
  return Search(combo->count(), startAfter, [combo](int i) { return combo->itemText(i); },
                [&s](const QString& t) { return QString::compare(t, s, Qt::CaseInsensitive) == 0; });
}

int ComboBoxCtrl::SelectString(int startAfter, std::string_view prefix) {
  const int index = FindString(startAfter, prefix);
  // When nothing matches, the present selection stays, whereas SetCurSel(-1) would clear it.
  if (index >= 0) SetCurSel(index);
  return index;
}

int ComboBoxCtrl::FindItemData(std::intptr_t data) const {
  auto* combo = ComboOf(Widget());
  if (combo == nullptr) return -1;
  for (int i = 0; i < combo->count(); ++i) {
    // The lowest matching index wins when several items carry the same value. Looking for 0 also
    // finds items whose data was never set.
    if (GetItemData(i) == data) return i;
  }
  return -1;
}

void ComboBoxCtrl::ShowDropDown(bool show) {
  if (auto* combo = ComboOf(Widget())) {
    if (show) {
      combo->showPopup();
    } else {
      combo->hidePopup();
    }
  }
}

bool ComboBoxCtrl::GetDroppedState() const {
  auto* combo = ComboOf(Widget());
  // The view is the drop-down list itself, visible just while it is open.
  return combo != nullptr && combo->view()->isVisible();
}

// ---- ListBoxCtrl

namespace {
QListWidget* ListOf(QWidget* w) { return qobject_cast<QListWidget*>(w); }
}  // namespace

void ListBoxCtrl::ResetContent() {
  if (auto* list = ListOf(Widget())) {
    QuietScope quiet(owner_->Impl());
    list->clear();
  }
}

int ListBoxCtrl::AddString(std::string_view text) {
  auto* list = ListOf(Widget());
  if (list == nullptr) return -1;
  QuietScope quiet(owner_->Impl());
  const QString t = Q(text);
  int index = list->count();
  // The sort style is read from the control's entry, and the new place is found by comparing with
  // the present items. The search stops at the first greater item, so the list must already be in
  // order.
  if (ControlEntry* e = Entry(); e != nullptr && (e->style & Style::Sort) != 0) {
    index = SortedPosition(list->count(), t, [list](int i) { return list->item(i)->text(); });
  }
  list->insertItem(index, t);
  return index;
}

int ListBoxCtrl::InsertString(int index, std::string_view text) {
  auto* list = ListOf(Widget());
  // As in the combo box, a negative index appends, one past the count is refused, and the sort
  // style is not consulted.
  if (list == nullptr || index > list->count()) return -1;
  QuietScope quiet(owner_->Impl());
  if (index < 0) index = list->count();
  list->insertItem(index, Q(text));
  return index;
}

int ListBoxCtrl::DeleteString(int index) {
  auto* list = ListOf(Widget());
  if (list == nullptr || index < 0 || index >= list->count()) return -1;
  QuietScope quiet(owner_->Impl());
  // takeItem removes the item from the list and hands over its ownership, so it must be deleted
  // here.
  delete list->takeItem(index);
  return list->count();
}

int ListBoxCtrl::GetCount() const {
  auto* list = ListOf(Widget());
  return list != nullptr ? list->count() : 0;
}

std::string ListBoxCtrl::GetText(int index) const {
  auto* list = ListOf(Widget());
  if (list == nullptr || index < 0 || index >= list->count()) return {};
  return list->item(index)->text().toStdString();
}

std::intptr_t ListBoxCtrl::GetItemData(int index) const {
  auto* list = ListOf(Widget());
  if (list == nullptr || index < 0 || index >= list->count()) return -1;
  return static_cast<std::intptr_t>(list->item(index)->data(Qt::UserRole).toLongLong());
}

int ListBoxCtrl::SetItemData(int index, std::intptr_t data) {
  auto* list = ListOf(Widget());
  if (list == nullptr || index < 0 || index >= list->count()) return -1;
  list->item(index)->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(data));
  return 0;
}

int ListBoxCtrl::FindString(int startAfter, std::string_view prefix) const {
  auto* list = ListOf(Widget());
  if (list == nullptr) return -1;
  const QString p = Q(prefix);
  return Search(list->count(), startAfter, [list](int i) { return list->item(i)->text(); },
                [&p](const QString& t) { return StartsWithNoCase(t, p); });
}

int ListBoxCtrl::FindStringExact(int startAfter, std::string_view text) const {
  auto* list = ListOf(Widget());
  if (list == nullptr) return -1;
  const QString s = Q(text);
  return Search(list->count(), startAfter, [list](int i) { return list->item(i)->text(); },
                [&s](const QString& t) { return QString::compare(t, s, Qt::CaseInsensitive) == 0; });
}

int ListBoxCtrl::GetCurSel() const {
  auto* list = ListOf(Widget());
  if (list == nullptr) return -1;
  // Qt keeps a current row for the keyboard even when nothing is selected, so the selection is
  // asked and not currentRow. In a box with several selected rows, use GetSelItems for the full
  // set.
  const QList<QListWidgetItem*> selected = list->selectedItems();
  return selected.isEmpty() ? -1 : list->row(selected.front());
}

int ListBoxCtrl::SetCurSel(int index) {
  auto* list = ListOf(Widget());
  if (list == nullptr) return -1;
  QuietScope quiet(owner_->Impl());
  // Clearing comes before the range check, so -1 or a bad index leaves nothing selected.
  list->clearSelection();
  if (index < 0 || index >= list->count()) return -1;
  list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  return index;
}

bool ListBoxCtrl::GetSel(int index) const {
  auto* list = ListOf(Widget());
  return list != nullptr && index >= 0 && index < list->count() && list->item(index)->isSelected();
}

int ListBoxCtrl::SetSel(int index, bool select) {
  auto* list = ListOf(Widget());
  // Index -1 stands for the whole list: SetSel(-1, false) deselects each row. Lower values and
  // those past the end are refused.
  if (list == nullptr || index >= list->count() || index < -1) return -1;
  QuietScope quiet(owner_->Impl());
  for (int i = 0; i < list->count(); ++i) {
    if (index == -1 || i == index) list->item(i)->setSelected(select);
  }
  return 0;
}

int ListBoxCtrl::GetSelCount() const {
  auto* list = ListOf(Widget());
  return list != nullptr ? static_cast<int>(list->selectedItems().size()) : 0;
}

std::vector<int> ListBoxCtrl::GetSelItems() const {
  std::vector<int> rows;
  if (auto* list = ListOf(Widget())) {
    // Going through the rows in order gives ascending indices, an order selectedItems does not
    // promise.
    for (int i = 0; i < list->count(); ++i) {
      if (list->item(i)->isSelected()) rows.push_back(i);
    }
  }
  return rows;
}

int ListBoxCtrl::GetTopIndex() const {
  auto* list = ListOf(Widget());
  if (list == nullptr) return -1;
  // The point lies just inside the top left corner of the visible area, so the row found there is
  // the topmost in view. An empty list has no row there and gives 0.
  const QModelIndex top = list->indexAt(QPoint(2, 2));
  return top.isValid() ? top.row() : 0;
}

// ---- SpinCtrl

namespace {
SpinWidget* SpinOf(QWidget* w) { return dynamic_cast<SpinWidget*>(w); }
}  // namespace

void SpinCtrl::SetRange(int lower, int upper) {
  if (auto* spin = SpinOf(Widget())) {
    spin->lower = lower;
    spin->upper = upper;
    // The lower bound may be the larger number, as in SetRange(100, 0). std::clamp needs its
    // bounds in order, hence min and max: a position of 150 then becomes 100. SetPos does the
    // same.
    spin->pos = std::clamp(spin->pos, std::min(lower, upper), std::max(lower, upper));
  }
}

void SpinCtrl::GetRange(int& lower, int& upper) const {
  auto* spin = SpinOf(Widget());
  lower = spin != nullptr ? spin->lower : 0;
  upper = spin != nullptr ? spin->upper : 0;
}

int SpinCtrl::SetPos(int pos) {
  auto* spin = SpinOf(Widget());
  if (spin == nullptr) return 0;
  const int before = spin->pos;
  spin->pos = std::clamp(pos, std::min(spin->lower, spin->upper), std::max(spin->lower, spin->upper));
  // The buddy shows the position after clamping: with a range of 0 to 10, SetPos(15) writes "10".
  // A spin control without a buddy just keeps the number.
  if (spin->buddy) spin->buddy->setText(QString::number(spin->pos));
  return before;
}

int SpinCtrl::GetPos() const {
  auto* spin = SpinOf(Widget());
  return spin != nullptr ? spin->pos : 0;
}

// ---- SliderCtrl

namespace {
QSlider* SliderOf(QWidget* w) { return qobject_cast<QSlider*>(w); }
}  // namespace

void SliderCtrl::SetRange(int minimum, int maximum) {
  if (auto* s = SliderOf(Widget())) {
    // Narrowing the range can move the value, and Qt signals that from inside setRange.
    QuietScope quiet(owner_->Impl());
    s->setRange(minimum, maximum);
  }
}
int SliderCtrl::GetRangeMin() const { return SliderOf(Widget()) != nullptr ? SliderOf(Widget())->minimum() : 0; }
int SliderCtrl::GetRangeMax() const { return SliderOf(Widget()) != nullptr ? SliderOf(Widget())->maximum() : 0; }
void SliderCtrl::SetPos(int pos) {
  if (auto* s = SliderOf(Widget())) {
    QuietScope quiet(owner_->Impl());
    s->setValue(pos);
  }
}
// The position follows the thumb while it is dragged.
int SliderCtrl::GetPos() const { return SliderOf(Widget()) != nullptr ? SliderOf(Widget())->sliderPosition() : 0; }
// The page step applies to Page Up and Page Down, the line step below to the arrow keys.
void SliderCtrl::SetPageSize(int size) {
  if (auto* s = SliderOf(Widget())) s->setPageStep(size);
}
void SliderCtrl::SetLineSize(int size) {
  if (auto* s = SliderOf(Widget())) s->setSingleStep(size);
}
void SliderCtrl::SetTicFreq(int frequency) {
  if (auto* s = SliderOf(Widget())) s->setTickInterval(frequency);
}

// ---- ProgressCtrl

namespace {
QProgressBar* BarOf(QWidget* w) { return qobject_cast<QProgressBar*>(w); }
}  // namespace

void ProgressCtrl::SetRange(int lower, int upper) {
  if (auto* bar = BarOf(Widget())) bar->setRange(lower, upper);
}
int ProgressCtrl::SetPos(int pos) {
  auto* bar = BarOf(Widget());
  if (bar == nullptr) return 0;
  // A QProgressBar that has not been set yet holds a value one below its minimum, -1 for a range
  // of 0 to 100. That is reported as the minimum, here and in GetPos.
  const int before = bar->value() < bar->minimum() ? bar->minimum() : bar->value();
  bar->setValue(std::clamp(pos, bar->minimum(), bar->maximum()));
  return before;
}
int ProgressCtrl::GetPos() const {
  auto* bar = BarOf(Widget());
  return bar != nullptr ? std::max(bar->value(), bar->minimum()) : 0;
}
void ProgressCtrl::SetStep(int step) {
  // Qt's bar has no step of its own, so it is kept as a property for StepIt, which takes 10 when
  // none was set.
  if (QWidget* w = Widget()) w->setProperty("step", step);
}
int ProgressCtrl::StepIt() {
  auto* bar = BarOf(Widget());
  if (bar == nullptr) return 0;
  const QVariant step = bar->property("step");
  // Going through GetPos makes a fresh bar count from its minimum and not from one below it.
  const int before = GetPos();
  // With a range of 0 to 100 and a step of 10, a bar at 95 reaches 105 and wraps to 5. One that
  // lands on 100 exactly stays there until the next step.
  int next = before + (step.isValid() ? step.toInt() : 10);
  // The bar wraps to the start when a step passes the end.
  if (next > bar->maximum()) next = bar->minimum() + (next - bar->maximum());
  bar->setValue(next);
  return before;
}

// ---- TreeCtrl

namespace {
QTreeWidget* TreeOf(QWidget* w) { return qobject_cast<QTreeWidget*>(w); }

// Handles are looked up in the map and never turned into pointers, so one for a deleted item gives
// null and not a dangling pointer.
QTreeWidgetItem* ItemOf(ControlEntry* e, TreeItem item) {
  if (e == nullptr) return nullptr;
  auto it = e->items.find(item);
  return it != e->items.end() ? it->second : nullptr;
}

// Zero means no item. Qt returns null past the last sibling or above the top level, and this turns
// it into the 0 that ends a caller's walk.
TreeItem HandleOf(QTreeWidgetItem* item) {
  return item != nullptr ? static_cast<TreeItem>(item->data(0, kItemHandleRole).toULongLong()) : 0;
}

// Deleting a Qt item deletes its children too, so the whole branch must leave the map. Run this
// before the deletion, because the handles are read from the items themselves.
void Forget(ControlEntry& e, QTreeWidgetItem* item) {
  for (int i = 0; i < item->childCount(); ++i) Forget(e, item->child(i));
  e.items.erase(HandleOf(item));
}
}  // namespace

TreeItem TreeCtrl::InsertItem(std::string_view text, TreeItem parent, TreeItem after) {
  ControlEntry* e = Entry();
  auto* tree = TreeOf(Widget());
  if (tree == nullptr) return 0;
  QTreeWidgetItem* parentItem = parent == TVI_ROOT ? nullptr : ItemOf(e, parent);
  // An unknown parent is refused, so the item does not quietly appear at the top level.
  if (parent != TVI_ROOT && parentItem == nullptr) return 0;
  QuietScope quiet(owner_->Impl());
  auto* item = new QTreeWidgetItem(QStringList{Q(text)});
  // The counter just goes up, and DeleteAllItems does not reset it, so an old handle does not come
  // to mean a new item. Entry cannot be null here, since the tree was found through it.
  const TreeItem handle = e->nextItem++;
  // The item carries its handle and the map leads from handle to item, so both directions work
  // without a search.
  item->setData(0, kItemHandleRole, QVariant::fromValue<qulonglong>(handle));
  Qt::ItemFlags flags = item->flags();
  if ((e->style & Style::EditLabels) != 0) flags |= Qt::ItemIsEditable;
  if ((e->style & Style::CheckBoxes) != 0) {
    flags |= Qt::ItemIsUserCheckable;
    // Qt draws a check box only once the item has a check state; the flag alone shows nothing.
    item->setCheckState(0, Qt::Unchecked);
    item->setData(0, kCheckRole, static_cast<int>(Qt::Unchecked));
  }
  item->setFlags(flags);
  // If after is 0 or unknown, the item goes last among its siblings.
  QTreeWidgetItem* afterItem = after != 0 ? ItemOf(e, after) : nullptr;
  if (parentItem != nullptr) {
    // Placing an item after child 0 gives 1. If after belongs to another parent, indexOfChild
    // answers -1 and the sum is 0, which the next line takes as a request to append.
    const int at = afterItem != nullptr ? parentItem->indexOfChild(afterItem) + 1 : parentItem->childCount();
    parentItem->insertChild(at > 0 ? at : parentItem->childCount(), item);
  } else {
    const int at = afterItem != nullptr ? tree->indexOfTopLevelItem(afterItem) + 1 : tree->topLevelItemCount();
    tree->insertTopLevelItem(at > 0 ? at : tree->topLevelItemCount(), item);
  }
  e->items[handle] = item;
  return handle;
}

bool TreeCtrl::DeleteItem(TreeItem item) {
  ControlEntry* e = Entry();
  QTreeWidgetItem* node = ItemOf(e, item);
  if (node == nullptr) return false;
  QuietScope quiet(owner_->Impl());
  // The map is cleaned while the branch still exists; after the delete, its handles could no
  // longer be read.
  Forget(*e, node);
  delete node;
  return true;
}

void TreeCtrl::DeleteAllItems() {
  ControlEntry* e = Entry();
  if (auto* tree = TreeOf(Widget())) {
    QuietScope quiet(owner_->Impl());
    tree->clear();
    // clear has destroyed the items, so the pointers in the map must go with them.
    e->items.clear();
  }
}

std::string TreeCtrl::GetItemText(TreeItem item) const {
  QTreeWidgetItem* node = ItemOf(Entry(), item);
  return node != nullptr ? node->text(0).toStdString() : std::string();
}

bool TreeCtrl::SetItemText(TreeItem item, std::string_view text) {
  QTreeWidgetItem* node = ItemOf(Entry(), item);
  if (node == nullptr) return false;
  QuietScope quiet(owner_->Impl());
  node->setText(0, Q(text));
  return true;
}

std::intptr_t TreeCtrl::GetItemData(TreeItem item) const {
  QTreeWidgetItem* node = ItemOf(Entry(), item);
  // An unknown handle gives 0, the same as an item whose data was never set; the list box and
  // combo box answer -1 instead.
  return node != nullptr ? static_cast<std::intptr_t>(node->data(0, Qt::UserRole).toLongLong()) : 0;
}

bool TreeCtrl::SetItemData(TreeItem item, std::intptr_t data) {
  QTreeWidgetItem* node = ItemOf(Entry(), item);
  if (node == nullptr) return false;
  QuietScope quiet(owner_->Impl());
  node->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(data));
  return true;
}

bool TreeCtrl::GetCheck(TreeItem item) const {
  QTreeWidgetItem* node = ItemOf(Entry(), item);
  // A partly checked item counts as checked.
  return node != nullptr && node->checkState(0) != Qt::Unchecked;
}

bool TreeCtrl::SetCheck(TreeItem item, bool checked) {
  QTreeWidgetItem* node = ItemOf(Entry(), item);
  if (node == nullptr) return false;
  QuietScope quiet(owner_->Impl());
  const Qt::CheckState state = checked ? Qt::Checked : Qt::Unchecked;
  // The stored copy is written first, so when the visible change raises Qt's itemChanged signal
  // the two already agree.
  node->setData(0, kCheckRole, static_cast<int>(state));
  node->setCheckState(0, state);
  return true;
}

TreeItem TreeCtrl::GetRootItem() const {
  auto* tree = TreeOf(Widget());
  return tree != nullptr ? HandleOf(tree->topLevelItem(0)) : 0;
}

TreeItem TreeCtrl::GetChildItem(TreeItem item) const {
  QTreeWidgetItem* node = ItemOf(Entry(), item);
  return node != nullptr ? HandleOf(node->child(0)) : 0;
}

TreeItem TreeCtrl::GetNextSiblingItem(TreeItem item) const {
  QTreeWidgetItem* node = ItemOf(Entry(), item);
  auto* tree = TreeOf(Widget());
  if (node == nullptr || tree == nullptr) return 0;
  // A top-level item has no parent in Qt, so its siblings are found through the tree itself.
  if (QTreeWidgetItem* parent = node->parent()) return HandleOf(parent->child(parent->indexOfChild(node) + 1));
  return HandleOf(tree->topLevelItem(tree->indexOfTopLevelItem(node) + 1));
}

TreeItem TreeCtrl::GetParentItem(TreeItem item) const {
  QTreeWidgetItem* node = ItemOf(Entry(), item);
  // A top-level item gives 0 and not TVI_ROOT.
  return node != nullptr ? HandleOf(node->parent()) : 0;
}

TreeItem TreeCtrl::GetSelectedItem() const {
  auto* tree = TreeOf(Widget());
  return tree != nullptr ? HandleOf(tree->currentItem()) : 0;
}

bool TreeCtrl::SelectItem(TreeItem item) {
  auto* tree = TreeOf(Widget());
  QTreeWidgetItem* node = ItemOf(Entry(), item);
  // Handle 0 is valid and clears the current item. A handle that is not 0 and not known is
  // refused, or it would clear it too.
  if (tree == nullptr || (item != 0 && node == nullptr)) return false;
  QuietScope quiet(owner_->Impl());
  tree->setCurrentItem(node);
  return true;
}

bool TreeCtrl::Expand(TreeItem item, bool expand) {
  QTreeWidgetItem* node = ItemOf(Entry(), item);
  if (node == nullptr) return false;
  node->setExpanded(expand);
  return true;
}

int TreeCtrl::GetCount() const {
  ControlEntry* e = Entry();
  // The map holds items from each level, so this counts the whole tree and not just the top.
  return e != nullptr ? static_cast<int>(e->items.size()) : 0;
}

bool TreeCtrl::EditLabel(TreeItem item) {
  auto* tree = TreeOf(Widget());
  QTreeWidgetItem* node = ItemOf(Entry(), item);
  if (tree == nullptr || node == nullptr) return false;
  tree->setCurrentItem(node);
  tree->editItem(node, 0);
  // editItem reports nothing, so success is judged by whether an edit line has appeared inside the
  // tree. An item inserted without the EditLabels style is not editable and gives false.
  return tree->viewport()->findChild<QLineEdit*>() != nullptr;
}

// ---- ListCtrl

int ListCtrl::InsertColumn(int column, std::string_view heading, int format, int widthPixels) {
  auto* view = TreeOf(Widget());
  if (view == nullptr) return -1;
  const int count = view->columnCount();
  // An index out of range adds the column at the right end.
  if (column < 0 || column > count) column = count;
  QTreeWidgetItem* header = view->headerItem();
  QStringList labels;
  // Qt adds new columns at the end, so the headings are collected and written back with the new
  // one in place: "A", "B" with "N" inserted at 1 becomes "A", "N", "B".
  for (int i = 0; i < count; ++i) labels << header->text(i);
  labels.insert(column, Q(heading));
  view->setColumnCount(count + 1);
  view->setHeaderLabels(labels);
  const Qt::Alignment align = format == LVCFMT_RIGHT    ? Qt::AlignRight
                              : format == LVCFMT_CENTER ? Qt::AlignHCenter
                                                        : Qt::AlignLeft;
  view->headerItem()->setTextAlignment(column, align | Qt::AlignVCenter);
  // InsertItem reads this property to align the cells with their heading. It does so once per row,
  // so columns should be added before rows.
  view->setProperty(("align" + std::to_string(column)).c_str(), static_cast<int>(align));
  view->setColumnWidth(column, widthPixels);
  return column;
}

int ListCtrl::GetColumnCount() const {
  auto* view = TreeOf(Widget());
  return view != nullptr ? view->columnCount() : 0;
}

bool ListCtrl::SetColumnOrder(const std::vector<int>& order) {
  auto* view = TreeOf(Widget());
  if (view == nullptr || static_cast<int>(order.size()) != view->columnCount()) return false;
  QHeaderView* header = view->header();
  // Each entry names the column for that place, and the places are filled from the left. A move
  // shifts just the sections to the right of those already settled: {2, 0, 1} brings column 2 to
  // the front, and the rest then stand correctly. A column out of range ends the call with false,
  // and earlier moves stay.
  for (int visual = 0; visual < static_cast<int>(order.size()); ++visual) {
    if (order[static_cast<std::size_t>(visual)] < 0 || order[static_cast<std::size_t>(visual)] >= view->columnCount()) {
      return false;
    }
    header->moveSection(header->visualIndex(order[static_cast<std::size_t>(visual)]), visual);
  }
  return true;
}

std::vector<int> ListCtrl::GetColumnOrder() const {
  std::vector<int> order;
  if (auto* view = TreeOf(Widget())) {
    // This is the form SetColumnOrder takes, so an order read here can be saved and applied again.
    for (int visual = 0; visual < view->columnCount(); ++visual) order.push_back(view->header()->logicalIndex(visual));
  }
  return order;
}

int ListCtrl::InsertItem(int index, std::string_view text) {
  auto* view = TreeOf(Widget());
  if (view == nullptr) return -1;
  QuietScope quiet(owner_->Impl());
  // Unlike the list box, an index past the end appends the row instead of failing, so use the
  // returned index.
  if (index < 0 || index > view->topLevelItemCount()) index = view->topLevelItemCount();
  auto* item = new QTreeWidgetItem(QStringList{Q(text)});
  if (ControlEntry* e = Entry(); e != nullptr && (e->style & Style::EditLabels) != 0) {
    item->setFlags(item->flags() | Qt::ItemIsEditable);
  }
  for (int c = 0; c < view->columnCount(); ++c) {
    const QVariant align = view->property(("align" + std::to_string(c)).c_str());
    if (align.isValid()) item->setTextAlignment(c, static_cast<Qt::Alignment>(align.toInt()) | Qt::AlignVCenter);
  }
  view->insertTopLevelItem(index, item);
  return index;
}

bool ListCtrl::DeleteItem(int index) {
  auto* view = TreeOf(Widget());
  if (view == nullptr || index < 0 || index >= view->topLevelItemCount()) return false;
  QuietScope quiet(owner_->Impl());
  // The row taken out belongs to the caller and must be deleted. The rows below it move up, so
  // their indices fall by one.
  delete view->takeTopLevelItem(index);
  return true;
}

void ListCtrl::DeleteAllItems() {
  if (auto* view = TreeOf(Widget())) {
    QuietScope quiet(owner_->Impl());
    view->clear();
  }
}

int ListCtrl::GetItemCount() const {
  auto* view = TreeOf(Widget());
  return view != nullptr ? view->topLevelItemCount() : 0;
}

std::string ListCtrl::GetItemText(int index, int subItem) const {
  auto* view = TreeOf(Widget());
  if (view == nullptr || index < 0 || index >= view->topLevelItemCount()) return {};
  // A column without text in this row gives an empty string.
  return view->topLevelItem(index)->text(subItem).toStdString();
}

bool ListCtrl::SetItemText(int index, int subItem, std::string_view text) {
  auto* view = TreeOf(Widget());
  // Writing is stricter than reading: a column the view does not have is refused, so no text is
  // stored where it cannot be seen.
  if (view == nullptr || index < 0 || index >= view->topLevelItemCount() || subItem < 0 ||
      subItem >= view->columnCount()) {
    return false;
  }
  QuietScope quiet(owner_->Impl());
  view->topLevelItem(index)->setText(subItem, Q(text));
  return true;
}

std::intptr_t ListCtrl::GetItemData(int index) const {
  auto* view = TreeOf(Widget());
  if (view == nullptr || index < 0 || index >= view->topLevelItemCount()) return 0;
  // Data belongs to the row as a whole and is kept with its first column.
  return static_cast<std::intptr_t>(view->topLevelItem(index)->data(0, Qt::UserRole).toLongLong());
}

bool ListCtrl::SetItemData(int index, std::intptr_t data) {
  auto* view = TreeOf(Widget());
  if (view == nullptr || index < 0 || index >= view->topLevelItemCount()) return false;
  QuietScope quiet(owner_->Impl());
  view->topLevelItem(index)->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(data));
  return true;
}

int ListCtrl::GetSelectionMark() const {
  auto* view = TreeOf(Widget());
  if (view == nullptr || view->currentItem() == nullptr) return -1;
  // The mark is Qt's current row, which need not be the same as the set of selected rows.
  return view->indexOfTopLevelItem(view->currentItem());
}

bool ListCtrl::SetSelectionMark(int index) {
  auto* view = TreeOf(Widget());
  if (view == nullptr || index >= view->topLevelItemCount()) return false;
  QuietScope quiet(owner_->Impl());
  // A negative index removes the mark.
  view->setCurrentItem(index >= 0 ? view->topLevelItem(index) : nullptr);
  return true;
}

bool ListCtrl::EditLabel(int index) {
  auto* view = TreeOf(Widget());
  if (view == nullptr || index < 0 || index >= view->topLevelItemCount()) return false;
  // As in the tree, the row becomes current before its first column is opened for editing, and an
  // edit line found in the view counts as success.
  view->setCurrentItem(view->topLevelItem(index));
  view->editItem(view->topLevelItem(index), 0);
  return view->viewport()->findChild<QLineEdit*>() != nullptr;
}

}  // namespace platform::ui
