#pragma once
// What the control panels and readouts reach of the running program: the
// sonar settings facade, the storage settings, the towfish's diagnostic
// processor link, the command link for the gain queries, and the values the
// readouts show. The application fills it once; tests point it at their own.

#include <functional>
#include <utility>

#include "core/AlertSettings.h"

namespace nerivade {

class CSubBottomData;
class CSubBottomWindow;
class DiagInterfaceLink;
class GeneralSettings;
class SonarCommandLink;
class SonarIF;
class StorageSettingsStore;

struct ControlPanelServices {
    SonarIF* sonar = nullptr;
    StorageSettingsStore* storage = nullptr;
    DiagInterfaceLink* diagnostics = nullptr;
    SonarCommandLink* commands = nullptr;
    std::function<int()> systemType;
    std::function<GeneralSettings*()> general;
    std::function<AlertSettings()> alerts;
    // The display window's data object; null before the window exists.
    std::function<const CSubBottomData*()> displayData;
    // The display window itself (its data object to change, its layout to
    // redo); null before the window exists.
    std::function<CSubBottomWindow*()> displayWindow;
    // The current cable out (m) and cable speed.
    std::function<std::pair<float, float>()> cable;

    int SystemType() const { return systemType ? systemType() : 0; }
};

}  // namespace nerivade
