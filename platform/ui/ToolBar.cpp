/*
 * Builds a frame's tool bar on a QToolBar from a list of items, each backed by a widget that Place
 * creates and swaps in at the item's position. Loading a resource fills the list; changing an item
 * replaces its widget, so separators must be sized before controls are put on them. A click goes
 * through the frame's route, after which UpdateButtons asks the frame again for every button's
 * state. The Qt bar is a child of the frame's widget and may go first, so it is held by a guarded
 * pointer.
 */
#include "platform/ui/ToolBar.h"

#include <QAction>
#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <QToolBar>
#include <QToolButton>

#include "platform/draw/BitmapImage.h"
#include "platform/draw/SystemColours.h"
#include "platform/ui/CommandTarget.h"
#include "platform/ui/FrameResources.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/QtControls.h"
#include "platform/ui/Resources.h"
#include "platform/ui/WindowImpl.h"

namespace platform::ui {

namespace draw = platform::draw;

// Added to the picture's size in both directions: the default 16 by 15 picture makes a button of
// 23 by 22.
constexpr int kButtonPad = 7;
// Place also uses this width as a mark: a separator of exactly 8 pixels gets a drawn line, one of
// another width an empty widget.
constexpr int kSeparatorWidth = 8;

struct ToolBar::Item {
  int id = 0;
  unsigned style = TBBS_BUTTON;
  int width = 0;
  int height = 0;  // 0: the buttons' height
  // The item's picture in the resource's strip (the resource's buttons in
  // order), kept when the item is changed; -1: none.
  int picture = -1;
  // Reads null once Qt has destroyed the widget, so it is tested before use.
  QPointer<QWidget> widget;
  QAction* barAction = nullptr;  // the bar's place for the widget
  QAction* command = nullptr;    // buttons: enable, check, tool tip
};

namespace {

// The toolkit bar with the owner's background painter under its buttons.
class BarWidget : public QToolBar {
 public:
  BarWidget(const WindowImpl& frame, QWidget* parent) : QToolBar(parent), frame_(frame) {}
  ToolBar::BackgroundPainter painter;

 protected:
  void paintEvent(QPaintEvent* e) override {
    if (!painter) {
      QToolBar::paintEvent(e);
      return;
    }
    // Nothing is painted for a frame that is going, nor for a hidden or empty bar.
    if (!frame_.alive || !isVisible() || width() <= 0 || height() <= 0) return;
    // The bitmap is kept between paints and made anew only when the bar's size has changed.
    if (surface_.Width() != width() || surface_.Height() != height()) surface_ = draw::Bitmap(width(), height());
    // Button face is the ground wherever the painter leaves pixels alone.
    surface_.Fill(draw::GetSysColor(draw::COLOR_BTNFACE));
    {
      // The block ends the context before the bitmap is read as an image.
      draw::DrawingContext dc(surface_);
      ToolBar::BackgroundPainter paint = painter;  // the painter may replace itself
      paint(dc, draw::Size{width(), height()});
    }
    QPainter p(this);
    p.drawImage(0, 0, draw::ImageView(surface_));
    // The gripper (and a floating bar's frame) stay the toolkit's.
    QStyleOptionToolBar option;
    initStyleOption(&option);
    if (isWindow()) style()->drawPrimitive(QStyle::PE_FrameMenu, &option, &p, this);
    option.rect = style()->subElementRect(QStyle::SE_ToolBarHandle, &option, this);
    if (option.rect.isValid()) style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &option, &p, this);
  }

 private:
  const WindowImpl& frame_;
  draw::Bitmap surface_;
};

}  // namespace

struct ToolBar::Private {
  // Turns null when Qt destroys the bar along with its parent, which makes the delete in the
  // destructor harmless.
  QPointer<BarWidget> bar;
  QImage strip;
};

ToolBar::ToolBar(FrameWindow& frame, int barId, unsigned style)
    : frame_(frame), barId_(barId), style_(style), d_(std::make_unique<Private>()) {
  auto* bar = new BarWidget(frame.Impl(), frame.Widget());
  bar->setMovable((style & CBRS_GRIPPER) != 0);
  bar->setFloatable(true);
  bar->setContentsMargins(0, 0, 0, 0);
  if (bar->layout() != nullptr) bar->layout()->setSpacing(0);
  d_->bar = bar;
}

ToolBar::~ToolBar() { delete d_->bar.data(); }

QToolBar* ToolBar::Widget() const { return d_->bar.data(); }

bool ToolBar::LoadToolBar(int resourceId) {
  // An unknown resource leaves the present buttons as they are.
  const ToolBarTemplate* t = ToolBarResource(resourceId);
  if (t == nullptr || !d_->bar) return false;
  buttonWidth_ = std::max(1, t->buttonWidth);
  buttonHeight_ = std::max(1, t->buttonHeight);
  d_->strip = ImageResource(t->image);
  d_->bar->setIconSize(QSize(buttonWidth_, buttonHeight_));
  // Dropping an Item does not touch its Qt objects, so the bar's actions, which take their widgets
  // with them, are deleted first.
  for (auto& item : items_) delete item->barAction;
  items_.clear();
  int picture = 0;
  for (int id : t->commands) {
    auto item = std::make_unique<Item>();
    item->id = id;
    // Separators use up no picture: commands 10, 0, 11 get pictures 0, -1, 1.
    item->picture = id == 0 ? -1 : picture++;
    item->style = id == 0 ? TBBS_SEPARATOR : TBBS_BUTTON;
    item->width = id == 0 ? kSeparatorWidth : buttonWidth_ + kButtonPad;
    items_.push_back(std::move(item));
  }
  Rebuild();
  return true;
}

