#pragma once
// "Display Advanced": the less common settings of one waterfall display
// (palette, channel pairing, DYL selection, heave compensation, reflection
// coefficient calibration, subsampling and filters, cache size, trace
// repeat, event marks, direct-path removal), edited in the display's live
// record under the display store's lock. Run modally from the display tab;
// it refreshes itself every 250 ms.

#include "platform/ui/Dialog.h"
#include "vantu/windows/pages/CfgDisplay.h"
#include "core/windows/pages/DoIOHandler.h"

namespace vantu {

class SetupDisplay : public platform::ui::Dialog, public DoIOHandler {
public:
    static const platform::ui::DialogTemplate Template;
    static constexpr unsigned RefreshTimer = 2;
    static constexpr unsigned RefreshMs = 250;
    enum : int {
        IdSwellPings = 1250, IdInvert = 1097, IdPalette = 1098, IdBrowsePalette = 1096, IdMedian = 1089, IdDcFilter = 1090,
        IdClamp = 1087, IdTraceRepeat = 1290, IdStarboardGain = 1099, IdEventMarkWidth = 1190, IdDyl = 1393,
        IdChannelSetup = 1396, IdSubsample = 1394, IdHeave = 1395, IdDirectFrom = 143, IdDirectTo = 144,
        IdDirectTraces = 145, IdDirectHold = 1309, IdDirectEnable = 1181, IdAdaptive = 1462, IdCacheSize = 1289,
        IdRcGain = 1266, IdRcTimeConst = 1267,
    };

    SetupDisplay(DisplayPageServices services, int displayIndex, platform::ui::Window* parent = nullptr);

    int DisplayIndex() const { return displayIndex_; }

    int GetChangeCount() override;
    int ExchangeData(int toControls) override;
    platform::ui::Dialog* GetWindow() override { return this; }

protected:
    bool OnInitDialog() override;
    void OnTimer(unsigned id) override;

private:
    DisplayPageServices services_;
    int displayIndex_;
};

} // namespace vantu
