// GoogleTest main for window tests: the application runs on Qt's offscreen
// platform (no display needed), and a recording stand-in answers every message
// box and catches every exit, so no test ever waits for a person.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/process/MessageBoxRecorder.h"
#include "platform/ui/Application.h"

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  platform::ui::Application app(argc, argv, "Tests");
  platform::process::MessageBoxRecorder boxes;
  return RUN_ALL_TESTS();
}
