#pragma once
// The base of every window of the system: dialogs, property pages and sheets,
// and later the frames. The object lives as long as its owner keeps it; its
// window exists between creation and DestroyWindow (or the destruction of the
// object). Everything here runs on the user-interface thread except
// PostMessage and SendMessage, which any thread may call.
//
// Notifications from controls reach handlers through a routing table bound by
// code and control id; the first matching entry wins, so specific ids go
// before ranges:
//
//   On(BN_CLICKED, 1219, &ConfigAlerts::OnActiveClicked);
//   On(EN_KILLFOCUS, 1098, &ConfigAlerts::OnLevelCommit);
//   On(EN_MAXTEXT, 1098, &ConfigAlerts::OnLevelCommit);
//   On(UDN_DELTAPOS, 1050, &Page::OnSpin);             // void OnSpin(Notification& n)
//   OnRange(EN_KILLFOCUS, 100, 5000, &Page::OnControlChanged);  // void (int id) or void ()

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Messages.h"

class QWidget;

namespace platform::ui {

class WindowImpl;

class Window {
 public:
  Window();
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The window exists (the system's "has a window handle").
  bool HasWindow() const;
  void DestroyWindow();

  void ShowWindow(int showCommand);
  bool IsWindowVisible() const;
  void EnableWindow(bool enable = true);
  bool IsWindowEnabled() const;
  void SetWindowText(std::string_view text);
  std::string GetWindowText() const;
  void SetFocus();
  // Screen rectangle of the whole window; client rectangle from (0, 0).
  Rect GetWindowRect() const;
  Rect GetClientRect() const;
  // A client point on the screen (unchanged when there is no window).
  platform::draw::Point ClientToScreen(platform::draw::Point p) const;
  void MoveWindow(const Rect& rect);
  // Centres the window on the owner (or the given window), else on the screen.
  void CenterWindow(const Window* over = nullptr);
  // Centres the window in the work area of the owner's screen.
  void CenterInWorkArea();
  Window* GetOwner() const { return owner_; }

  // Timers by id; OnTimer(id) runs on the user-interface thread every period.
  void SetTimer(unsigned id, unsigned periodMs);
  void KillTimer(unsigned id);

  // Messages by number (WM_USER + n) with two parameters. PostMessage queues
  // the message and returns at once; SendMessage waits for the handler's
  // result (called directly on the user-interface thread). Both may be called
  // from any thread; a message to a window that no longer exists is dropped
  // (PostMessage then returns false, SendMessage 0).
  bool PostMessage(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
  std::intptr_t SendMessage(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
  using MessageHandler = std::function<std::intptr_t(std::uintptr_t wParam, std::intptr_t lParam)>;
  // A worker that may outlive the window object posts through its handle:
  // posting to a handle whose window object is gone returns false.
  using Handle = std::uint64_t;
  Handle GetHandle() const;
  static bool PostMessage(Handle window, unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
  void OnMessage(unsigned message, MessageHandler handler);

  // Tool tips: when enabled, hovering a control asks OnToolTipText for its id;
  // an empty answer shows nothing.
  void EnableToolTips(bool enable = true);
  virtual std::string OnToolTipText(int controlId);

  // Files dragged from a file manager and dropped on the window (local files
  // only, in the order dropped) go to OnDropFiles while accepted.
  void DragAcceptFiles(bool accept = true);
  virtual void OnDropFiles(const std::vector<std::string>& files);

  // Routing of control notifications.
  using NotifyHandler = std::function<void(Notification&)>;
  void On(NotifyCode code, int id, NotifyHandler handler);
  void OnRange(NotifyCode code, int firstId, int lastId, NotifyHandler handler);
  void On(NotifyCode code, int id, std::function<void()> handler);
  template <class T>
  void On(NotifyCode code, int id, void (T::*handler)()) {
    OnRange(code, id, id, [this, handler](Notification&) { (static_cast<T*>(this)->*handler)(); });
  }
  template <class T>
  void On(NotifyCode code, int id, void (T::*handler)(Notification&)) {
    OnRange(code, id, id, [this, handler](Notification& n) { (static_cast<T*>(this)->*handler)(n); });
  }
  template <class T>
  void OnRange(NotifyCode code, int firstId, int lastId, void (T::*handler)(int id)) {
    OnRange(code, firstId, lastId, [this, handler](Notification& n) { (static_cast<T*>(this)->*handler)(n.id); });
  }
  template <class T>
  void OnRange(NotifyCode code, int firstId, int lastId, void (T::*handler)()) {
    OnRange(code, firstId, lastId, [this, handler](Notification&) { (static_cast<T*>(this)->*handler)(); });
  }
  template <class T>
  void OnRange(NotifyCode code, int firstId, int lastId, void (T::*handler)(Notification&)) {
    OnRange(code, firstId, lastId, [this, handler](Notification& n) { (static_cast<T*>(this)->*handler)(n); });
  }

  // Routes a notification as a control would; true when a handler took it.
  virtual bool Notify(Notification& n);
  bool Notify(int id, NotifyCode code);

  // Framework use: the window's toolkit side.
  WindowImpl& Impl() const { return *impl_; }
  QWidget* Widget() const;

 protected:
  virtual void OnTimer(unsigned id);
  // The close box or the window manager asked the window to close.
  virtual void OnClose();
  // A command that no routing entry took (buttons without a handler).
  virtual void OnUnhandledCommand(int id);

  void SetOwner(Window* owner) { owner_ = owner; }

 private:
  friend class WindowImpl;
  struct Route {
    NotifyCode code;
    int first;
    int last;
    NotifyHandler handler;
  };
  std::vector<Route> routes_;
  Window* owner_ = nullptr;
  std::unique_ptr<WindowImpl> impl_;
};

}  // namespace platform::ui
