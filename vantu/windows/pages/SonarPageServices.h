#pragma once
// What the sonar pages reach: the sonar interface (the live subsystem
// records and the counters that tell the pages to reload), the overall
// configuration (system type, sonar names, the Plinx switch), the send
// interface and the status processor's latest snapshot; and the status
// lines the subsystem pages show.

#include "vantu/SonarStatusSnapshot.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace platform::ui {
class Dialog;
}

namespace vantu {

class NetworkLinks;
class OverallConfig;
class SonarIF;

struct SonarPageServices {
    SonarIF* sonar = nullptr;
    const OverallConfig* config = nullptr;
    NetworkLinks* links = nullptr;
    std::function<SonarStatusSnapshot()> status;

    int SystemType() const;
};

// The per-channel lines: "(P:%d G:%d MX:%d) " for channels offset + i while
// i < inputChannels, the channel is at most 62 and its ping number is not
// 0; channels 0 … 2 go to the first line, the others to the second.
std::pair<std::string, std::string> ChannelStatusLines(const SonarStatusSnapshot& status, int inputChannels,
                                                       int channelOffset);
// Writes the rate line (1020) and the two channel lines (1223, 1225) of
// subsystem `sonarIndex` into the page.
void ShowSonarStatusLines(platform::ui::Dialog& page, const SonarPageServices& services, int sonarIndex);

// A float gain as a combo value: the fraction dropped, clamped into 32 bits.
std::int32_t GainAsChoice(float gain);

} // namespace vantu
