#pragma once
// The status lines of the header block of Vantu's per-file text log: the
// GPS line with the status snapshot's time, position and speed texts, each
// sonar subsystem with its ADC and DAC lines, and the sensors line.

#include "core/acquisition/MessageLog.h"
#include "vantu/SonarStatusSnapshot.h"
#include "vantu/SubsystemSettings.h"

#include <string>
#include <vector>

namespace vantu {

// The header block's lines of one sonar subsystem (index i of the sonar
// interface): "Sonar%d : …" with its ADC and DAC lines, ending in a line feed.
std::string FormatLogSonarLines(int index, const SubsystemSettings& settings, const SonarStatusSnapshot& snapshot);
// "GPS    : <time> <position> <speed> Mark %d" with its line feed.
std::string FormatLogGpsLine(const SonarStatusSnapshot& snapshot, int mark);
// "Sensors: <attitude> Depth %7.2f Pressure %7.2f" with its line feed.
std::string FormatLogSensorsLine(const SonarStatusSnapshot& snapshot);
// All of them for one header block.
MessageLog::HeaderStatusLines FormatLogStatusLines(const SonarStatusSnapshot& snapshot,
                                                   const std::vector<SubsystemSettings>& subsystems, int mark);

} // namespace vantu
