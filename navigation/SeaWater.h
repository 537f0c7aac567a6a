#pragma once
// Density of sea water by the UNESCO 1980 equation of state (EOS-80).

namespace nerivade {

// kg/m³ at practical salinity `salinity`, temperature °C and gauge pressure in bar.
double SeaWaterDensity(double salinity, double temperature, double pressureBar);

}  // namespace nerivade
