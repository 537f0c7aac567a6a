#pragma once
// For the run command: a program started with the named environment variable
// set (not empty, not 0) has its main window send the given commands once its
// message loop runs, as the operator's buttons send them, and says so on
// standard output. The run command uses it to press Sonar On for the
// operator, so that the sonar transmits and the pictures are live. Without
// the variable nothing happens.

#include <functional>
#include <string>
#include <vector>

namespace platform::ui {

class FrameWindow;

// `frame` is asked on the user-interface thread (a null one, or one without
// its window, sends nothing).
void CommandsAtStart(const std::string& variable, std::string programName, std::function<FrameWindow*()> frame,
                     std::vector<int> commands);

}  // namespace platform::ui
