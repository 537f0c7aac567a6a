#pragma once
// Vantu's navigation settings: three serial ports (sections "Nav0" … "Nav2")
// and the time synchronisation, scope pulse and source choices of section
// "Nav". Sixteen words, copied whole by the pages and the workers.

#include <array>
#include <cstdint>

namespace vantu {

struct NavigationSettings {
    static constexpr int PortCount = 3;
    enum PositionSource : std::int32_t { PositionRMC = 0, PositionGLL = 1, PositionGGA = 2 };
    enum TimeSource : std::int32_t { TimeZDA = 0, TimeGLL = 1, TimeRMC = 2, TimeGGA = 3 };

    struct PortEntry {
        std::int32_t Baud = 4800;
        std::int32_t Port = 2;
        std::int32_t Enable = 0;
        bool operator==(const PortEntry&) const = default;
    };

    std::array<PortEntry, PortCount> Ports{};
    std::int32_t TSEnable = 0;
    std::int32_t TSBias = 0;
    std::int32_t TSScopeOutEnable = 0;
    std::int32_t TSScopeOutPort = 0;
    std::int32_t LatLonSource = PositionGLL;
    std::int32_t TimeSource = TimeZDA;
    std::int32_t ChangeCount = 0;

    void Load();
    void Save() const;
    bool operator==(const NavigationSettings&) const = default;
};

static_assert(sizeof(NavigationSettings) == 64, "sixteen words");

} // namespace vantu
