/*
 * Copies colours from Qt's application palette into the drawing surface's system colours, once
 * when watching starts and again at each palette change. An event filter on the application object
 * triggers the later loads, and it is installed at most once.
 */
#include "platform/ui/SystemPalette.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPalette>

#include <array>

#include "platform/draw/SystemColours.h"

namespace platform::ui {
namespace {

namespace draw = platform::draw;

draw::COLORREF C(const QColor& c) { return draw::RGB(c.red(), c.green(), c.blue()); }

void LoadFromPalette() {
  const QPalette p = QApplication::palette();
  // The two arrays pair up by position, so an added colour needs the same place in both: the third
  // index, COLOR_BTNSHADOW, takes the third colour, Mid.
  const std::array<int, 14> indexes = {
      draw::COLOR_BTNFACE,   draw::COLOR_BTNTEXT,   draw::COLOR_BTNSHADOW, draw::COLOR_BTNHIGHLIGHT,
      draw::COLOR_MENU,      draw::COLOR_MENUTEXT,  draw::COLOR_WINDOW,    draw::COLOR_WINDOWTEXT,
      draw::COLOR_HIGHLIGHT, draw::COLOR_HIGHLIGHTTEXT, draw::COLOR_GRAYTEXT, draw::COLOR_3DDKSHADOW,
      draw::COLOR_INFOBK,    draw::COLOR_INFOTEXT};
  const std::array<draw::COLORREF, 14> colours = {
      C(p.color(QPalette::Button)),      C(p.color(QPalette::ButtonText)), C(p.color(QPalette::Mid)),
      C(p.color(QPalette::Light)),       C(p.color(QPalette::Window)),     C(p.color(QPalette::WindowText)),
      C(p.color(QPalette::Base)),        C(p.color(QPalette::Text)),       C(p.color(QPalette::Highlight)),
      C(p.color(QPalette::HighlightedText)),
      C(p.color(QPalette::Disabled, QPalette::Text)), C(p.color(QPalette::Shadow)),
      C(p.color(QPalette::ToolTipBase)), C(p.color(QPalette::ToolTipText))};
  draw::SetSysColors(indexes, colours);
}

class PaletteWatch : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == qApp && e->type() == QEvent::ApplicationPaletteChange) LoadFromPalette();
    // False lets the event go on to its normal handling.
    return false;
  }
};

}  // namespace

void WatchSystemColours() {
  static PaletteWatch* watch = nullptr;
  // A call before the application object exists leaves the pointer null, so a later call can still
  // install the filter.
  if (watch != nullptr || qApp == nullptr) return;
  watch = new PaletteWatch;
  watch->setParent(qApp);
  qApp->installEventFilter(watch);
  LoadFromPalette();
}

}  // namespace platform::ui
