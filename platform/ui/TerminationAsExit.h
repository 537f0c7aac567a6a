#pragma once
// SIGTERM and SIGINT taken as the operator's own exit. While an object
// lives, each of the two signals runs `exit` on the user-interface thread:
// the program's File > Exit (or its dialog's close), so that the settings are
// saved and a recording is closed as when the operator ends the program.
// When the object goes, the signals' earlier actions are back.

#include <functional>
#include <memory>

namespace platform::ui {

class TerminationAsExit {
 public:
  explicit TerminationAsExit(std::function<void()> exit);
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
