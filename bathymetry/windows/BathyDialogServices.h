#pragma once
// What the bathymetric parameter dialogs read and change: the parameter
// store, the display store (binning record and display filter flags), the
// recorder's state and the sonar's on switches. The program gives the live
// ones; tests give their own.

#include <functional>
#include <map>
#include <string>

namespace nerivade {

class BathyParameterStore;
class DisplayParameterStore;

struct BathyDialogServices {
    BathyParameterStore* parameters = nullptr;
    DisplayParameterStore* display = nullptr;
    // The recorder's state word that locks the binning choice (0: recording).
    std::function<int()> recordState;
    // SonarOn of sonar subsystem index 1 or 2.
    std::function<bool(int index)> sonarOn;
};

// A control's tool tip from a table; a control the table lacks gets
// "missing toolTip: <id>".
std::string ToolTipFrom(const std::map<int, const char*>& table, int controlId);

} // namespace nerivade
