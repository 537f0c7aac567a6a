/*
 * Builds the list of channel keys and labels offered for a display, then overwrites the labels of
 * the channels that the sonar subsystems really supply. Keys and row order never change, only
 * labels. The shared table is made once from the default rows and the current sonar settings.
 */
#include "vantu/ChannelChoiceTable.h"

#include "vantu/SonarIF.h"
#include "vantu/SubsystemSettings.h"

#include <cstdint>
#include <cstdio>

namespace vantu {

std::vector<ChannelChoice> ChannelChoiceTableDefault()
{
    std::vector<ChannelChoice> t;
    t.push_back({-1, "Disabled"});
    char text[8];
    for (int k = 0; k < 50; ++k) {
        std::snprintf(text, sizeof text, "%02d", k);
        t.push_back({k, text});
    }
    t.push_back({50, "Sum 0"});
    t.push_back({51, "Sum 1"});
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 2; ++c) {
            char qc[16];
            std::snprintf(qc, sizeof qc, "QC Sub %d.%d", i, c);
            // Two keys per subsystem: i = 3, c = 1 gives key 52 + 6 + 1 = 59, labelled "QC Sub
            // 3.1".
            t.push_back({52 + 2 * i + c, qc});
        }
    return t;
}

void ChannelChoiceTableRelabel(std::vector<ChannelChoice>& table, const std::vector<SubsystemSettings>& subsystems)
{
    // One bit per table row, set once the row is relabelled; hence the limit of 64 rows below.
    std::uint64_t relabelled = 0;
    for (const SubsystemSettings& s : subsystems) {
        for (int c = 0; c < s.InputChannels && c < 64; ++c) {
            const int key = c + s.SubsystemChannelOffset;
            for (std::size_t row = 0; row < table.size() && row < 64; ++row) {
                // When two subsystems map to the same key, the first keeps the row and the later
                // one finds none.
                if (table[row].key != key || (relabelled >> row & 1))
                    continue;
                char text[48];
                std::snprintf(text, sizeof text, "%02d: Sub%d Chan%d", key, s.SubSystem, c);
                table[row].label = text;
                relabelled |= std::uint64_t{1} << row;
                break;
            }
        }
    }
}

const std::vector<ChannelChoice>& ChannelChoiceTableGet()
{
    static const std::vector<ChannelChoice> table = [] {
        std::vector<ChannelChoice> t = ChannelChoiceTableDefault();
        SonarIF& sonar = SonarIF::Instance();
        std::vector<SubsystemSettings> subsystems;
        for (int i = 0; i < sonar.GetNumSonars(); ++i)
            subsystems.push_back(sonar.GetSettings(i));
        ChannelChoiceTableRelabel(t, subsystems);
        return t;
    }();
    return table;
}

} // namespace vantu
