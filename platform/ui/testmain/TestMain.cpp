// GoogleTest main for window tests: the application runs on Qt's offscreen
// platform (no display needed), and a recording stand-in answers every message
// box and catches every exit, so no test ever waits for a person. Each test
// process has a window registry of its own, so that programs started by tests
// running side by side do not take each other for a second instance.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/process/MessageBoxRecorder.h"
#include "platform/ui/Application.h"

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const std::filesystem::path registry =
      std::filesystem::temp_directory_path() / ("window-registry-" + std::to_string(::getpid()));
  ::setenv("NERIVADE_WINDOW_REGISTRY", registry.c_str(), 0);
  ::testing::InitGoogleTest(&argc, argv);
  platform::ui::Application app(argc, argv, "Tests");
  platform::process::MessageBoxRecorder boxes;
  const int result = RUN_ALL_TESTS();
  std::error_code ec;
  std::filesystem::remove_all(registry, ec);
  return result;
}
