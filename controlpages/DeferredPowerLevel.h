#pragma once
// A power level stepped with a spin button: every step changes only the
// panel's own value and stamps the tick of the step; the refresh stores the
// value once the steps have paused for more than a second, so a run of steps
// sends one command. Ticks are the 32-bit millisecond tick count, compared by
// unsigned difference, so the store is released across the tick wrap too.
//
// While no step waits, the own value follows the live level: a level changed
// by another page or a loaded configuration is not set back.

#include <cstdint>
#include <optional>

namespace nerivade {

class DeferredPowerLevel {
public:
    static constexpr std::uint32_t QuietMs = 1000;
    static constexpr float Lowest = 0.0f;
    static constexpr float Highest = 100.0f;

    explicit DeferredPowerLevel(float live = 0.0f) : own_(live) {}

    float Own() const { return own_; }
    bool Waiting() const { return waiting_; }

    // A spin step of the given direction (+1 up, -1 down, 0 none); returns
    // the own value to show.
    float Step(int direction, std::uint32_t now);
    // A typed value, stored at once by the caller: nothing waits any more.
    void Typed(float value);
    // The refresh: the value to store now, if any. Without a waiting step the
    // own value takes the live level.
    std::optional<float> Due(float live, std::uint32_t now);

private:
    float own_;
    std::uint32_t lastStep_ = 0;
    bool waiting_ = false;
};

}  // namespace nerivade
