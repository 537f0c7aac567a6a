// Feeds arbitrary bytes to the impulse response reader of the compensation
// filter generator: what it accepts has at least one sample, at most the
// value limit, whole pairs for complex formats and only finite values.

#include "vantu/extensions/CompFilterGenerator.h"

#include <cmath>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vantu::ImpulseResponse r;
    if (!vantu::CompFilterGenerator::ParseImpulseResponse(std::span<const std::uint8_t>(data, size), r))
        return 0;
    if (r.Samples() < 1 || r.values.size() > std::size_t(vantu::ImpulseResponse::MaxValues) || r.interval < 1
        || (r.IsComplex() && r.values.size() % 2 != 0))
        __builtin_trap();
    for (float v : r.values)
        if (!std::isfinite(v))
            __builtin_trap();
    return 0;
}
