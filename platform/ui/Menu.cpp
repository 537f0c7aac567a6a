/*
 * Implements menu handles over Qt's QMenu and QMenuBar, where each item is a QAction carrying its
 * command id in its data. Fill turns resource templates into actions, and Find is the lookup that
 * the calls reading or changing an item go through. Copies of a handle share one Ref, whose
 * guarded pointer becomes null when Qt destroys the widget, so later calls find no items.
 */
#include "platform/ui/Menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "platform/ui/FrameWindow.h"
#include "platform/ui/WindowImpl.h"

namespace platform::ui {

// The last handle to an owned menu deletes it. If the widget has already gone, the guarded pointer
// is null and the delete does nothing.
struct Menu::Ref {
  QPointer<QWidget> widget;
  bool owned = false;  // a context menu loaded on its own goes with its last handle
  ~Ref() {
    if (owned) delete widget.data();
  }
};

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QMenu* PopupOf(QAction* a) { return a != nullptr ? a->menu() : nullptr; }

}  // namespace

// Each call makes a separate Ref that does not own the widget. A handle from GetSubMenu therefore
// does not keep a context menu alive; it turns null when that menu goes.
Menu::Menu(QWidget* menuOrBar) : ref_(std::make_shared<Ref>()) { ref_->widget = menuOrBar; }

QWidget* Menu::Widget() const { return ref_ ? ref_->widget.data() : nullptr; }

bool Menu::IsNull() const { return Widget() == nullptr; }

std::vector<QAction*> Menu::Actions() const {
  QWidget* w = Widget();
  if (w == nullptr) return {};
  const QList<QAction*> list = w->actions();
  return std::vector<QAction*>(list.begin(), list.end());
}

// Adds to what is already there, so AppendMenu can use it for a single item. The separator flag is
// tested before the pop-up flag, and pop-ups recurse. The widget becomes the parent of each new
// action and frees it.
void Menu::Fill(QWidget* menuOrBar, const std::vector<MenuItemTemplate>& items) {
  for (const MenuItemTemplate& item : items) {
    if (item.flags & MF_SEPARATOR) {
      auto* sep = new QAction(menuOrBar);
      sep->setSeparator(true);
      menuOrBar->addAction(sep);
      continue;
    }
    if (item.flags & MF_POPUP) {
      auto* popup = new QMenu(Q(item.text), menuOrBar);
      Fill(popup, item.popup);
      // A pop-up's action gets no id, so it can be reached by position only.
      menuOrBar->addAction(popup->menuAction());
      continue;
    }
    auto* a = new QAction(Q(item.text), menuOrBar);
    a->setData(item.id);
    // Only a toggle shows a check box: an item becomes one when it is
    // checked here, by CheckMenuItem or by its update handler.
    if (item.flags & MF_CHECKED) {
      a->setCheckable(true);
      a->setChecked(true);
    }
    a->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
    menuOrBar->addAction(a);
  }
}

int Menu::GetMenuItemCount() const { return IsNull() ? -1 : static_cast<int>(Actions().size()); }

int Menu::GetMenuItemID(int position) const {
  const auto actions = Actions();
  if (position < 0 || position >= static_cast<int>(actions.size())) return 0;
  QAction* a = actions[position];
  if (a->isSeparator()) return 0;
  if (a->menu() != nullptr) return -1;
  return a->data().toInt();
}

Menu Menu::GetSubMenu(int position) const {
  const auto actions = Actions();
  if (position < 0 || position >= static_cast<int>(actions.size())) return Menu{};
  QMenu* popup = PopupOf(actions[position]);
  return popup != nullptr ? Menu(popup) : Menu{};
}

// By position, only this level counts, separators included. By command, the search goes depth
// first and the first match wins. In a menu holding a pop-up with 100 and 101, a separator and
// 200, item 101 by command is found inside the pop-up, while item 1 by position is the separator.
QAction* Menu::Find(int item, unsigned flags) const {
  const auto actions = Actions();
  if (flags & MF_BYPOSITION) {
    if (item < 0 || item >= static_cast<int>(actions.size())) return nullptr;
    return actions[item];
  }
  for (QAction* a : actions) {
    if (QMenu* popup = PopupOf(a)) {
      if (QAction* found = Menu(popup).Find(item, flags)) return found;
    } else if (!a->isSeparator() && a->data().toInt() == item) {
      return a;
    }
  }
  return nullptr;
}

