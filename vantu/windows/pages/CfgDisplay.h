#pragma once
// The "D0" … "D9" tabs: the processing of one waterfall display (gain, TVG,
// normalisation, bottom tracker, channel, zoom, pressure-depth limit),
// edited in the display's live record under the display store's lock so
// that the display pipeline sees each change at once. The arrows beside the
// bottom, tracker, zoom and channel fields step the record directly.

#include "platform/ui/PropertyPage.h"
#include "core/windows/pages/DoIOHandler.h"

#include <functional>

namespace vantu {

class DisplayParameterStore;
class DisplaysManager;
class SonarDataCache;
struct DisplayProcessingParameters;

struct DisplayPageServices {
    DisplayParameterStore* store = nullptr;
    DisplaysManager* displays = nullptr;
    // The newest lines of a display (null when there is no document).
    std::function<const SonarDataCache*(int display)> cache;
};

class CfgDisplay : public platform::ui::PropertyPage, public DoIOHandler {
public:
    static const platform::ui::DialogTemplate Template;
    enum : int {
        IdGain = 1058, IdGainSpin = 1059, IdTvg = 1252, IdTvgSpin = 1052, IdMaxDb = 1055, IdMaxDbSpin = 1056,
        IdNormDb = 1131, IdBottom = 1060, IdBottomSpin = 1061, IdTrackRange = 1064, IdTrackRangeSpin = 1065,
        IdThreshold = 1066, IdThresholdSpin = 1067, IdHoldoff = 1277, IdHoldoffSpin = 1280, IdChannel = 1440,
        IdChannelSpin = 1008, IdZoom = 1053, IdZoomSpin = 1054, IdMaxDepth = 1265, IdNorm = 1057, IdAdvanced = 1446,
        IdStatusLine = 1020,
    };
    static constexpr int MaxChannel = 62;

    CfgDisplay(DisplayPageServices services, int displayIndex = 0);
    ~CfgDisplay() override;

    void SetDisplayIndex(int index) { displayIndex_ = index; }
    int DisplayIndex() const { return displayIndex_; }

    // The arrow steps of the fields without a number of their own.
    static float StepBottom(float value, bool up);
    static float StepTracker(float value, bool up);
    static double StepZoom(double zoom, bool up);
    static int StepChannel(int channel, bool up);

    // "Advanced Options": the display's advanced dialog, modal.
    void OpenAdvancedOptions();

    int GetChangeCount() override;
    int ExchangeData(int toControls) override;
    void OnPollVisible() override;
    platform::ui::Dialog* GetWindow() override { return this; }

protected:
    bool OnInitDialog() override;

private:
    // Changes the live record under the lock; `change` returns whether it
    // changed anything (then the record is marked changed).
    void ChangeRecord(const std::function<bool(DisplayProcessingParameters&)>& change);
    void OnArrow(int id, bool up);

    DisplayPageServices services_;
    int displayIndex_;
    int busy_ = 0;
    float shownTvgStart_ = -1e30f;
};

} // namespace vantu
