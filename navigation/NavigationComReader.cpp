/*
 * Builds the port variant with its accepted baud rates and read time-outs, where slower lines get
 * longer waits.
 */
#include "navigation/NavigationComReader.h"

#include "platform/serial/LineSettings.h"

#include <cstdint>

namespace nerivade {

namespace ps = platform::serial;

NavigationPort::Variant NavigationComReaderVariant()
{
    // baud: read interval ms, read total constant ms
    static constexpr struct {
        int baud;
        std::uint32_t interval, total;
    } Rates[] = {{1200, 150, 1200}, {2400, 85, 1000}, {4800, 45, 600},  {9600, 21, 400},
                 {14400, 14, 300},  {19200, 11, 200}, {38400, 6, 100},  {57600, 4, 50}};
    NavigationPort::Variant v;
    v.bauds.clear();
    for (const auto& r : Rates)
        v.bauds.push_back(r.baud);
    v.fallbackBaud = 4800;
    v.keepFallback = true;
    v.maxPort = 99;
    // Rates is static, so the function can use it without a capture after this call has returned.
    // 9600 baud gives 21 and 400 ms; an unlisted rate keeps the Timeouts defaults.
    v.timeouts = [](int baud) {
        ps::Timeouts t;
        for (const auto& r : Rates)
            if (r.baud == baud) {
                t.readInterval = r.interval;
                t.readTotalConstant = r.total;
            }
        return t;
    };
    return v;
}

} // namespace nerivade
