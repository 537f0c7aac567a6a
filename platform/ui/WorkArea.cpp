/*
 * Looks up the window's screen through its toolkit widget and turns Qt's available geometry into
 * edge coordinates.
 */
#include "platform/ui/WorkArea.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/ui/Window.h"

namespace platform::ui {

platform::draw::Rect WorkAreaOf(const Window& window) {
  QScreen* screen = nullptr;
  if (QWidget* w = window.Widget()) screen = w->window()->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  const QRect work = screen->availableGeometry();
  // Summed because QRect::right() is one less: left 0 and width 1920 give 1920 here, not 1919.
  return {work.left(), work.top(), work.left() + work.width(), work.top() + work.height()};
}

}  // namespace platform::ui
