#pragma once
// The application object: the toolkit, the message loop, work posted to the
// user-interface thread, the application-wide key hook, and the real message
// box, which it installs for the process while it exists.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/process/MessageBox.h"

namespace platform::ui {

class Application {
 public:
  // One per process, on the thread that becomes the user-interface thread.
  Application(int& argc, char** argv, std::string title = {});
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static Application* Instance();

  // Whether windows can be shown at all: a display to draw on, or a platform
  // chosen for the toolkit (such as offscreen). Without one, building the
  // application object ends the process; a program that can do its work
  // without windows asks first (started from a boot script, ssh, a service).
  static bool DisplayAvailable();

  // Runs the message loop until Quit; returns the code given to Quit.
  int Run();
  // Ends the message loop (the system's "post quit message"); any thread.
  static void Quit(int exitCode = 0);

  // Runs `work` on the user-interface thread; returns at once. Any thread.
  static void PostToUiThread(std::function<void()> work);
  static bool IsUiThread();

  // Handles what is waiting in the queue, or keeps doing so until `done` holds
  // or the time-out passes (true when done held). User-interface thread only.
  static void PumpMessages();
  static bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

  // The titles of the visible top-level windows, the topmost first, as the
  // program stacked them (shown or raised last is on top). A modal window
  // stays above the windows it holds up: one of them shown while it runs
  // goes below it, as a window that cannot take input is never placed over it.
  static std::vector<std::string> WindowTitlesTopFirst();

  // Every key-down anywhere in the application passes the hooks first, once,
  // with its virtual-key code (the system's message pre-translation).
  using KeyHook = std::function<void(int virtualKey)>;
  int AddKeyDownHook(KeyHook hook);
  void RemoveKeyDownHook(int cookie);

 private:
  struct Private;
  std::unique_ptr<Private> d_;
};

// The message box the application installs: shown on the user-interface
// thread, the calling thread waiting for the answer.
int ShowMessageBox(const platform::process::MessageBoxRequest& box);

// The caption of framework messages (validation boxes): the application title.
std::string ApplicationTitle();

}  // namespace platform::ui
