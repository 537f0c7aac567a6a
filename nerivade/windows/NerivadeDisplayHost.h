#pragma once
// The display window's view of the running program: the application's shared
// fields, the started display parameter store, the main frame's periodic
// update, the sonar settings update and pulse tables, the NMEA outputs and the
// navigation offsets of marked targets. Target marking posts on the target
// output link (the interface's default).
// Made by the application object just before the display window and kept
// until after it.

#include "display/windows/DisplayWindowHost.h"

namespace nerivade {

class CMainFrame;
class DisplayParameterStore;
class NavigationInput;

class NerivadeDisplayHost final : public DisplayWindowHost {
public:
    // specialDisplay: the "specialDisplay" value of the window positions.
    NerivadeDisplayHost(ApplicationState& state, DisplayParameterStore& store, NavigationInput& navigation,
                        CMainFrame& frame, const int& specialDisplay);

    ApplicationState& App() override { return state_; }
    DisplayParameterStore& Store() override { return store_; }
    int SpecialDisplay() const override;
    void SonarUpdate() override;
    void PeriodicUpdate() override;
    void SendDepth(float metres) override;
    void SendDepth2(float metres) override;
    void SendAltitude(double metres) override;
    void SendHeading(double degrees) override;
    int PulseTableVersion(int subsystem) const override;
    // The offsets in force of the navigation settings block.
    TargetNavigationOffsets NavigationOffsets() const override;
    // The file being recorded (the record file of the open set, the ".qdx"
    // first) or, while playing or paused, the file being played; "" when
    // neither.
    std::string DataFileName() const override;
    // The Status page (slot 44), the transmit and receive pages, the display
    // and set-up pages and the Disk page here; the image capture pages as the
    // window's default.
    DisplayControlPage* CreatePage(int slot, int captureChannel, CSubBottomWindow& window,
                                   CSubBottomData& document) override;

private:
    ApplicationState& state_;
    DisplayParameterStore& store_;
    NavigationInput& navigation_;
    CMainFrame& frame_;
    const int& specialDisplay_;
};

}  // namespace nerivade
