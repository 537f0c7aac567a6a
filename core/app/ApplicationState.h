#pragma once
// The shared fields of Nerivade's application object: the system type and
// the layout values and flags that the main frame, the display windows and
// the worker modules read and change. Written during start-up and by
// user-interface handlers; worker threads read them without locking, so the
// flags they read are atomics.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace nerivade {

struct ApplicationState {
    std::atomic<int> SystemType{8};
    int osMajorVersion = 0;
    int portAccessMode = 2;                // 1 direct port access, 2 none
    std::atomic<int> SideScanOnMask{0};    // display split choice: 1 lower only, 2 upper only, else both
    int channelSelection1 = -1;
    int channelSelection2 = 0;
    int selectedTraceChannel = -1;
    std::atomic<std::uint8_t> ratioFreeze{1};
    // The system-type check asks for a restart; the periodic update then closes the frame.
    std::atomic<std::uint8_t> exitRequest{0};
    std::atomic<std::uint8_t> layoutInProgress{0};
    std::atomic<std::uint8_t> layoutReset{0};
    std::atomic<std::uint8_t> verified{0};           // the system check passed this run
    std::atomic<std::uint8_t> systemChecked{0};      // the configuration reply was checked
    std::atomic<std::uint8_t> fishOutOfWaterAcknowledged{0};
    std::atomic<int> singlePulse{0};
    bool startedMinimized = false;
    // Display split, upper and lower trace pane, upper and lower view fractions.
    std::array<float, 5> splitFraction{0.5f, 0.08f, 0.08f, 0.5f, 0.5f};
    std::array<float, 2> percentages{25.0f, 25.0f};
    std::array<int, 4> waterfallWidths{}, waterfallHeights{}, traceWidths{}, traceHeights{};
    std::string applicationTitle;
    std::string windowTitle;
    std::string lastUsedPath;   // the type's current settings file in the base folder
    std::string defaultsPath;   // the type's factory settings file
};

}  // namespace nerivade
