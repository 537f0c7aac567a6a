#pragma once
// "Display": display 0's processing settings (gain, TVG, normalisation,
// zoom, grids, event marks) and the bottom tracker. It exchanges by itself:
// a busy flag keeps an exchange from starting inside another, its spins
// change their field at once, and its poll follows the tracked bottom.

#include "platform/ui/PropertyPage.h"
#include "subbottom/windows/SetupPageServices.h"

#include <string>

namespace subbottom {

class CfgDisplay : public platform::ui::PropertyPage {
public:
    static const platform::ui::DialogTemplate Template;
    enum : int {
        IdGain = 1058, IdGainSpin = 1059, IdTvg = 1252, IdTvgSpin = 1052, IdMaxDb = 1055, IdMaxDbSpin = 1056,
        IdNormDb = 1131, IdNorm = 1057, IdBottom = 1060, IdBottomSpin = 1061, IdSearchRange = 1064,
        IdThreshold = 1066, IdMinAltitude = 1277, IdMaxAltitude = 1278, IdTrackTime = 1279, IdZoom = 1053,
        IdZoomSpin = 1054, IdTraceRepeat = 1290, IdChannel = 1065, IdChannelLabel = 1067, IdDepthGrid = 1015,
        IdDepthSpacing = 146, IdDistanceGrid = 1016, IdDistanceSpacing = 147, IdSpeedOverride = 1426,
        IdSpeed = 148, IdMarkLength = 1190,
    };
    static constexpr int BottomTrackerSource = 4;

    explicit CfgDisplay(SetupPageServices services, int display = 0);

    // 1 record to controls, 0 controls to record; the changes counted.
    int Exchange(int toControls);
    // The sheet's timer: the tracked bottom, a pending spin store and a
    // reload when the record moved, while shown.
    void Refresh();
    // A spin step on one of the page's spins (negative delta: up).
    void OnSpin(int spinId, int delta);
    void Normalise();

    static std::string ZoomText(double zoom);
    // The next zoom of one spin step.
    static double ZoomStep(double zoom, bool up);

protected:
    bool OnInitDialog() override;

private:
    int ChangeCount() const;

    SetupPageServices services_;
    int display_;
    bool busy_ = false;
    float bottomShown_ = -1.0e9f;
    int countShown_ = -1;
    int pending_ = 0;
};

} // namespace subbottom
