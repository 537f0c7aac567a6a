#pragma once
// The "QC" tab of the "Status And Control" sheet: per sonar subsystem the
// quality-control data stream the sonar sends (source, decimation along and
// across track, subsample method, blending mask), the acquire filter of the
// data hub, and the sonar's in-bottle recording (file and switch). While
// shown it asks the sonar for the in-bottle status every 5 seconds and
// shows the answer.

#include "core/acquisition/MessageProcessor.h"
#include "core/windows/pages/PageExchange.h"
#include "vantu/windows/pages/SetupPage.h"

#include <cstdint>

namespace vantu {

class NetworkLinks;
class SonarIF;

class SetupQC : public SetupPage {
public:
    static const platform::ui::DialogTemplate Template;
    enum : int {
        IdStatus = 1020, IdRecord = 1221, IdFile = 1293, IdAlongTrack = 1409, IdCrossTrack = 1410,
        IdSource = 1411, IdSubsample = 1412, IdBlending = 1413, IdSubsystem = 1414, IdFilter = 1415,
    };
    static constexpr int StatusMessage = 444;
    static constexpr std::uint32_t QueryIntervalMs = 5000;

    static const PageChoice Subsystems[];
    static const PageChoice Filters[];
    static const PageChoice SubsampleMethods[];
    static const PageChoice Sources[];
    // The value 2 is listed twice: a stored 2 shows the first, "DYL Aft".
    static const PageChoice BlendingMasks[];

    SetupQC(SonarIF& sonar, NetworkLinks& links);

    int Exchange(int toControls) override;
    int ChosenSubsystem() const { return subsystem_; }

protected:
    // The page follows the QC version and the filter's count instead.
    int OwnerChangeCount() override { return 0; }
    void OnRefresh() override;

private:
    SonarIF& sonar_;
    NetworkLinks& links_;
    std::int32_t subsystem_ = 0;
    MessageProcessor::FilterPair filter_;
    std::int32_t qcVersionSeen_ = -1;
    std::uint32_t lastQueryTick_ = 0;
};

} // namespace vantu
