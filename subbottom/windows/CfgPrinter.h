#pragma once
// "Printer": the settings of thermal printer 0 (model, port, decimation,
// the first depth window and its gain, grid and distance indicators, the
// manual speed and the annotation switches) and the printer's progress
// line. It has an exchange of its own and takes the second Enter flag.

#include "platform/ui/PropertyPage.h"
#include "subbottom/ThermalPrinter.h"

#include <array>
#include <string>

namespace subbottom {

class ThermalPrinterOutput;

class CfgPrinter : public platform::ui::PropertyPage {
public:
    static constexpr int DialogId = 160;
    static constexpr std::size_t NameMax = 100;
    enum : int {
        IdOn = 1043, IdModel = 1152, IdPort = 1421, IdDecimation = 1044, IdStartDepth = 1243, IdEndDepth = 1247,
        IdGain = 1240, IdGridSpacing = 1049, IdGridUnits = 1423, IdDistance = 1241, IdDistanceUnits = 1422,
        IdManualSpeed = 1242, IdReverse = 1014, IdBottom = 1015, IdReverseBanner = 1016, IdReflection = 1017,
        IdReverseLabel = 1018, IdOverride = 1424, IdAnnotateDistance = 1129, IdAnnotateMarks = 1130,
        IdShowMarks = 1220, IdGridWidth = 1048, IdFirstGrey = 1050, IdLastGrey = 1051, IdMarkPercent = 1052,
        IdStatus = 1020,
    };
    static const platform::ui::DialogTemplate Template;

    explicit CfgPrinter(ThermalPrinterOutput& printer);

    // 1 record to controls, 0 controls to record; the changes counted.
    int Exchange(int toControls);
    // The sheet's step while shown: a reload when the record moved, then the
    // progress line.
    void SheetTick();

    // "Lines printed %d, Banner %d%%, OF %d Z %d".
    static std::string StatusText(const std::array<int, 7>& status, int bannerPercent);

protected:
    bool OnInitDialog() override;

private:
    ThermalPrinterOutput& printer_;
    PrintSettings copy_;
};

} // namespace subbottom
