#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/SonarDataHeader.h"
#include "display/CoverageTrack.h"
#include "display/DisplayProcessingParameters.h"

namespace nerivade {

class DisplayMessage;
class DisplayParameterStore;

// Turns the raw samples of one display channel's lines into display lines:
// float lines in display units (0..255 is the display range), 8-bit display
// bytes with gain, time-varied gain and compression, and raw display bytes.
// On the way it normalises gains, estimates TVG, removes the direct path,
// tracks the bottom and corrects heave; side-scan pings are assembled from
// their port and starboard halves. Runs on the data hub's thread only.
class VantuDisplayChannelProcessor {
public:
    static constexpr float kNoEstimate = -100000.0f;
    static constexpr int kMaxSamples = 500000;

    explicit VantuDisplayChannelProcessor(DisplayParameterStore& store);
    virtual ~VantuDisplayChannelProcessor();
    VantuDisplayChannelProcessor(const VantuDisplayChannelProcessor&) = delete;
    VantuDisplayChannelProcessor& operator=(const VantuDisplayChannelProcessor&) = delete;

    // Entry of the display data processing: one data line shown on this
    // display channel. `header` carries the display-channel key.
    void HandleLine(int displayChannel, const SonarDataHeader& header, const std::uint8_t* samples,
                    int sampleBytes, int source);
    void ProcessSingleLine(int displayChannel, SonarDataHeader& header, const std::uint8_t* samples,
                           int sampleBytes, int source);
    void ProcessDualLine(int displayChannel, SonarDataHeader& first, const std::uint8_t* firstSamples,
                         int firstBytes, SonarDataHeader& second, const std::uint8_t* secondSamples,
                         int secondBytes, int source);

    // Pipeline steps (side 0 port or single, 1 starboard).
    float ConvertLine(const DisplayProcessingParameters& parameters, const SonarDataHeader& header,
                      const std::uint8_t* samples, int sampleBytes, int side);
    void AutoGain(const SonarDataHeader& header, const std::uint8_t* samples, int sampleBytes, int side);
    float EstimateTvgSingle() const;
    float EstimateTvgDual() const;
    void RemoveDirectPath(int side);
    void ApplyTvg(std::uint8_t* destination, int side);
    void ApplyCompression(std::uint8_t* bytes, int count, int side);
    void CorrectHeave(const SonarDataHeader& header, std::uint8_t* bytes, int count);

    virtual void TrackBottomPlain(DisplayMessage& line, int displayChannel, int side);
    virtual void TrackBottomPaired(DisplayMessage& line, int displayChannel, int side);
    virtual void TrackBottomSingle(DisplayMessage& line, int displayChannel);

    void BuildCoverageRecord(const DisplayMessage& first, const DisplayMessage* second,
                             const DisplayProcessingParameters& parameters);

    // Views of the working state, for the display window's diagnostics and tests.
    DisplayProcessingParameters& Parameters() { return parameters_; }
    const std::vector<float>& FloatLine(int side) const { return floatLine_[side & 1]; }
    const std::vector<std::uint8_t>& RawBytes(int side) const { return rawBytes_[side & 1]; }
    float PeakLevel(int side) const { return peakLevel_[side & 1]; }
    int HeaveAverage() const { return heaveAverage_; }
    void SetLineStart(int startSample) { lineStart_ = startSample; }
    const CoverageTrack& Coverage() const { return coverage_; }

private:
    struct SampleLayout;

    int SystemType() const;
    void Refresh(int displayChannel);
    void StoreMeasured(int displayChannel, float sampleRate, float soundSpeed);
    void Normalise(int displayChannel, const SonarDataHeader* const* headers,
                   const std::uint8_t* const* samples, const int* bytes, int sides);
    void ContinuousNormalise(int displayChannel, float peak);
    void UseTvgEstimate(int displayChannel, float estimate, bool pair);
    void SetBottom(int displayChannel, float tvgStart);
    void ClearTrackerReset(int displayChannel);
    float SmoothBottom(int bottom);
    void UpdateHeaveAverage();
    void SearchBottom(const std::vector<float>& line, int start, int end, float threshold, float floor,
                      int& index, bool& found) const;
    // The side's line of `count` samples, over buffers the views gave back
    // where there are any. `overwritten`: the caller writes all the line's
    // bytes before reading any, so reused buffers need not be cleared first.
    DisplayMessage* TakeLine(int side, int count, bool overwritten);
    void FillLine(DisplayMessage& line, const SonarDataHeader& header, float scale, int source, int mark,
                  int displayChannel);
    float BottomLevel(const DisplayMessage& line, const SonarDataHeader& header, const std::uint8_t* samples,
                      int count);
    void Print(int displayChannel, DisplayMessage* first, DisplayMessage* second, bool marked, int source);
    void Capture(int captureChannel, DisplayMessage* first, DisplayMessage* second);
    void PostLines(DisplayMessage* first, DisplayMessage* second);

    DisplayParameterStore& store_;
    std::array<std::unique_ptr<DisplayMessage>, 2> lines_;
    DisplayProcessingParameters parameters_;
    int displayChannel_ = 0;
    int lastMark_ = 0;
    int lineStart_ = 0;
    std::array<int, 20> bottomHistory_{};
    int bottomIndex_ = -20;
    std::array<int, 500> heaveRing_{};
    std::int64_t heaveSum_ = 0;
    std::int64_t heaveCount_ = 0;
    int heaveWindow_ = 0;
    int heaveAverage_ = 0;
    std::int64_t printPing_ = 0;
    int printFailures_ = 0;
    float previousBottomLevel_ = 0.0f;
    std::array<float, 2> peakLevel_{};
    std::array<std::vector<float>, 2> floatLine_;
    std::array<std::vector<std::uint8_t>, 2> rawBytes_;
    std::array<std::vector<float>, 2> directPathAverage_;
    // The TVG gain ramp of each side: d^0 .. d^steps as floats.
    struct TvgRamp {
        double factor = 0.0;
        long long steps = -1;
        std::vector<float> gains;
    };
    std::array<TvgRamp, 2> tvgRamp_;
    // The compression curve of each side as a byte map.
    struct CompressionMap {
        int curve = 0;  // 0: not made yet (curve 0 needs no map)
        std::array<std::uint8_t, 256> bytes{};
    };
    std::array<CompressionMap, 2> compressionMap_;
    CoverageTrack coverage_;
};

} // namespace nerivade
