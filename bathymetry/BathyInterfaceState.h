#pragma once
// The state of the three links to the bathymetry processing program: per
// link its statistics, whether it is up, the address of its peer (0 while
// down), and its send failures. Each link's thread writes its own entry;
// others read.

#include <array>
#include <atomic>
#include <cstdint>

#include "core/SocketStats.h"

namespace nerivade {

class BathyInterfaceState {
public:
    enum Link { Command = 0, DataIn = 1, DataOut = 2, LinkCount = 3 };
    virtual ~BathyInterfaceState() = default;

    std::array<SocketStats, LinkCount> stats;
    std::array<std::atomic<int>, LinkCount> up{};
    std::array<std::atomic<std::uint32_t>, LinkCount> peer{};
    std::array<std::atomic<std::uint64_t>, LinkCount> sendFailures{};

    bool IsUp(Link link) const { return up[link].load() != 0; }
};

} // namespace nerivade
