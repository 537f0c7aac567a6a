#pragma once

namespace nerivade {

// The bathymetric system types: 27, 33, 35, 36, 41 to 46 and 50 to 53. Types
// 35 and 36 run as type 0, so a running program never sees them; they stay in
// the group for the settings files that name them.
bool IsBathymetricSystemType(int systemType);

}  // namespace nerivade