void ToolBar::Rebuild() {
  // Freshly loaded items have no place yet, so each is added at the end and the bar follows the
  // list's order.
  for (int i = 0; i < GetCount(); ++i) Place(i);
}

// Builds the widget of an item and puts it in the bar where the item belongs,
// replacing its previous widget.
void ToolBar::Place(int index) {
  QToolBar* bar = d_->bar;
  Item& item = *items_[index];
  // A button keeps its own picture even where items before it became
  // separators (spin or edit controls) after the load.
  const int picture = item.picture;
  QWidget* w = nullptr;
  if (item.style & TBBS_SEPARATOR) {
    if (item.width == kSeparatorWidth) {
      auto* line = new QFrame(bar);
      line->setFrameShape(QFrame::VLine);
      line->setFrameShadow(QFrame::Sunken);
      w = line;
    } else {
      // An empty host for the controls that CreateControl puts on a widened separator.
      w = new QWidget(bar);
    }
    w->setFixedSize(item.width, item.height > 0 ? item.height : buttonHeight_ + kButtonPad);
    // UpdateButtons skips items without a command. The earlier action, if there was one, goes with
    // its button.
    item.command = nullptr;
  } else {
    auto* button = new QToolButton(bar);
    // Owned by the button, so replacing the button also ends the action and its connection.
    auto* action = new QAction(button);
    action->setData(item.id);
    // The whole picture must lie in the strip: at 16 pixels each, picture 2 needs a strip at least
    // 48 wide. Otherwise the button stays without an icon.
    if (!d_->strip.isNull() && picture >= 0 && (picture + 1) * buttonWidth_ <= d_->strip.width())
      action->setIcon(QIcon(QPixmap::fromImage(d_->strip.copy(picture * buttonWidth_, 0, buttonWidth_, buttonHeight_))));
    std::string text = LoadString(item.id);
    const auto nl = text.find('\n');
    // The tip after the line break; a string without one is the tip itself.
    // A command with no string has no text (the toolkit would show its
    // text, a bare number, as the tip).
    const std::string tip = nl == std::string::npos ? text : text.substr(nl + 1);
    action->setText(QString::fromStdString(tip));
    action->setToolTip((style_ & CBRS_TOOLTIPS) ? QString::fromStdString(tip) : QString());
    action->setCheckable((item.style & TBBS_CHECKBOX) != 0);
    button->setDefaultAction(action);
    button->setAutoRaise((style_ & TBSTYLE_FLAT) != 0);
    button->setFixedSize(buttonWidth_ + kButtonPad, buttonHeight_ + kButtonPad);
    button->setIconSize(QSize(buttonWidth_, buttonHeight_));
    const int id = item.id;
    QObject::connect(action, &QAction::triggered, &frame_.Impl(), [this, action, id] {
      // Qt has already flipped a checkable action when this runs, so it is flipped back; a click
      // alone thus changes no check, and UpdateButtons sets the state the frame reports.
      // setChecked does not emit triggered, so this does not recur.
      if (action->isCheckable()) action->setChecked(!action->isChecked());  // checks follow the update handlers
      frame_.Route(id);
      UpdateButtons();
    });
    item.command = action;
    w = button;
  }
  QAction* old = item.barAction;
  item.widget = w;
  // The new widget goes in just before the old one, which is deleted afterwards, so the item keeps
  // its position. An item without an old place is appended.
  item.barAction = old != nullptr ? bar->insertWidget(old, w) : bar->addWidget(w);
  delete old;  // and with it the old widget and any controls on it
}

int ToolBar::GetItemID(int index) const {
  // 0 is also the id of a loaded separator, so it does not by itself mean a bad index.
  if (index < 0 || index >= GetCount()) return 0;
  return items_[index]->id;
}

int ToolBar::CommandToIndex(int id) const {
  // The first match counts; id 0 finds the first item with that id, usually a plain separator.
  for (int i = 0; i < GetCount(); ++i)
    if (items_[i]->id == id) return i;
  return -1;
}

unsigned ToolBar::GetButtonStyle(int index) const {
  // The 0 for a bad index equals TBBS_BUTTON, so callers must check the range themselves.
  if (index < 0 || index >= GetCount()) return 0;
  return items_[index]->style;
}

void ToolBar::SetButtonInfo(int index, int id, unsigned style, int width, int height) {
  if (index < 0 || index >= GetCount()) return;
  Item& item = *items_[index];
  item.id = id;
  item.style = style;
  const bool separator = (style & TBBS_SEPARATOR) != 0;
  // Width and height count for separators only: a width below 1 becomes 1, and a negative height
  // becomes 0, meaning the buttons' height. Buttons keep the size of their picture plus padding.
  item.width = separator ? std::max(1, width) : buttonWidth_ + kButtonPad;
  item.height = separator ? std::max(0, height) : 0;
  // This replaces the item's widget and destroys any controls on the old one, so call it before
  // CreateControl.
  Place(index);
}

