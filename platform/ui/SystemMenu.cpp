/*
 * Keeps a window's added entries in one QMenu, a direct child of the window's widget that is found
 * again by its object name, so no list of them is held here. Appending or asking for the context
 * menu makes the menu on first use, while counting and choosing only look it up. A triggered entry
 * calls Notify on its window with the entry's id.
 */
#include "platform/ui/SystemMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <QWidget>

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

const QString kMenuName = QStringLiteral("systemMenuEntries");

// The window's entries menu, made with its Alt+Space shortcut on first use.
QMenu* EntriesOf(Window& window, bool make) {
  QWidget* w = window.Widget();
  if (w == nullptr) return nullptr;
  // The search stays with direct children, so a menu of the same name deeper in the widget tree is
  // not taken for this one.
  auto* menu = w->findChild<QMenu*>(kMenuName, Qt::FindDirectChildrenOnly);
  if (menu != nullptr || !make) return menu;
  menu = new QMenu(w);
  menu->setObjectName(kMenuName);
  auto* key = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), w);
  key->setContext(Qt::WindowShortcut);
  QObject::connect(key, &QShortcut::activated, menu, [w, menu] { menu->popup(w->mapToGlobal(QPoint(0, 0))); });
  return menu;
}

}  // namespace

bool AppendSystemMenuSeparator(Window& window) {
  QMenu* menu = EntriesOf(window, true);
  if (menu == nullptr) return false;
  menu->addSeparator();
  return true;
}

bool AppendSystemMenuItem(Window& window, int id, const std::string& text) {
  if (text.empty()) return false;
  QMenu* menu = EntriesOf(window, true);
  if (menu == nullptr) return false;
  QAction* a = menu->addAction(QString::fromStdString(text));
  a->setData(id);
  // The entry keeps the window's address, so the window must outlive the menu's use.
  Window* target = &window;
  QObject::connect(a, &QAction::triggered, menu, [target, id] { target->Notify(id, BN_CLICKED); });
  return true;
}

bool ShowSystemMenuOnContextMenu(Window& window) {
  QMenu* menu = EntriesOf(window, true);
  if (menu == nullptr) return false;
  QWidget* w = window.Widget();
  w->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(w, &QWidget::customContextMenuRequested, menu,
                   [w, menu](const QPoint& at) { menu->popup(w->mapToGlobal(at)); });
  return true;
}

int SystemMenuItemCount(const Window& window) {
  QWidget* w = window.Widget();
  if (w == nullptr) return 0;
  auto* menu = w->findChild<QMenu*>(kMenuName, Qt::FindDirectChildrenOnly);
  return menu != nullptr ? static_cast<int>(menu->actions().size()) : 0;
}

bool ChooseSystemMenuItem(Window& window, int id) {
  QMenu* menu = EntriesOf(window, false);
  if (menu == nullptr) return false;
  for (QAction* a : menu->actions()) {
    // A separator carries no data and would read as id 0, hence the check. Where ids repeat, the
    // first entry is chosen.
    if (!a->isSeparator() && a->data().toInt() == id) {
      a->trigger();
      Application::PumpMessages();
      return true;
    }
  }
  return false;
}

}  // namespace platform::ui
