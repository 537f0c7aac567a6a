// The program's status store, reading the rest of Vantu: the recorder's
// playback state and free space, the navigation input, the display records,
// the general settings and the message log; its processor observes the data
// hub.

#include "vantu/DisplayParameterStore.h"
#include "vantu/GeneralSettings.h"
#include "core/acquisition/MessageLog.h"
#include "vantu/NavigationInput.h"
#include "core/acquisition/NetworkLinks.h"
#include "vantu/SegyDataProcessor.h"
#include "vantu/StatusSettingsStore.h"
#include "vantu/StorageSettings.h"

#include <cmath>

namespace vantu {

namespace {

StatusSources ProgramSources()
{
    StatusSources s;
    s.IsPlayback = [] { return StorageSettingsStore::Instance().IsPlayback(); };
    s.NavigationStatus = [] { return NavigationInput::Instance().GetStatus(); };
    s.FreeSpaceMB = [] { return StorageSettingsStore::Instance().GetFileStatus().FreeSpaceMB; };
    s.Display0Channel = [] { return DisplayParameterStore::Instance().GetChannelParameters(0).Channel; };
    s.DisplayStartM = DisplayStartRangeM;
    s.BottleSensor = [] {
        const GeneralSettingsFields g = GeneralSettings::Instance().Get();
        return StatusSources::Bottle{g.BottleTemperatureChannel, g.BottleTemperatureGain, g.BottleTemperatureOffset};
    };
    s.WaterSoundSpeed = [] { return GeneralSettings::Instance().GetWaterSoundSpeed(); };
    s.AntennaOffset = [](std::span<const std::uint8_t> header, int& dLat, int& dLon) {
        NavComputeAntennaOffset(header, GeneralSettings::Instance().Get().GPSFlags, dLat, dLon);
    };
    s.Log = [](const std::string& line) { MessageLog::Instance().AddLine(line); };
    s.LatencyDisplay = [] { return ShowLatencyFlag().load() != 0; };
    return s;
}

} // namespace

std::optional<double> DisplayStartRangeM(int display)
{
    // The tracked bottom is kept in the operator's units.
    const DisplayProcessingParameters p = DisplayParameterStore::Instance().GetChannelParameters(display);
    if (!(p.SampleRate > 0))
        return std::nullopt;
    return UserUnitsToMetres(p, std::fabs(p.TVGStart));
}

std::atomic<int>& ShowLatencyFlag()
{
    static std::atomic<int> flag{0};
    return flag;
}

StatusSettingsStore& StatusSettingsStore::Instance()
{
    static StatusSettingsStore& store = [] () -> StatusSettingsStore& {
        static StatusSettingsStore s;
        s.SetSources(ProgramSources());
        s.SetAttach([](StatusDataProcessor& p) { NetworkLinks::Instance().DataHub().AddObserver(&p); });
        s.SetDetach([](StatusDataProcessor& p) { NetworkLinks::Instance().DataHub().RemoveObserver(&p); });
        return s;
    }();
    return store;
}

} // namespace vantu