draw::Size ToolBar::GetButtonSize() const { return {buttonWidth_ + kButtonPad, buttonHeight_ + kButtonPad}; }

Rect ToolBar::GetItemRect(int index) const {
  if (index < 0 || index >= GetCount()) return {};
  int x = 0;
  // Sums the widths of the items before this one, without asking Qt's layout: with default sizes,
  // an item after a button and a plain separator starts at 23 + 8 = 31.
  for (int i = 0; i < index; ++i) x += items_[i]->width;
  const Item& item = *items_[index];
  return Rect{x, 0, x + item.width, item.height > 0 ? item.height : buttonHeight_ + kButtonPad};
}

Rect ToolBar::GetItemBarRect(int index) const {
  if (index < 0 || index >= GetCount() || !items_[index]->widget || !d_->bar) return {};
  QWidget* w = items_[index]->widget;
  // Asks for the widget's real position, so unlike GetItemRect it includes the gripper and the
  // layout's centring.
  const QPoint at = w->mapTo(d_->bar.data(), QPoint(0, 0));
  return {at.x(), at.y(), at.x() + w->width(), at.y() + w->height()};
}

bool ToolBar::CreateControl(ControlKind kind, int id, const Rect& rect, std::uint32_t style) {
  // The rectangle's middle picks the separator. After three 23-pixel buttons, a 46-pixel separator
  // spans 69 to 115; a control from 74 to 110 has its centre at 92 and lands there.
  const int centre = (rect.left + rect.right) / 2;
  for (int i = 0; i < GetCount(); ++i) {
    const Rect item = GetItemRect(i);
    if (!(items_[i]->style & TBBS_SEPARATOR) || centre < item.left || centre >= item.right || !items_[i]->widget)
      continue;
    ControlTemplate t;
    t.kind = kind;
    t.id = id;
    t.style = style;
    WindowImpl& impl = frame_.Impl();
    QWidget* host = items_[i]->widget;
    QWidget* control = BuildControl(impl, t, host, DialogUnits::Of(host->font()));
    // Item coordinates become the host's own: left 74 on a separator starting at 69 gives 5.
    control->setGeometry(rect.left - item.left, rect.top - item.top, rect.Width(), rect.Height());
    // Qt does not show a child added to an already visible parent by itself.
    control->show();
    ControlEntry entry;
    entry.id = id;
    entry.kind = kind;
    entry.style = style;
    entry.widget = control;
    // The control is listed with the frame under its id, not with the bar.
    impl.controls.push_back(std::move(entry));
    return true;
  }
  return false;
}

// Tests whether the bar itself was hidden; hiding the frame does not make its bar count as hidden.
bool ToolBar::IsVisible() const { return d_->bar && !d_->bar->isHidden(); }
bool ToolBar::IsFloating() const { return d_->bar && d_->bar->isWindow(); }

Rect ToolBar::GetWindowRect() const {
  if (!d_->bar) return {};
  const QPoint at = d_->bar->mapToGlobal(QPoint(0, 0));
  return {at.x(), at.y(), at.x() + d_->bar->width(), at.y() + d_->bar->height()};
}

void ToolBar::SetWindowText(const std::string& title) {
  if (d_->bar) d_->bar->setWindowTitle(QString::fromStdString(title));
}

void ToolBar::SetBackgroundPainter(BackgroundPainter painter) {
  if (!d_->bar) return;
  d_->bar->painter = std::move(painter);
  d_->bar->update();
}

void ToolBar::Invalidate() {
  if (d_->bar) d_->bar->update();
}

// Without a bar the answer is horizontal.
bool ToolBar::IsHorizontal() const { return !d_->bar || d_->bar->orientation() == Qt::Horizontal; }

void ToolBar::OnOrientationChanged(std::function<void(bool horizontal)> changed) {
  if (!d_->bar) return;
  // Each call adds a further callback and keeps the earlier ones; they end with the bar.
  QObject::connect(d_->bar.data(), &QToolBar::orientationChanged, d_->bar.data(),
                   [changed = std::move(changed)](Qt::Orientation o) { changed(o == Qt::Horizontal); });
}

void ToolBar::UpdateButtons() {
  for (auto& item : items_) {
    if (item->command == nullptr) continue;
    CmdUI ui(item->id);
    const bool known = frame_.OnUpdateCmdMsg(ui);
    // While autoMenuEnable is on, a command for which the frame's call returns false is disabled;
    // with it off, only the state in `ui` counts.
    item->command->setEnabled(ui.Enabled() && (known || !frame_.autoMenuEnable));
    // Without a check state from the handlers the button stays as it is. A state of false still
    // makes it checkable, then unchecks it.
    if (ui.Checked()) {
      item->command->setCheckable(true);
      item->command->setChecked(*ui.Checked());
    }
  }
}

}  // namespace platform::ui
