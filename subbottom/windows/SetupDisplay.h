#pragma once
// "Display Page 2": display 0's palette, reflection coefficient
// calibration, direct-path removal, heave compensation and absolute depth
// scale, with the heave sensor's lever arms of the general settings.

#include "core/windows/pages/DoIOHandler.h"
#include "platform/ui/PropertyPage.h"
#include "subbottom/windows/SetupPageServices.h"

namespace subbottom {

class SetupDisplay : public platform::ui::PropertyPage, public vantu::DoIOHandler {
public:
    static const platform::ui::DialogTemplate Template;
    static constexpr std::size_t PaletteMax = 59;
    static constexpr const char* PaletteTooLongText =
        "The palette file's path is longer than 59 characters. Please choose a file with a shorter path.";
    static constexpr const char* PaletteTooLongTitle = "Palette File";
    enum : int {
        IdPalette = 1098, IdBrowsePalette = 1096, IdInvert = 1097, IdRcCal = 1251, IdRcTimeConst = 1252,
        IdDirectEnable = 1181, IdDirectFrom = 143, IdDirectTo = 144, IdDirectTraces = 145, IdDirectHold = 1309,
        IdHeaveSource = 1413, IdSwellPings = 1250, IdMaxDepth = 1265, IdAftOffset = 1254, IdPortOffset = 1255,
        IdHeaveScale = 1253,
    };

    explicit SetupDisplay(SetupPageServices services, int display = 0);

    int GetChangeCount() override;
    int ExchangeData(int toControls) override;
    platform::ui::Dialog* GetWindow() override { return this; }
    // "...": the palette file dialog.
    void ChoosePalette();

protected:
    bool OnInitDialog() override;

private:
    SetupPageServices services_;
    int display_;
};

} // namespace subbottom
