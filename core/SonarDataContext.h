#pragma once
// What the normalisation of sonar data needs to know of the sonar controller:
// the last status block (type 40) and the pulse tables. The controller
// registers itself at start-up (SonarMessageSetDataContext); without one,
// messages are normalised without those values.

#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace nerivade {

class SonarDataContext {
public:
    virtual ~SonarDataContext() = default;

    // Copies the last 100-byte type-40 payload; false when none arrived yet.
    virtual bool GetLastType40Reply(std::array<std::uint8_t, 100>& out) const = 0;

    // Calls `visit` with the pulse table of `slot` (1 or 2): entries of 616
    // bytes, ending at an entry whose name starts with a zero byte or at the
    // end of the span. The table stays valid and unchanged during the call
    // (the controller holds its lock); nothing is called without a table.
    virtual void VisitPulseTable(int slot,
                                 const std::function<void(std::span<const std::uint8_t>)>& visit) const = 0;
};

} // namespace nerivade
