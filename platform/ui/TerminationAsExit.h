#pragma once
// SIGTERM and SIGINT taken as the operator's own exit. While an object
// lives, each of the two signals notes that the end was asked for
// (platform::process::EndRequested) and runs `exit` on the user-interface thread:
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
  // A program whose exit may not be able to run at once: `attempt` runs on
  // the user-interface thread and again a little later, as often as it
  // returns false, until it returns true or the program has ended. It says
  // false while the program's window is not up yet (a box of the start is
  // answered first), or while the modal windows it has just ended (as their
  // Cancel) still have their loops to leave.
  struct UntilDone {};
  TerminationAsExit(UntilDone, std::function<bool()> attempt);
  // The attempt of most programs: every modal window is ended first (as its
  // Cancel); once none is left and the program is `ready` (its start is
  // over and its window up), `close` runs the program's own close.
  static std::function<bool()> CloseOnceReady(std::function<bool()> ready, std::function<void()> close);
  ~TerminationAsExit();
  TerminationAsExit(const TerminationAsExit&) = delete;
  TerminationAsExit& operator=(const TerminationAsExit&) = delete;

  // Signals taken since the start of the process (tests).
  static int Taken();

 private:
  void Install();
  struct Private;
  std::unique_ptr<Private> d_;
};

}  // namespace platform::ui
