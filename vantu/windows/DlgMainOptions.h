#pragma once
// The "Options" dialog of the main frame: the installation layout that most
// of the program reads at start (sonar subsystems with their names, numbers,
// channel offsets, channel counts and control switch; in-bottle storage;
// waterfall displays and the strip chart; the two summed channels). OK
// stores what reads and is in range and tells the operator that a restart
// is needed; Cancel stores nothing.

#include "platform/ui/Dialog.h"

#include <array>

namespace vantu {

class GeneralSettings;
class OverallConfig;
class SonarIF;

class DlgMainOptions : public platform::ui::Dialog {
public:
    static constexpr int IDD = 193;
    static constexpr std::array<int, 4> IDC_NAME{1463, 1464, 1465, 1485};
    static constexpr std::array<int, 4> IDC_CHANNEL_OFFSET{1467, 1468, 1469, 1486};
    static constexpr std::array<int, 4> IDC_SUBSYSTEM{1470, 1471, 1472, 1487};
    static constexpr std::array<int, 4> IDC_TRANSMIT{1473, 1474, 1475, 1488};
    static constexpr std::array<int, 4> IDC_RECEIVE{1476, 1477, 1478, 1489};
    static constexpr std::array<int, 4> IDC_ENABLE_CONTROL{1481, 1482, 1483, 1490};
    static constexpr int IDC_NUM_SONARS = 1466;
    static constexpr int IDC_BOTTLE_STORAGE = 1484;
    static constexpr int IDC_NUM_WATERFALLS = 1491;
    static constexpr int IDC_STRIP_CHART = 1492;
    static constexpr int IDC_SUM0 = 1479;
    static constexpr int IDC_SUM1 = 1480;

    static constexpr int NameTyped = 100;
    static constexpr std::size_t NameKept = 40;
    static constexpr int MaxWaterfalls = 10;
    static constexpr int SummedChannels = 32;
    static constexpr const char* RestartText = "Some changes are only applied when Vantu is Restarted";
    static constexpr const char* RestartTitle = "You Need To Restart Vantu";

    static const platform::ui::DialogTemplate Template;

    // What the dialog edits; nulls take the program's own.
    struct Sources {
        SonarIF* sonar = nullptr;
        OverallConfig* config = nullptr;
        GeneralSettings* general = nullptr;
    };

    explicit DlgMainOptions(Sources sources, platform::ui::Window* parent = nullptr);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    SonarIF& sonar_;
    OverallConfig& config_;
    GeneralSettings& general_;
};

} // namespace vantu
