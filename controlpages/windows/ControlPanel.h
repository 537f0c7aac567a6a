#pragma once
// What every control panel shares: the services, the show-again flag, the
// handlers bound as the panels bind them (edits on leaving and on Enter,
// combo boxes on all three ends of a choice), the power level lists and the
// close box of the floating windows.

#include <functional>
#include <optional>
#include <string>

#include "controlpages/ControlPanelServices.h"
#include "mainframe/FrameDialog.h"

namespace nerivade {

class DeferredPowerLevel;
struct SubsystemSettings;

class ControlPanel : public MainFrameDialog {
public:
    ControlPanel(const platform::ui::DialogTemplate& dialogTemplate, const ControlPanelServices& services);

    void SetMainFrame(std::function<void()> clearOpenFlag) override;
    bool ShowAgainPending() const { return showAgain_; }

protected:
    SonarIF& Sonar() const;
    const ControlPanelServices& Services() const { return services_; }

    void BindEdit(int id, std::function<void()> handler);
    void BindCombo(int id, std::function<void()> handler);
    void BindClick(int id, std::function<void()> handler);
    // The spin's handler gets the direction (SpinDirection); the step is refused.
    void BindSpin(int id, std::function<void(int)> handler);

    // Writes the members to the controls when flagged, then clears the flag.
    void ShowAgain();
    void MarkShowAgain() { showAgain_ = true; }

    // The " FULL" / " OFF" list of a power level.
    void FillPowerList(int id, float level);
    // The item data of the choice, or nothing without one.
    std::optional<float> PowerListChoice(int id);
    // The typed value of an edit, clamped; nothing when the text holds no number.
    std::optional<double> TypedValue(int id, double low, double high);
    // Power level channels 0 and 1 of a subsystem := level; stored and sent
    // when it differs (or always).
    bool StorePowerLevel(int slot, float level, bool always = false);
    // A typed power level stored at once; returns the text to show.
    std::string ApplyTypedPower(int editId, int slot, DeferredPowerLevel& own);
    // The deferred store of a stepped level; true when one was stored (not sent).
    bool DeferredStore(int slot, DeferredPowerLevel& own, std::uint32_t now);

    // Close box of the floating windows: the open flag is cleared and the
    // window hidden.
    void CloseAndClearFlag();
    void ClearOpenFlag();

private:
    const ControlPanelServices& services_;
    std::function<void()> clearOpenFlag_;
    bool showAgain_ = false;
};

}  // namespace nerivade
