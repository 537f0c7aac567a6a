#pragma once
// A pulse list row of the advanced panels: the list control, the panel's own
// copies of the pulse-table entries of its subsystem, the name it was filled
// for, and whether the list is enabled (only while "Override" is checked).

#include <string>
#include <vector>

#include "controlpages/PulseList.h"

namespace nerivade {

class ControlPanel;
class SonarIF;

struct PulseListRow {
    PulseListRow(int list, int subsystem) : listId(list), slot(subsystem) {}

    int listId;
    int slot;
    std::vector<PulseChoice> entries;
    std::string current;
    bool calibration = false;  // only the pulses the sonar can calibrate
    bool disabled = true;      // the state the refresh wants
    bool applied = true;       // the state last applied to the list

    // Refills the list from the sonar's pulse table; false when the list or
    // the table is missing (the list is then left as it is).
    bool Fill(ControlPanel& panel, SonarIF& sonar);
    // A choice of the list: stores its name as the pulse when it is a new one.
    void Choose(ControlPanel& panel, SonarIF& sonar);
    // Enables or disables the list when the wanted state changed; true then.
    bool Apply(ControlPanel& panel);
};

}  // namespace nerivade
