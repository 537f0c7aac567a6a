#pragma once
// For machines without a screen: a program started with <PREFIX>_SCREENSHOT
// naming a PNG file saves its main window to that file once
// <PREFIX>_SCREENSHOT_AFTER seconds (default 8) have passed, says so on
// standard output, and then runs its finishing step (an exit command) on the
// user-interface thread. With <PREFIX>_SCREENSHOT_SCREEN set (not 0) the
// whole screen is saved instead, so the program's other windows show too.
// Without the variable nothing happens.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace platform::ui {

class Window;

class ScreenshotAfter {
 public:
  // `window` is asked on the user-interface thread when the time has come (a
  // null one, or one without its window, is not saved and not finished).
  ScreenshotAfter(const std::string& prefix, std::string programName, std::function<Window*()> window,
                  std::function<void()> finish);
  // Ends the wait if the time has not come yet.
  ~ScreenshotAfter();
  ScreenshotAfter(const ScreenshotAfter&) = delete;
  ScreenshotAfter& operator=(const ScreenshotAfter&) = delete;

 private:
  std::mutex lock_;
  std::condition_variable wake_;
  bool ended_ = false;
  std::thread thread_;
};

}  // namespace platform::ui
