// The program's printers, reading Vantu's display records, general settings,
// recorder state and status texts.

#include "core/SonarDataHeader.h"
#include "vantu/DisplayParameterStore.h"
#include "vantu/GeneralSettings.h"
#include "vantu/PrintManager.h"
#include "vantu/SegyDataProcessor.h"
#include "display/waterfall/SonarDataCache.h"
#include "vantu/StatusTexts.h"
#include "vantu/StorageSettings.h"

namespace vantu {

PrintManager& PrintManager::Instance()
{
    // The outer lambda runs once, for the first caller, and its result initialises the static
    // manager; concurrent first calls wait for that. Each callback asks its store at the moment it
    // is called, so a print worker reads current values and not those of program start.
    static PrintManager manager([] {
        PrintSources s;
        s.Display = [](int d) { return DisplayParameterStore::Instance().GetChannelParameters(d); };
        s.UserUnitsToSample = [](const DisplayProcessingParameters& p, double v) { return UserUnitsToSample(p, v); };
        s.WaterSoundSpeed = [] { return GeneralSettings::Instance().GetWaterSoundSpeed(); };
        s.IsPlayback = [] { return StorageSettingsStore::Instance().IsPlayback(); };
        s.BannerTexts = [](const SonarDataCacheElement& line) {
            nerivade::SonarDataHeader h;
            h.Read(line.header);
            int dLat = 0, dLon = 0;
            // Both offsets come back as 0 unless bit 0 of GPSFlags is set, so the position text
            // then has no antenna shift.
            NavComputeAntennaOffset(line.header, GeneralSettings::Instance().Get().GPSFlags, dLat, dLon);
            const RecordFileStatus f = StorageSettingsStore::Instance().GetFileStatus();
            // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, which keeps
            // the whole name.
            const std::string file = f.FileName.substr(f.FileName.find_last_of('\\') + 1);
            // This text stays for other states and for an empty file name.
            std::string source = "Acquire : NO FILE";
            if (f.State == RecordFileStatus::Recording && !file.empty())
                source = "Rcd: " + file;
            else if (f.State == RecordFileStatus::PlayingBack && !file.empty())
                source = "Pbk: " + file;
            return std::array<std::string, 4>{FormatPositionText(h, dLat, dLon),
                                              FormatAttitudeText(h, GeneralSettings::Instance().GetWaterSoundSpeed()),
                                              FormatTimeText(h) + " " + FormatSpeedText(h), source};
        };
        return s;
    }());
    return manager;
}

} // namespace vantu
