// A compensation filter file is written by hand or by another program:
// whatever it holds gives a filter (a rate in range, a positive gain, an
// offset within the values, at most the accepted count of values) or none.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "vantu/extensions/SedClassProc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto f = vantu::SedClassProc::ParseFilterText(reinterpret_cast<const char*>(data), size);
    if (f.gain <= 0 || f.values.size() > static_cast<std::size_t>(vantu::SedClassProc::MaxFileValues))
        std::abort();
    if (!f.values.empty() && (f.rate < 1 || f.rate > 10000000 || f.offset < 0
                              || f.offset > static_cast<double>(f.values.size())))
        std::abort();
    return 0;
}
