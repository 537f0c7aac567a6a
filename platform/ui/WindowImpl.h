#pragma once
// Toolkit side of a Window (framework-internal; includes Qt).

#include <QEvent>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <future>
#include <deque>
#include <map>
#include <unordered_map>
#include <vector>

#include "platform/process/WindowTitleRegistry.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Window.h"

class QTimer;
class QTreeWidgetItem;

namespace platform::ui {

struct ControlEntry {
  int id = IDC_STATIC;
  ControlKind kind = ControlKind::Label;
  std::uint32_t style = 0;
  QPointer<QWidget> widget;
  int radioGroup = -1;  // radio buttons: index of their group in the dialog
  std::unordered_map<TreeItem, QTreeWidgetItem*> items;  // trees: live items by handle
  TreeItem nextItem = 1;
};

// A message queued for a window, possibly with a caller waiting for the result.
class WindowMessageEvent : public QEvent {
 public:
  static QEvent::Type Kind();
  WindowMessageEvent(unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                     std::shared_ptr<std::promise<std::intptr_t>> reply = nullptr);
  ~WindowMessageEvent() override;
  unsigned message;
  std::uintptr_t wParam;
  std::intptr_t lParam;
  std::shared_ptr<std::promise<std::intptr_t>> reply;
  bool answered = false;
};

class WindowImpl : public QObject {
 public:
  explicit WindowImpl(Window& owner);
  ~WindowImpl() override;

  Window& owner;
  std::uint64_t handle;  // key of the cross-thread registry
  QPointer<QWidget> widget;  // the window
  QPointer<QWidget> client;  // where the controls live
  bool alive = true;         // cleared when the object starts to go: no more handlers
  bool ready = false;        // controls built; notifications flow
  int quiet = 0;             // the framework itself is changing controls
  bool toolTips = false;
  bool acceptFiles = false;  // DragAcceptFiles
  // Where the program moved the top-level window's client area and the
  // window system has not yet said it stands, oldest first (a few): a
  // window manager answers moves in order, in its own time, and frames or
  // places the window meanwhile.
  std::deque<QPoint> movesUnanswered;
  std::string shownToolTip;  // what the last hover showed
  process::WindowTitleRegistry::Entry title;  // a top-level window can be found by its title
  std::vector<ControlEntry> controls;  // template order
  std::map<unsigned, QTimer*> timers;
  std::map<unsigned, Window::MessageHandler> messages;

  void Attach(QWidget* w, QWidget* clientArea);
  void DestroyWidget();
  void RegisterTitle();
  ControlEntry* Find(int id);
  QWidget* ControlWidget(int id);
  // Raises a control notification unless the framework itself caused it.
  bool Raise(Notification& n);
  bool Raise(int id, NotifyCode code);
  std::intptr_t Deliver(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

  static bool Post(std::uint64_t handle, unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                   std::shared_ptr<std::promise<std::intptr_t>> reply = nullptr);

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
};

// Keeps control notifications from firing while the framework fills controls.
class QuietScope {
 public:
  explicit QuietScope(WindowImpl& impl) : impl_(impl) { ++impl_.quiet; }
  ~QuietScope() { --impl_.quiet; }
  QuietScope(const QuietScope&) = delete;
  QuietScope& operator=(const QuietScope&) = delete;

 private:
  WindowImpl& impl_;
};

}  // namespace platform::ui
