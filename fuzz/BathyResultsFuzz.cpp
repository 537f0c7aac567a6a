// Results arrive from the processing program over a socket: any sequence of
// messages must be ordered (or dropped) and binned without reading past
// what arrived.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bathymetry/BathyBinning.h"
#include "bathymetry/PendingResults.h"
#include "core/LittleEndian.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static nerivade::BathyBinning binning;
    nerivade::PendingResults pending;
    std::vector<std::vector<std::uint8_t>> posted;
    std::size_t at = 0;
    // Each message: a two-byte length, then that many bytes.
    while (at + 2 <= size) {
        const std::size_t length = data[at] | (data[at + 1] << 8);
        at += 2;
        const std::size_t n = std::min(length, size - at);
        std::vector<std::uint8_t> m(data + at, data + at + n);
        at += n;
        if (m.size() < 16 + 12) continue;
        pending.Take(nerivade::LeRead32(m, 24), std::move(m), [&](std::vector<std::uint8_t>&& r) {
            posted.push_back(std::move(r));
        });
    }
    nerivade::BathyBinningParameters params;
    params.numberOfBins = 100;
    std::vector<std::uint8_t> a(16 + 80 + 8 * 100), b(a.size());
    for (std::size_t i = 0; i + 1 < posted.size(); i += 2) {
        binning.BinByAngle(params, posted[i], posted[i + 1], a, b);
        binning.BinByDistance(params, posted[i], posted[i + 1], a, b, 1500.0f, 30.0f);
    }
    return 0;
}
