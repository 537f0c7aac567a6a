#pragma once
// The display channel keys with their labels: -1 none, 0 … 49 input
// channels (subsystem channel + SubsystemChannelOffset), 50 and 51 the
// summed channels, 52 … 59 the quality-control data. Relabelled once from
// the configured sonar subsystems.

#include <string>
#include <vector>

namespace vantu {

struct SubsystemSettings;

struct ChannelChoice {
    int key = 0;
    std::string label;
};

// The 61 rows with their fixed labels.
std::vector<ChannelChoice> ChannelChoiceTableDefault();

// Each input channel c of each subsystem relabels the first row of key
// c + SubsystemChannelOffset not yet relabelled as "%02d: Sub%d Chan%d".
void ChannelChoiceTableRelabel(std::vector<ChannelChoice>& table, const std::vector<SubsystemSettings>& subsystems);

// The program's table, relabelled from the sonar interface on the first call.
const std::vector<ChannelChoice>& ChannelChoiceTableGet();

} // namespace vantu
