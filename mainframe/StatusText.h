#pragma once
// The two status lines of the main window, built from the newest readings:
// line A (pane 0 of the second bar: position, motion, attitude, depth) and
// line B (pane 0 of the main bar: cursor, mark, date, time, free space).
// Pure: the frame gathers the inputs and writes the texts.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "mainframe/StatusReadings.h"

namespace nerivade {

struct StatusLineInputs {
    StatusReadings readings;
    std::uint64_t freeDiskBytes = 0;      // 0: the record directory was not found
    std::array<std::uint32_t, 3> pings{}; // newest ping of statistics entries 0, 2 and 4
};

// The separate items, as the lines use them.
namespace status_item {
std::pair<std::string, std::string> NorthEast(const StatusReadings& r, bool& grid);
std::string Date(const StatusReadings& r);
std::string Time(const StatusReadings& r);
std::string Disk(std::uint64_t freeBytes);
std::string Ping(int systemType, const std::array<std::uint32_t, 3>& pings);
std::string Altitude(const StatusReadings& r);
std::string Heading(const StatusReadings& r);
std::string Depth(int systemType, const StatusReadings& r);
std::string Signal(const StatusReadings& r);
}  // namespace status_item

// {line A, line B}.
std::pair<std::string, std::string> BuildStatusLines(int systemType, const StatusLineInputs& in);

// The lines of the last inputs, built again only when something they show has
// changed: the frame asks five times a second, and at rest nothing moves.
class StatusLines {
public:
    const std::pair<std::string, std::string>& Build(int systemType, const StatusLineInputs& in);

private:
    // Every value the lines are made from, floats by their bits (so -0 and 0
    // differ, as their texts do); free space by the megabytes shown.
    using Key = std::array<std::uint32_t, 38>;
    static Key KeyOf(int systemType, const StatusLineInputs& in);

    std::optional<Key> key_;
    std::pair<std::string, std::string> lines_;
};

}  // namespace nerivade
