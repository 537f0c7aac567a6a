/*
 * Posts one job to the user-interface thread that sends the listed commands to the frame in order
 * and prints whether each was taken, provided the environment variable asks for it.
 */
#include "platform/ui/CommandsAtStart.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/ui/Application.h"
#include "platform/ui/FrameWindow.h"

namespace platform::ui {

void CommandsAtStart(const std::string& variable, std::string programName, std::function<FrameWindow*()> frame,
                     std::vector<int> commands) {
  const char* value = std::getenv(variable.c_str());
  if (!value || !*value || std::string_view(value) == "0") return;
  Application::PostToUiThread([variable, name = std::move(programName), frame = std::move(frame),
                               commands = std::move(commands)] {
    FrameWindow* f = frame();
    if (!f || !f->HasWindow()) return;
    for (int id : commands) {
      const bool sent = f->SendCommand(id);
      std::printf("%s: command %d %s (%s)\n", name.c_str(), id, sent ? "sent" : "not taken", variable.c_str());
    }
    // Output to a pipe or file is buffered in blocks, so without the flush a reader might see
    // these lines much later.
    std::fflush(stdout);
  });
}

}  // namespace platform::ui
