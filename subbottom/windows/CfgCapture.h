#pragma once
// "Image Capture": the settings of the JPEG image capture of one display
// (file name, decimations, quality, depth window, indicators, file split,
// manual speed and annotation) with Begin, End and Cancel and the capture's
// state. Its poll also drives the capture's collection of display lines on
// every sheet tick once its window exists, whether the page or the sheet is
// shown or not, so a capture goes on while the sheet is hidden.

#include "core/windows/pages/DoIOHandler.h"
#include "display/waterfall/JpegCapture.h"
#include "platform/ui/PropertyPage.h"
#include "subbottom/windows/SetupPageServices.h"

#include <string>

namespace subbottom {

class CfgCapture : public platform::ui::PropertyPage, public vantu::DoIOHandler {
public:
    static const platform::ui::DialogTemplate Template;
    static constexpr int FileNameMax = 179;
    enum : int {
        IdFileName = 1028, IdBrowse = 1279, IdDecimation = 1044, IdSampleDecimation = 1045, IdQuality = 1209,
        IdStartDepth = 1046, IdEndDepth = 1214, IdDepthEvery = 1049, IdDepthUnits = 1423, IdDistanceEvery = 1253,
        IdDistanceUnits = 1422, IdNewFileEvery = 1217, IdManualSpeed = 1242, IdOverride = 1424, IdFlip = 1215,
        IdAnnotateMarks = 1220, IdAnnotateDistance = 1129, IdShowMarks = 1425, IdAnnotateDepth = 1130,
        IdDisplay = 1208, IdGridWidth = 1048, IdEventMarkPercent = 1216, IdBegin = 1207, IdEnd = 1210,
        IdCancel = 1212, IdStatus = 1020,
    };

    // The capture must outlive the page; the display range comes from the
    // services' display store.
    CfgCapture(SetupPageServices services, vantu::JpegCapture& capture);

    int GetChangeCount() override { return capture_.GetSettings().ChangeCount; }
    int ExchangeData(int toControls) override;
    void OnPoll() override;
    void OnPollVisible() override;
    platform::ui::Dialog* GetWindow() override { return this; }

protected:
    bool OnInitDialog() override;

private:
    // False, with the framework's message, when the typed name is too long.
    bool FileNameFits();

    SetupPageServices services_;
    vantu::JpegCapture& capture_;
    vantu::JpegCaptureSettings copy_;
    int shownState_ = -1;
};

} // namespace subbottom
