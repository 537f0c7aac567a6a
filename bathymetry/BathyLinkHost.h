#pragma once
// What the link to the bathymetry processing program uses of the rest of
// the program. The program implements it over its modules; tests give their
// own. Every operation has a neutral answer.

#include <cstdint>
#include <span>

#include "core/NetworkSettings.h"

namespace nerivade {

struct SonarMessage;

class BathyLinkHost {
public:
    virtual ~BathyLinkHost() = default;
    // Posts a message block to the data hub; true when the hub took it
    // (it then owns the block).
    virtual bool PostToDataHub(SonarMessage* /*message*/, int /*source*/) { return false; }
    virtual NetworkSettings LinkTable() const { return NetworkSettings(); }
    // Sonar-on of the live settings of sonar subsystem index 1 or 2.
    virtual bool SonarOn(int /*index*/) const { return false; }
    // TVG and TVG limit of display channel record 2.
    virtual void DisplayTvg(int& tvg, int& limit) const { tvg = 0; limit = 0; }
    virtual float WaterSoundSpeed() const { return 1500.0f; }
    // The admitted topside client kind (0 none, 1 to 8).
    virtual int TopsideClientKind() const { return 0; }
    // Message 3060 (24 bytes) for the results window and 3061 (228 bytes)
    // for the auxiliary sensors dialog, from the reader thread; each is
    // dropped when its window is not open.
    virtual void ProcessorStatus(std::span<const std::uint8_t> /*payload*/) {}
    virtual void SensorStatistics(std::span<const std::uint8_t> /*payload*/) {}
    // The processing program: whether its window exists, and starting it.
    virtual bool ProcessorRunning() const { return true; }
    virtual void StartProcessor() {}
};

} // namespace nerivade
