/*
 * Runs a cancellable timer on its own thread, then hands the capture to the user-interface thread.
 * The constructor reads the environment and starts the thread only when a path is given. The
 * destructor sets a flag under the lock, wakes the thread and joins it.
 */
#include "platform/ui/ScreenshotAfter.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

// The whole screen with every window of the program on it.
bool SaveScreen(const std::string& path) {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr && screen->grabWindow(0).save(QString::fromStdString(path), "PNG");
}

}  // namespace

ScreenshotAfter::ScreenshotAfter(const std::string& prefix, std::string programName, std::function<Window*()> window,
                                 std::function<void()> finish) {
  const char* shot = std::getenv((prefix + "_SCREENSHOT").c_str());
  if (!shot || !*shot) return;
  const char* after = std::getenv((prefix + "_SCREENSHOT_AFTER").c_str());
  // Text that is not a number gives 0, so the capture is then posted without delay.
  const int seconds = after ? std::atoi(after) : 8;
  const char* screen = std::getenv((prefix + "_SCREENSHOT_SCREEN").c_str());
  const bool wholeScreen = screen && *screen && std::string(screen) != "0";
  thread_ = std::thread([this, path = std::string(shot), seconds, name = std::move(programName),
                         window = std::move(window), finish = std::move(finish), wholeScreen] {
    std::unique_lock<std::mutex> hold(lock_);
    // The predicate ignores spurious wake-ups and also catches an end flagged before the wait
    // began.
    if (wake_.wait_for(hold, std::chrono::seconds(seconds), [this] { return ended_; })) return;
    // Captures copies and not this, because the posted step may run after the object is gone.
    Application::PostToUiThread([path, name, window, finish, wholeScreen] {
      Window* w = window();
      if (!w || !w->HasWindow()) return;
      if (wholeScreen ? SaveScreen(path) : DialogDriver(*w).SaveScreenshot(path))
        std::printf("%s: screenshot of the %s saved to %s\n", name.c_str(), wholeScreen ? "screen" : "main window",
                    path.c_str());
      else
        std::printf("%s: the screenshot could not be saved to %s\n", name.c_str(), path.c_str());
      std::fflush(stdout);
      // Runs after a failed save too.
      finish();
    });
  });
}

ScreenshotAfter::~ScreenshotAfter() {
  {
    // The lock must be released before the join, since the waiting thread needs it to return.
    std::lock_guard<std::mutex> hold(lock_);
    ended_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

}  // namespace platform::ui
