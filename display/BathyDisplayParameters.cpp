/*
 * Moves the filter and indicator switches of the bathymetry displays between memory and their
 * settings section. The open states, areas and scales are not stored here.
 */
#include "display/BathyDisplayParameters.h"

#include "core/SettingsSection.h"

namespace nerivade {

void BathyDisplayParameters::Load() {
    SettingsSection s;
    SettingsOpenSection(s, "BathyDisplayProcessing");
    DisplayUnfilteredPoints = SettingsReadInt(s, "DisplayUnfilteredPoints", 1) != 0 ? 1 : 0;
    // The mask keeps the low eight bits, so a stored 257 loads as 1.
    DisplayFilterFlags = static_cast<std::uint8_t>(SettingsReadInt(s, "DisplayFilterFlags", 0) & 0xFF);
    DisplayNadirIndicator = SettingsReadInt(s, "DisplayNadirIndicator", 0) != 0 ? 1 : 0;
    DisplayBlankingIndicator = SettingsReadInt(s, "DisplayBlankingIndicator", 1) != 0 ? 1 : 0;
    ++ChangeCount;
}

void BathyDisplayParameters::Save() {
    SettingsSection s;
    SettingsOpenSection(s, "BathyDisplayProcessing");
    SettingsWriteInt(s, "DisplayBlankingIndicator", DisplayBlankingIndicator);
    SettingsWriteInt(s, "DisplayUnfilteredPoints", DisplayUnfilteredPoints);
    SettingsWriteInt(s, "DisplayNadirIndicator", DisplayNadirIndicator);
    SettingsWriteInt(s, "DisplayFilterFlags", DisplayFilterFlags);
    // Saving counts as a change too, although no switch has moved.
    ++ChangeCount;
}

} // namespace nerivade
