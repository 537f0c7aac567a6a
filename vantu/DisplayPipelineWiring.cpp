// The program's display store makes the display pipeline on Vantu's data hub,
// reading the general settings, the subsystems, the printers and the
// recorder's playback state, and publishing display 0's reflection
// coefficient to the status store.

#include "vantu/DisplayParameterStore.h"
#include "core/acquisition/NetworkLinks.h"
#include "vantu/PrintManager.h"
#include "vantu/SonarIF.h"
#include "vantu/StatusSettingsStore.h"
#include "vantu/StorageSettings.h"
#include "vantu/VantuDisplaysDataProcessor.h"

namespace vantu {

DisplayPipelineSources VantuDisplaysDataProcessor::ProgramSources()
{
    DisplayPipelineSources s;
    s.General = [] { return GeneralSettings::Instance().Get(); };
    // Counts a settings change, so every display re-reads its record.
    s.SetWaterSoundSpeed = [](int speed) { GeneralSettings::Instance().SetWaterSoundSpeed(speed); };
    s.FindSubsystem = [](int subsystem, int* offset) {
        for (int n = 0; n < 4; ++n) {
            const SubsystemSettings settings = SonarIF::Instance().GetSettings(n);
            if (settings.SubSystem == subsystem) {
                *offset = settings.SubsystemChannelOffset;
                return n;
            }
        }
        return -1;
    };
    s.Print = [](const SonarDataCacheElement& line) { PrintManager::Instance().AddLine(line); };
    s.IsPlayback = [] { return StorageSettingsStore::Instance().IsPlayback(); };
    s.PublishReflection = [](float rc) { StatusSettingsStore::Instance().SetReflectionCoefficient(rc); };
    s.UserUnitsToSample = [](const DisplayProcessingParameters& r, double v) { return UserUnitsToSample(r, v); };
    s.SampleToUserUnits = [](const DisplayProcessingParameters& r, double v) { return SampleToUserUnits(r, v); };
    s.Attach = [](VantuDisplaysDataProcessor& p) { NetworkLinks::Instance().DataHub().AddObserver(&p); };
    s.Detach = [](VantuDisplaysDataProcessor& p) { NetworkLinks::Instance().DataHub().RemoveObserver(&p); };
    return s;
}

DisplayParameterStore& DisplayParameterStore::Instance()
{
    static DisplayParameterStore& store = []() -> DisplayParameterStore& {
        static DisplayParameterStore s;
        s.SetPipelineFactory([](DisplayParameterStore& st) -> std::unique_ptr<nerivade::MessageObserver> {
            return std::make_unique<VantuDisplaysDataProcessor>(st, VantuDisplaysDataProcessor::ProgramSources());
        });
        return s;
    }();
    return store;
}

} // namespace vantu
