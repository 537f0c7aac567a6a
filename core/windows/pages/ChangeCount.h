#pragma once
// Settings stores count their changes, and a worker reports the count it
// has taken up; a page that asked for a change waits until the report
// reaches the count of its request. The counts may wrap.

#include <cstdint>

namespace vantu {

inline bool ChangeTakenUp(int reported, int requested)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(reported) - static_cast<std::uint32_t>(requested)) >= 0;
}

} // namespace vantu
