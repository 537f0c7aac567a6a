#pragma once
// The texts of the two information windows beside the main dialog, built
// without widgets: the Target Information window (position, altitude,
// ranges, the key line's position, heading, ping, system type) and the
// Navigation Offsets window. Labels follow the key line's coordinate units:
// 2 (angles) shows Lat/Lon labels and degrees and minutes, 1 and 3 show X/Y
// and metres. Without a target every value reads "NA".

#include <array>
#include <optional>
#include <string>

namespace contactbook {

class target;

struct TargetInformationTexts {
    static constexpr int Rows = 10;
    std::array<std::string, Rows> labels;
    // A row without a value keeps the text it shows (the key line rows for
    // coordinate units other than 1, 2 and 3).
    std::array<std::optional<std::string>, Rows> values;
};
TargetInformationTexts TargetInformation(const target* t, int headingSource);

struct NavigationOffsetTexts {
    static constexpr int Rows = 7;
    std::array<std::string, Rows> labels;
    std::array<std::string, Rows> values;
};
NavigationOffsetTexts NavigationOffsets(const target* t);

} // namespace contactbook
