#pragma once
// SIGTERM and SIGINT taken as the operator's own exit. While an object
// lives, each of the two signals runs `exit` on the user-interface thread:
// the program's File > Exit (or its dialog's close), so that the settings are
// saved and a recording is closed as when the operator ends the program.
// When the object goes, the signals' earlier actions are back.
//
// A program without an event loop to run it on (a launcher that waits)
// takes the signal on the watcher's own thread instead: `exit` then runs
// there at once and only sets what the program's main path looks at.

#include <functional>
#include <memory>

namespace platform::ui {

class TerminationAsExit {
 public:
  enum class RunOn { UserInterfaceThread, WatcherThread };
  explicit TerminationAsExit(std::function<void()> exit, RunOn where = RunOn::UserInterfaceThread);
  ~TerminationAsExit();
  TerminationAsExit(const TerminationAsExit&) = delete;
  TerminationAsExit& operator=(const TerminationAsExit&) = delete;

  // Signals taken since the start of the process (tests).
  static int Taken();

 private:
  struct Private;
  std::unique_ptr<Private> d_;
};

}  // namespace platform::ui
