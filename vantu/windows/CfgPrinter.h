#pragma once
// The "Printer" tab: thermal printer 0 on or off, its model and port, the
// decimation, grey levels and grid, and the share of paper, depth window and
// gain of each of the displays D0 … D2, with the printer's progress line.
// It has an exchange of its own and takes the second Enter flag.

#include "platform/ui/PropertyPage.h"
#include "vantu/PrintManager.h"

#include <array>
#include <string>

namespace vantu {

class CfgPrinter : public platform::ui::PropertyPage {
public:
    static constexpr int DialogId = 160;
    static constexpr int BannerFull = 500;
    static constexpr std::size_t NameMax = 100;
    enum : int {
        IdOn = 1043, IdDecimation = 1044, IdFirstGrey = 1050, IdLastGrey = 1051, IdGridWidth = 1048,
        IdGridSpacing = 1049, IdPort = 1151, IdModel = 1152, IdReflection = 1444, IdStatus = 1020,
    };
    struct StripIds {
        int percent, start, depth, gain;
    };
    static constexpr std::array<StripIds, 3> Strips{{{1148, 1243, 1247, 1240}, {1149, 1255, 1256, 1254},
                                                     {1150, 1056, 1258, 1257}}};

    explicit CfgPrinter(PrintManager& manager = PrintManager::Instance());

    // 1 record to controls, 0 controls to record; the changes counted.
    int Exchange(int toControls);
    // The sheet's step: reload when the record moved, then the progress line.
    void SheetTick();

    // "Lines printed %d, Banner %d%%, OF %d Z %d" from the printer's status.
    static std::string StatusText(const std::array<std::int32_t, 7>& status);

    int printerIndex = 0;

protected:
    bool OnInitDialog() override;

private:
    PrintManager& manager_;
    PrintSettings copy_;
};

} // namespace vantu
