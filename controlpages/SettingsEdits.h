#pragma once
// The edit cycles of the panels and pages. A control never writes a live
// record: it takes a copy, changes it, hands it back and has the change sent.
//
//   EditSubsystem(sonar, 1, [&](SubsystemSettings& s) {
//       if (s.SonarOn == on) return false;   // nothing to store
//       s.SonarOn = on;
//       return true;
//   });
//
// Storage settings change under the store's lock (StorageSettingsStore::Change),
// so a change the playback makes meanwhile is not overwritten.

#include "core/SonarIF.h"

namespace nerivade {

// Copy of subsystem `slot`; when `edit` returns true the copy is stored and
// SonarIF::Update sends what changed. Returns what `edit` returned.
template <class Edit>
bool EditSubsystem(SonarIF& sonar, int slot, Edit&& edit)
{
    SubsystemSettings copy = sonar.GetSettings(slot);
    if (!edit(copy))
        return false;
    sonar.SetSettings(copy, slot);
    sonar.Update();
    return true;
}

// Two subsystems changed together, then one Update.
template <class Edit>
bool EditSubsystems(SonarIF& sonar, int slotA, int slotB, Edit&& edit)
{
    SubsystemSettings a = sonar.GetSettings(slotA);
    SubsystemSettings b = sonar.GetSettings(slotB);
    if (!edit(a, b))
        return false;
    sonar.SetSettings(a, slotA);
    sonar.SetSettings(b, slotB);
    sonar.Update();
    return true;
}

template <class Edit>
bool EditResponder(SonarIF& sonar, Edit&& edit)
{
    ResponderSettings copy = sonar.GetResponderSettings();
    if (!edit(copy))
        return false;
    sonar.SetResponderSettings(copy);
    sonar.Update();
    return true;
}

}  // namespace nerivade
