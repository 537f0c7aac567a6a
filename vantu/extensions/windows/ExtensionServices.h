#pragma once
// What Vantu's extensions reach: the links, the displays manager (which
// holds the "Status And Control" sheet) and the tick count; null (empty)
// means the program's own.

#include <cstdint>
#include <functional>

namespace vantu {

class CfgSheet;
class DisplaysManager;
class NetworkLinks;

struct ExtensionServices {
    NetworkLinks* links = nullptr;
    DisplaysManager* displays = nullptr;
    std::function<std::int64_t()> tickMs; // milliseconds of the tick count

    NetworkLinks& Links() const;
    // The sheet of the displays manager, or null when there is none.
    CfgSheet* Sheet() const;
    std::int64_t TickMs() const;
};

} // namespace vantu
