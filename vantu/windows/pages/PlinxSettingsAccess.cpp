/*
 * Copies the Plinx fields between the page's small Fields record and the full settings of sonar 0,
 * so the page need not handle the rest of those settings.
 */
#include "vantu/windows/pages/PlinxSettingsAccess.h"

#include "vantu/SonarIF.h"

#include <algorithm>

namespace vantu {

PlinxSettingsAccess::Fields SonarIFPlinxAccess::GetPlinxFields()
{
    const SubsystemSettings s = sonar_.GetSettings(0);
    Fields f;
    f.SpecialOptions = s.SpecialOptions;
    f.OverallPulsePower = s.OverallPulsePower;
    std::copy_n(s.ADCGain.begin(), Channels, f.ADCGain.begin());
    std::copy_n(s.Enable.begin(), Channels, f.Enable.begin());
    f.InputChannels = s.InputChannels;
    return f;
}

void SonarIFPlinxAccess::SetPlinxFields(const Fields& f)
{
    // Read first, because SetSettings takes the whole record: the members that Fields lacks go
    // back with the values just read.
    SubsystemSettings s = sonar_.GetSettings(0);
    s.SpecialOptions = f.SpecialOptions;
    s.OverallPulsePower = f.OverallPulsePower;
    std::copy_n(f.ADCGain.begin(), Channels, s.ADCGain.begin());
    std::copy_n(f.Enable.begin(), Channels, s.Enable.begin());
    s.InputChannels = f.InputChannels;
    sonar_.SetSettings(s, 0);
}

int SonarIFPlinxAccess::GetSettingsChangeCount() { return sonar_.GetSettingsChangeCount(); }

} // namespace vantu
