#pragma once
// The sediment classification's ping processing, an observer of the data
// hub. Every sonar data message of the chosen channel is compressed with the
// compensation filter of the filter file, split into frequency bands,
// oversampled on request, tracked for the seabed and freed of swell; the
// traces go into the extension's trace cache and come out again as further
// data channels: 8 the blended trace (the chosen bands one after another),
// 9 the processed full band, 10 and up the single bands. They are handed to
// the hub's Dispatch at once (source SedClassSource), so every observer of
// the data hub sees them like sonar data.

#include "core/MessageObserver.h"
#include "vantu/DSPLibIF.h"
#include "vantu/extensions/SedClassSettings.h"

#include <complex>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace nerivade {
struct SonarDataHeader;
}

namespace vantu {

class SedClassIF;
class SedClassTrace;

class SedClassProc : public nerivade::MessageObserver {
public:
    // The source id of the messages the processor hands to the hub.
    static constexpr int SedClassSource = 7;
    static constexpr int FirstOutputChannel = 8;
    static constexpr int Traces = 22;
    // Configure's status codes.
    enum Status : int {
        ToConfigure = 0,
        Configured = 1,
        BadInterval = -1,
        BadLength = -4,
        TransformTooLong = -5,
        NoTransformFitsFile = -6,
        FileTooLong = -7,
        NoLibrary = -8,
        TransformFailed = -9,
    };
    static constexpr int MaxFileValues = 1000001;
    static constexpr int MaxWindowSamples = 10000;

    // The compensation filter of a filter file: the values at rate R, the
    // offset of its peak and its gain.
    struct FilterFile {
        double rate = 0;
        double offset = 0;
        double gain = 1;
        std::vector<float> values;
    };

    explicit SedClassProc(SedClassIF& extension);
    ~SedClassProc() override;

    void OnMessage(nerivade::SonarMessage* message, int source, int value) override;

    // New copies of the settings blocks whose change count moved; a new
    // processing block also asks for a new configuration.
    void RefreshSettings();
    void ProcessPing(const nerivade::SonarMessage* message);
    // Prepares filter spectrum, band taper and transform sizes for a sample
    // interval (ns); the new status.
    int Configure(double interval);
    // An empty path, a file that does not open or a bad first line give no
    // values and gain 1.
    static FilterFile ReadFilterFile(const std::string& path);
    static FilterFile ParseFilterText(const char* text, std::size_t size);

    int GetStatus() const { return status_; }
    // Why the processor is not configured ("" while it is, or not yet tried).
    const std::string& StatusReason() const { return reason_; }
    int TransformExponent() const { return l0_; }
    int FilterLength() const { return n_; }
    // Output trace k (0 blended, 1 full band, 2 .. bands), complex.
    const std::vector<std::complex<float>>& Trace(int k) const { return traces_[static_cast<std::size_t>(k)]; }
    int WindowStartSample() const { return windowStart_; }
    int SwellShift() const { return shift_; }
    int ProcessingDisplay() const { return display_; }
    // The display that TrackSeabed and the blended trace's gain read; by
    // default the one before the last of the displays in use.
    void SetProcessingDisplay(int index) { display_ = index; }

private:
    void ProcessBlocks(const nerivade::SonarDataHeader& h, std::span<const std::uint8_t> samples);
    void TrackSeabed();
    void BuildBlendedTrace();
    // The message of trace k as channel `channel`, its samples also into
    // the cache entry; null when the trace is empty or memory lacks.
    nerivade::SonarMessage* EmitBandMessage(const nerivade::SonarMessage* source, int channel, int k,
                                            const SedClassTrace* entry);
    // The P x M0 block in inverse_ back to time; `count` floats from e0 x P
    // x 2 on go to trace k at float `written`. False when the transform failed.
    bool InverseInto(int k, int written, int count);
    void ResetBuffers();
    int BandCount() const;
    // Refuses the configuration: the status, its reason, one diagnostic.
    int Refuse(int status, const std::string& reason);

    SedClassIF& extension_;
    std::unique_ptr<DSPLibIF> dsp_;
    int status_ = ToConfigure;
    std::string reason_;
    int l0_ = 0;
    int n_ = 0;
    double gain_ = 1;
    double interval_ = 0;
    double fs_ = 0;
    int s0_ = 0;
    int e0_ = 0;
    int nb_ = 0;
    int p_ = 1;       // interpolation factor applied
    int format_ = 0;  // of the ping in hand
    std::vector<std::complex<float>> filter_;
    std::vector<float> taper_;
    std::vector<std::complex<float>> forward_;
    std::vector<std::complex<float>> inverse_;
    std::vector<std::complex<float>> spectrum_;
    std::vector<std::vector<std::complex<float>>> traces_;
    float depth_ = 0;
    float seabed_ = 0;
    int shift_ = 0;
    int windowStart_ = 0;
    SedClassProcessingSettings processing_;
    SedClassDisplaySettings displaySettings_;
    int processingCount_ = -1;
    int displayCount_ = -1;
    int display_ = -1;
};

} // namespace vantu
