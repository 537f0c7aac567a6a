#pragma once
// The "Capture" tab: the image capture of one display's waterfall into JPEG
// files (display, decimations, depth window, indicators, annotation, file
// name and file split) with Begin, End and Cancel, and the collection step
// that feeds the capture from the display cache on every sheet tick, also
// while the tab is hidden or was never shown.

#include "platform/ui/PropertyPage.h"
#include "vantu/CaptureWiring.h"
#include "core/windows/pages/DoIOHandler.h"

#include <functional>

namespace vantu {

class CfgCapture : public platform::ui::PropertyPage, public DoIOHandler {
public:
    static constexpr int DialogId = 173;
    enum : int {
        IdDisplay = 1208, IdDecimation = 1044, IdSampleDecimation = 1217, IdQuality = 1209, IdGridWidth = 1048,
        IdDistanceEvery = 1253, IdDistanceUnits = 1434, IdNewFileEvery = 1254, IdDepthEvery = 1049,
        IdDepthUnits = 1433, IdManualSpeed = 1435, IdFileName = 1028, IdBrowse = 1279, IdStartDepth = 1046,
        IdEndDepth = 1214, IdEventMarkPercent = 1216, IdFontSize = 1130, IdTextColor = 1440, IdFlip = 1215,
        IdAnnotateMarks = 1432, IdOverride = 1436, IdAnnotateDistance = 1437, IdShowMarks = 1438,
        IdAnnotateDepth = 1439, IdRotateText = 1441, IdBothLatLong = 1442, IdBegin = 1207, IdEnd = 1210,
        IdCancel = 1212, IdStatus = 1020,
    };

    // `displayCount` gives the number of displays (the program's display
    // records when empty).
    explicit CfgCapture(JpegCapture& capture = VantuCapture(), std::function<int()> displayCount = {});

    // The sheet's step: the collection step while acquiring, then the poll.
    void SheetTick();

    // DoIOHandler
    int GetChangeCount() override { return capture_.GetSettings().ChangeCount; }
    int ExchangeData(int toControls) override;
    void OnPollVisible() override;
    platform::ui::Dialog* GetWindow() override { return this; }

private:
    JpegCapture& capture_;
    std::function<int()> displayCount_;
    JpegCaptureSettings copy_;
    int shownState_ = -1;
};

} // namespace vantu
