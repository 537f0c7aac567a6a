/*
 * Supplies what the printing and image capture tests feed in: a host whose answers come from
 * public fields a test can change, and display lines filled from a formula. The constant-value
 * helpers go through Line, so byte count, channel and interval are set in one place, and the
 * printer messages take ownership of the lines they wrap.
 */
#pragma once
// Lines and hosts for the printing and image capture tests.

#include <cstdint>
#include <memory>

#include "display/DisplayMessage.h"
#include "recording/PrintHost.h"
#include "recording/PrinterMessage.h"

namespace nerivade::test {

class PrintTestHost : public PrintHost {
public:
    int SystemType() const override { return systemType; }
    int PortAccessMode() const override { return portAccess; }
    float WaterSoundSpeed() const override { return 1500.0f; }
    // A slot outside 0 to 2 answers false instead of reading past the array.
    bool SonarOn(int slot) const override { return slot >= 0 && slot < 3 && sonarOn[slot]; }
    DisplayParameterStore* DisplayStore() override { return store; }

    int systemType = 20;
    int portAccess = 1;
    bool sonarOn[3] = {false, false, false};
    // Not owned here; DisplayStore returns null until a test points this at a store that outlives
    // its use.
    DisplayParameterStore* store = nullptr;
};

// A display line of `samples` bytes: value(i) for sample i.
template <typename F>
std::unique_ptr<DisplayMessage> Line(int displayChannel, int samples, F value, std::uint32_t intervalNs = 400000)
{
    auto line = std::make_unique<DisplayMessage>(samples);
    line->sampleCount = samples;
    line->displayBytes.assign(static_cast<std::size_t>(samples), 0);
    // The cast keeps the low eight bits: 256 is stored as 0, and -1 as 255.
    for (int i = 0; i < samples; ++i)
        line->displayBytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value(i));
    line->displayChannel = displayChannel;
    line->header.ChannelNumber = displayChannel;
    line->header.SampleIntervalInNS = intervalNs;
    return line;
}

inline std::unique_ptr<DisplayMessage> FlatLine(int displayChannel, int samples, int value)
{
    return Line(displayChannel, samples, [value](int) { return value; });
}

// Both sides share one display channel; the order of the two lines tells port from starboard.
inline std::unique_ptr<PrinterMessage> Pair(int displayChannel, int samples, int port, int starboard)
{
    return std::make_unique<PrinterMessage>(FlatLine(displayChannel, samples, port),
                                            FlatLine(displayChannel, samples, starboard));
}

inline std::unique_ptr<PrinterMessage> Single(int displayChannel, int samples, int value)
{
    return std::make_unique<PrinterMessage>(FlatLine(displayChannel, samples, value));
}

} // namespace nerivade::test
