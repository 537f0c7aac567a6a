#pragma once
// The display pipeline on the data hub: every sonar data message is routed
// by channel key to the displays that show it, and each display's chain
// (normalisation, gain, direct-path removal, DC and median filters, bottom
// tracking, TVG, heave shift, reflection coefficient, dual pairing) turns it
// into one SonarDataCacheElement for the printers and the display queue.
// Two summers build channels 50 and 51 from several inputs, and the water
// sound speed follows the sensor messages. Everything runs on the hub's
// thread; the display records are written under the store's lock.

#include "core/MessageObserver.h"
#include "vantu/DisplayProcessingParameters.h"
#include "vantu/GeneralSettings.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace vantu {

class DisplayParameterStore;
struct SonarDataCacheElement;
class VantuDisplaysDataProcessor;

// What the pipeline reads of the rest of the program; a missing one does
// nothing (or, for the range conversions, takes the value as samples).
struct DisplayPipelineSources {
    std::function<GeneralSettingsFields()> General;
    // Stores the sensor's sound speed and counts a settings change.
    std::function<void(int metresPerSecond)> SetWaterSoundSpeed;
    // The index of the configured subsystem numbered `subsystem` and its
    // channel offset, or -1.
    std::function<int(int subsystem, int* channelOffset)> FindSubsystem;
    std::function<void(const SonarDataCacheElement&)> Print;
    // Playback of a recording is running.
    std::function<bool()> IsPlayback;
    // Display 0's reflection coefficient for the status readouts.
    std::function<void(float)> PublishReflection;
    std::function<int(const DisplayProcessingParameters&, double)> UserUnitsToSample;
    std::function<double(const DisplayProcessingParameters&, double)> SampleToUserUnits;
    std::function<void(VantuDisplaysDataProcessor&)> Attach;
    std::function<void(VantuDisplaysDataProcessor&)> Detach;
};

// Sums the i16 samples of several channels of one ping into one line.
class ChannelSummer {
public:
    // Offers a data message (payload = ping header and samples). True when
    // the sum is complete: Output() then holds the summed payload.
    bool Offer(std::span<const std::uint8_t> payload, int channel, std::uint32_t mask);
    std::span<const std::uint8_t> Output() const { return output_; }

private:
    std::uint32_t received_ = 0;
    std::int32_t ping_ = 0;
    std::int16_t format_ = 0;
    std::int32_t payloadBytes_ = -1;
    std::int32_t samples_ = 0;
    std::vector<float> sum_;
    std::vector<std::uint8_t> output_;
};

class VantuDisplayChannelProcessor {
public:
    static constexpr int HeaveHistory = 500;

    VantuDisplayChannelProcessor(DisplayParameterStore& store, const DisplayPipelineSources& sources, int display);
    virtual ~VantuDisplayChannelProcessor();
    VantuDisplayChannelProcessor(const VantuDisplayChannelProcessor&) = delete;
    VantuDisplayChannelProcessor& operator=(const VantuDisplayChannelProcessor&) = delete;

    // One side of one ping: `header` the 240-byte ping header, `samples` the
    // bytes after it. A finished line goes to the printers and the queue.
    void Process(std::span<const std::uint8_t> header, std::span<const std::uint8_t> samples, bool firstSide);

    // Moves TVGStart to the bottom found in the processed samples.
    virtual void TrackBottom(SonarDataCacheElement& element, int display);

    // Lines waiting for room in the display queue during playback (0 or 1).
    int Held() const { return held_ ? 1 : 0; }
    // Puts a held line when the queue has room again.
    void RetryHeld();

    float SmoothedReflection() const { return reflection_; }

private:
    int ToSample(double value) const;
    double ToUnits(double sample) const;
    void Normalise(std::span<const std::uint8_t> header, std::span<const std::uint8_t> samples, int side);
    double Convert(std::span<const std::uint8_t> header, std::span<const std::uint8_t> samples, int side);
    void RemoveDirectPath();
    void DcFilter();
    void MedianFilter();
    void Tvg(std::uint8_t* out, int n, int startDepth);
    void HeaveShift(std::uint8_t* buffer, int n, int heaveSamples) const;
    void ReflectionCoefficient(std::span<const std::uint8_t> header, std::span<const std::uint8_t> samples);
    void Queue();

    DisplayParameterStore& store_;
    const DisplayPipelineSources& sources_;
    int display_;
    int side_ = 0;
    DisplayProcessingParameters copy_;
    std::unique_ptr<SonarDataCacheElement> element_;
    std::unique_ptr<SonarDataCacheElement> held_;
    unsigned filled_ = 0;
    std::array<std::int32_t, HeaveHistory> heave_{};
    double heaveSum_ = 0;
    int heaveEntered_ = -1;
    int heaveWindow_ = 0;
    double heaveReference_ = 0;
    float reflection_ = 0;
    unsigned toMeasure_ = 0;
    int count_ = 0;
    int startDepth_ = 0;
    int sediment_ = 1500;
    std::vector<float> processed_;
    std::vector<float> unfiltered_;
    std::vector<std::uint8_t> ungained_;
    std::vector<float> directPath_;
    // The TVG's gains below the bottom, kept while its factor and limit stay.
    std::vector<double> tvgPowers_;
    double tvgFactor_ = 0;
    double tvgLimit_ = 0;
    int tvgCap_ = -1;
    int tvgSteps_ = 0;
};

class VantuDisplaysDataProcessor : public nerivade::MessageObserver {
public:
    static constexpr int Displays = 10;
    static constexpr int SummedKey0 = 50;
    static constexpr int QualityKeyBase = 52;

    // Builds the summers and the ten channel processors and attaches.
    VantuDisplaysDataProcessor(DisplayParameterStore& store, DisplayPipelineSources sources);
    // Detaches first.
    ~VantuDisplaysDataProcessor() override;
    VantuDisplaysDataProcessor(const VantuDisplaysDataProcessor&) = delete;
    VantuDisplaysDataProcessor& operator=(const VantuDisplaysDataProcessor&) = delete;

    // The program's sources: the settings singletons, the printers, the
    // recorder's playback state and the data hub.
    static DisplayPipelineSources ProgramSources();

    void OnMessage(nerivade::SonarMessage* message, int source, int value) override;

    // The channel key of a data message: QC messages (command type 5) of a
    // configured subsystem's channels 0 and 1 give 52 + 2 x index + channel,
    // other messages the channel byte plus the subsystem's offset or, for an
    // unconfigured subsystem, the header's channel number; -1 none.
    static int RouteKey(int commandType, int channelByte, std::int32_t headerChannel, int subsystemIndex, int offset);
    // 1 when a display with this record shows `key` as its first side, 2 as
    // its second (the dual partner), 0 not at all.
    static int RouteSide(const DisplayProcessingParameters& record, int key);

    // Calls Process of every display showing `key` (either side).
    void RouteToDisplays(std::span<const std::uint8_t> payload, int key);

    // Lines held back in playback because the display queue is full: the
    // recorder reads no further while this is not 0.
    int HeldLines() const;

    VantuDisplayChannelProcessor& Channel(int display) { return *channels_[static_cast<std::size_t>(display)]; }

private:
    void OnData(nerivade::SonarMessage* message);
    void OnSensor(nerivade::SonarMessage* message);

    DisplayParameterStore& store_;
    DisplayPipelineSources sources_;
    std::array<ChannelSummer, 2> summers_;
    std::array<std::unique_ptr<VantuDisplayChannelProcessor>, Displays> channels_;
    int speedDiffers_ = 0;
};

} // namespace vantu
