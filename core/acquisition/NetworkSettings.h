#pragma once
// Vantu's link settings: the two sonar links (the only ones opened), the
// switches of the sonar links and the two topside links (kept and edited,
// never connected).

#include "core/acquisition/LinkEndpoint.h"

namespace vantu {

struct NetworkSettings {
    LinkEndpoint SonarCommand;
    LinkEndpoint SonarData;
    int EnableNetworkIO = 1;
    int EnableTimeSync = 0;
    LinkEndpoint TopsideCommand;
    LinkEndpoint TopsideData;

    bool operator==(const NetworkSettings&) const = default;
};

} // namespace vantu
