#pragma once
// The pulse lists of the panels and pages: the panel's own copies of the
// entries of the sonar's pulse table (at most 30, in list order, so that a
// list index picks an entry), and the rules of choosing one. Names are
// compared over their first 80 characters.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace nerivade {

class PulseTable;

struct PulseChoice {
    std::string name;  // at most 80 characters
    std::string text;  // at most 256 characters
};

struct PulseListFill {
    std::vector<PulseChoice> entries;
    int selected = -1;  // the entry whose name is the current pulse (the last such), or -1
};

constexpr std::size_t kPulseListMax = 30;

bool SamePulseName(const std::string& a, const std::string& b);

// The entries of the table, walked by its entry count and at most 30; none
// without a table. With a tow vehicle code only the entries recorded for that
// vehicle are taken (at most 30 of them).
PulseListFill FillPulseList(const PulseTable* table, const std::string& currentPulse,
                            std::optional<int> towVehicle = std::nullopt);

// The pulses the sonar can calibrate (type code above 31) of the whole
// table, at consecutive positions, at most 30.
PulseListFill FillCalibrationPulseList(const PulseTable* table, const std::string& currentPulse);

// The name to store for a choice of list index `index`: an entry within the
// list (0..29) with a name that differs from the current pulse; nothing else.
std::optional<std::string> ChoosePulse(const std::vector<PulseChoice>& entries, int index,
                                       const std::string& currentPulse);

}  // namespace nerivade