std::string Menu::GetMenuString(int item, unsigned flags) const {
  QAction* a = Find(item, flags);
  return a != nullptr ? a->text().toStdString() : std::string();
}

int Menu::GetMenuState(int item, unsigned flags) const {
  QAction* a = Find(item, flags);
  if (a == nullptr) return -1;
  int state = 0;
  if (a->isSeparator()) state |= MF_SEPARATOR;
  if (a->menu() != nullptr) state |= MF_POPUP;
  if (a->isChecked()) state |= MF_CHECKED;
  // MF_DISABLED is not told apart: an item disabled either way reports MF_GRAYED.
  if (!a->isEnabled()) state |= MF_GRAYED;
  return state;
}

int Menu::CheckMenuItem(int item, unsigned flags) {
  QAction* a = Find(item, flags);
  if (a == nullptr) return -1;
  const int previous = a->isChecked() ? MF_CHECKED : MF_UNCHECKED;
  // Qt ignores setChecked on an action that is not checkable. The item stays checkable after it is
  // unchecked.
  a->setCheckable(true);
  a->setChecked(flags & MF_CHECKED);
  return previous;
}

int Menu::EnableMenuItem(int item, unsigned flags) {
  QAction* a = Find(item, flags);
  if (a == nullptr) return -1;
  const int previous = a->isEnabled() ? MF_ENABLED : MF_GRAYED;
  a->setEnabled(!(flags & (MF_GRAYED | MF_DISABLED)));
  return previous;
}

bool Menu::SetMenuItemText(int item, const std::string& text, unsigned flags) {
  QAction* a = Find(item, flags);
  if (a == nullptr) return false;
  a->setText(Q(text));
  return true;
}

void Menu::AppendMenu(unsigned flags, int id, const std::string& text) {
  if (QWidget* w = Widget()) Fill(w, {MenuItemTemplate{id, text, flags, {}}});
}

// Takes the action off each widget showing it but does not delete it; its parent still owns it.
// Later positions move down by one, so removing several by position should run from the end.
bool Menu::RemoveMenu(int item, unsigned flags) {
  QAction* a = Find(item, flags);
  if (a == nullptr) return false;
  for (QObject* o : a->associatedObjects()) {
    if (auto* w = qobject_cast<QWidget*>(o)) w->removeAction(a);
  }
  return true;
}

void Menu::TrackPopupMenu(platform::draw::Point screen, FrameWindow& frame) const {
  auto* menu = qobject_cast<QMenu*>(Widget());
  if (menu == nullptr) return;
  // Must run before the menu opens, so that it appears with current item states and its choices
  // are connected.
  frame.PrepareMenu(*this);
  menu->popup(QPoint(screen.x, screen.y));
}

void Menu::TrackPopupMenu(platform::draw::Point screen, Window& owner) const {
  auto* menu = qobject_cast<QMenu*>(Widget());
  if (menu == nullptr) return;
  // One route at a time, to the owner of this showing.
  QObject::disconnect(menu, &QMenu::triggered, nullptr, nullptr);
  // Using the owner's Impl as context ends the connection when that object is destroyed.
  QObject::connect(menu, &QMenu::triggered, &owner.Impl(), [&owner](QAction* a) {
    if (owner.Impl().alive && a != nullptr && !a->isSeparator()) owner.Notify(a->data().toInt(), BN_CLICKED);
  });
  // popup returns while the menu is still open, so a handle from LoadContextMenu has to be kept
  // until the choice is made.
  menu->popup(QPoint(screen.x, screen.y));
}

Menu LoadContextMenu(int resourceId) {
  const std::vector<MenuItemTemplate>* items = MenuResource(resourceId);
  if (items == nullptr) return Menu{};
  auto* menu = new QMenu();
  const std::vector<MenuItemTemplate>* content = items;
  // Only the first pop-up is used, and entries beside it are ignored. A resource that starts with
  // a plain item is taken whole.
  if (!items->empty() && (items->front().flags & MF_POPUP)) content = &items->front().popup;
  Menu::Fill(menu, *content);
  Menu m(menu);
  // The QMenu has no parent, so without this nothing would delete it.
  m.ref_->owned = true;
  return m;
}

}  // namespace platform::ui
