#pragma once

// What the display window and its views use of the rest of Nerivade. The
// application implements this interface and hands it to the display window
// before creating it; every operation has a harmless default, so a test or a
// program without a sonar, a main frame or a target logger overrides only
// what it has.

#include <array>
#include <string>

#include "core/TargetStartBody.h"
#include "core/app/ApplicationState.h"

namespace nerivade {

class CSubBottomData;
class CSubBottomWindow;
class DisplayControlPage;
class DisplayParameterStore;
class GeneralSettings;
struct SonarMessage;

class DisplayWindowHost {
public:
    virtual ~DisplayWindowHost() = default;

    // The application's shared fields: system type, split choice, pane
    // fractions, recorded pane sizes and the layout flags.
    virtual ApplicationState& App() = 0;
    // The display parameter store (display line queue, channel records) and
    // the general settings it carries.
    virtual DisplayParameterStore& Store() = 0;
    GeneralSettings& General();

    // The layouts' display mode (0 normal; 1, 2, 3 one section only) and
    // reflection pane switch.
    virtual int SpecialDisplay() const { return 0; }
    // Sonar subsystem 0 transmits without an alternate pulse: the second
    // sub-bottom section is not shown.
    virtual bool SubBottomSinglePulse() const { return false; }

    // Every 100 ms tick: send the sonar settings the pages changed.
    virtual void SonarUpdate() {}
    // Every 200 ms: the main frame's periodic update.
    virtual void PeriodicUpdate() {}
    // Once a second, each when its output switch is on.
    virtual void SendDepth(float /*metres*/) {}
    virtual void SendDepth2(float /*metres*/) {}
    virtual void SendAltitude(double /*metres*/) {}
    virtual void SendHeading(double /*degrees*/) {}

    // Target marking: the navigation offsets, the data file being recorded
    // or played back ("" when none), starting the target logger when its
    // window is missing, and the target output link (takes the message;
    // 0 queued, -1 refused).
    virtual TargetNavigationOffsets NavigationOffsets() const { return {}; }
    virtual std::string DataFileName() const { return {}; }
    virtual void EnsureTargetLogger();
    virtual int PostTarget(SonarMessage* message);

    // The control page of a page slot (1..44, see CSubBottomWindow), built
    // for the display window, which owns it; null when that page does not
    // exist. captureChannel is the image capture page's channel (0 or 1).
    // The default builds the image capture pages on the program's capture
    // worker; the other pages come with their own modules.
    virtual DisplayControlPage* CreatePage(int slot, int captureChannel, CSubBottomWindow& window,
                                           CSubBottomData& document);
    // The sonar's pulse-table version of a subsystem index.
    virtual int PulseTableVersion(int /*subsystem*/) const { return 0; }
};

} // namespace nerivade
