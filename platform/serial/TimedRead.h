#pragma once
// The COM port's read time-out rules (see Timeouts), shared by every kind of
// line so that a fake line times out exactly as a real one.

#include "platform/serial/LineSettings.h"

#include <algorithm>
#include <chrono>

namespace platform::serial {

// `tryRead(offset)` reads what is buffered into the caller's buffer at
// `offset` without waiting: bytes read, 0 for none, -1 when the line failed.
// `waitReadable(ms)` waits up to ms (negative: no limit): 1 readable, 0
// time-out, -1 line failed.
template <typename TryRead, typename WaitReadable>
int TimedRead(const Timeouts& t, int count, TryRead tryRead, WaitReadable waitReadable) {
    using Clock = std::chrono::steady_clock;
    if (count <= 0) return 0;
    const bool returnOnAny = t.readInterval == kMaxDword;
    const unsigned long long total =
        static_cast<unsigned long long>(t.readTotalMultiplier) * static_cast<unsigned>(count) + t.readTotalConstant;
    const bool hasTotal = total != 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(hasTotal ? total : 0);
    auto left = [&] {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return ms <= 0 ? 0 : static_cast<int>(std::min<long long>(ms, 1 << 30));
    };
    int got = 0;
    while (true) {
        const int n = tryRead(got);
        if (n > 0) {
            got += n;
            if (got >= count) return got;
            continue;  // drain what is already buffered
        }
        if (n < 0) return got > 0 ? got : -1;
        if (returnOnAny && (got > 0 || !hasTotal)) return got;
        int wait = hasTotal ? left() : -1;
        if (got > 0 && t.readInterval != 0) {
            const int interval = static_cast<int>(std::min<std::uint32_t>(t.readInterval, 1u << 30));
            wait = wait < 0 ? interval : std::min(wait, interval);
        }
        if (hasTotal && wait == 0) return got;
        const int r = waitReadable(wait);
        if (r == 0) return got;
        if (r < 0) return got > 0 ? got : -1;
    }
}

}  // namespace platform::serial
