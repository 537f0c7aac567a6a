#pragma once
// For dialog programs on machines without a screen: when the environment
// variable "<PREFIX>_SCREENSHOT" names a file, the program's first modal
// dialog is saved to that file as soon as it shows, and is ended with
// Cancel, so the program runs on to its end. Call before the first DoModal.

#include <string>

namespace platform::ui {

// True when the variable was set and the capture is armed.
bool ArmModalScreenshot(const std::string& prefix, const std::string& programName);

}  // namespace platform::ui
