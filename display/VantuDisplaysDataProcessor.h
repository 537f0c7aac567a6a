#pragma once

#include <array>
#include <memory>

#include "core/MessageObserver.h"

namespace nerivade {

class DisplayParameterStore;
class MessageProcessor;
class VantuDisplayChannelProcessor;
class VantuBathyProcessor;

// The data hub's observer that turns sonar data into display material: each
// data message goes to the channel processors of the display channels that
// show its channel, bathymetry results to the bathymetry processor and the
// sonar's system configuration to the configuration holder and check.
class VantuDisplaysDataProcessor : public MessageObserver {
public:
    // Registers on the data hub when one is given.
    VantuDisplaysDataProcessor(DisplayParameterStore& store, MessageProcessor* dataHub);
    ~VantuDisplaysDataProcessor() override;
    VantuDisplaysDataProcessor(const VantuDisplaysDataProcessor&) = delete;
    VantuDisplaysDataProcessor& operator=(const VantuDisplaysDataProcessor&) = delete;

    void OnMessage(SonarMessage* message, int source, int value) override;

    VantuDisplayChannelProcessor& Channel(int index) { return *channels_[static_cast<std::size_t>(index & 3)]; }
    VantuBathyProcessor& Bathy() { return *bathy_; }

private:
    void OnSonarData(const SonarMessage* message, int source);

    DisplayParameterStore& store_;
    MessageProcessor* dataHub_;
    std::array<std::unique_ptr<VantuDisplayChannelProcessor>, 4> channels_;
    std::unique_ptr<VantuBathyProcessor> bathy_;
};

} // namespace nerivade
