#include "platform/process/Beep.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

namespace platform::process {
namespace {

std::mutex handlerLock;
BeepHandler beepHandler;

constexpr long kTimerClock = 1193180;  // the PC speaker's input clock

void SpeakerBeep(int frequencyHz, int durationMs) {
  if (durationMs <= 0) return;
  // The console speaker needs the right to the console; where that is refused
  // the terminal bell stands in, and the caller still waits the duration.
  int fd = ::open("/dev/console", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  bool toned = false;
  if (fd >= 0 && frequencyHz > 0) {
    toned = ::ioctl(fd, KIOCSOUND, static_cast<int>(kTimerClock / frequencyHz)) == 0;
  }
  if (!toned && ::isatty(STDERR_FILENO) == 1) {
    const ssize_t ignored = ::write(STDERR_FILENO, "\a", 1);
    (void)ignored;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(durationMs));
  if (toned) ::ioctl(fd, KIOCSOUND, 0);
  if (fd >= 0) ::close(fd);
}

}  // namespace

void Beep(int frequencyHz, int durationMs) {
  BeepHandler handler;
  {
    std::lock_guard<std::mutex> hold(handlerLock);
    handler = beepHandler;
  }
  if (handler) {
    handler(frequencyHz, durationMs);
  } else {
    SpeakerBeep(frequencyHz, durationMs);
  }
}

BeepHandler SetBeepHandler(BeepHandler handler) {
  std::lock_guard<std::mutex> hold(handlerLock);
  return std::exchange(beepHandler, std::move(handler));
}

}  // namespace platform::process
