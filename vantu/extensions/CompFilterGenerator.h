#pragma once
// The compensation filter design: from a measured impulse response of the
// sonar (a binary file) to the filter file the sediment classification reads
// as its pre-filter. The filter is the inverse of the response, its gain
// limited, shaped by a raised-cosine band-pass taper, trimmed in time where
// it falls below a fraction of its peak, and normalised.
//
// Impulse response file, little-endian: i32 sample interval (ns; 0 or less
// taken as 1), i32 data format (1 or 9 complex pairs, else real values), i32
// divisor (above 0 divides every value), then f32 values to the end of the
// file, at most 100,000 of them.
//
// Compensation file, text: "%d %d %e\n" with the sample rate in Hz, the
// offset of the filter's peak and the gain, then the values as "%e ", a line
// break after every eighth and one at the end.
//
// User-interface thread only; every transform goes through the object's own
// DSPLibIF.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vantu {

class DSPLibIF;

// What the operator sets; kept in section "SedClasCompGen".
struct CompFilterSettings {
    std::int32_t Freq0 = 1000;  // Hz, where the taper starts rising
    std::int32_t Freq1 = 2000;  // Hz, where it reaches 1
    std::int32_t Freq2 = 10000; // Hz, where it starts falling
    std::int32_t Freq3 = 12000; // Hz, where it is 0 again
    std::string IRFile = "IRFile.Dat";
    std::string CompFile = "CompFile.Dat";
    float MaxGain = 5.0f;          // at most 1: phase and taper only
    std::int32_t Shift = 0;        // samples taken off the peak offset
    std::int32_t TimePercent = 1;  // gating threshold, percent of the peak, 1 .. 99

    static constexpr const char* Section = "SedClasCompGen";
    static constexpr int FileNameMax = 99;
    static constexpr int TimePercentMin = 1;
    static constexpr int TimePercentMax = 99;

    void Load();
    void Save() const;
};

// A measured impulse response as read from its file.
struct ImpulseResponse {
    std::int32_t interval = 1; // ns
    std::int32_t format = 0;
    std::int32_t divisor = 0;
    std::vector<float> values; // pairs for complex formats

    static constexpr int HeaderBytes = 12;
    static constexpr int MaxValues = 100000;

    bool IsComplex() const { return format == 1 || format == 9; }
    // Samples: pairs for complex formats, values otherwise.
    int Samples() const;
};

class CompFilterGenerator {
public:
    enum class Result {
        Ok,
        NoImpulseResponse,  // missing file, short header, no samples, values that are not finite numbers
        TaperNotMonotonic,  // Freq0 .. Freq3 do not rise
        NoFilter,           // the design gave no usable filter (nothing in the band, a failed transform)
        NotWritten,         // the compensation file could not be written
    };
    static constexpr const char* TaperErrorText = "Error Taper Frequencies Not Monotonic";
    static constexpr const char* TaperErrorTitle = "ERROR";
    static constexpr int MaxNormalisationBlock = 65536;

    CompFilterGenerator();
    ~CompFilterGenerator();
    CompFilterGenerator(const CompFilterGenerator&) = delete;
    CompFilterGenerator& operator=(const CompFilterGenerator&) = delete;

    CompFilterSettings settings;

    // Every step below, in order; a failure stops and leaves nothing written.
    // Non-monotonic taper frequencies also raise the operator's box.
    Result Generate();

    // The steps, for the dialog and for checks of each one.
    static bool ParseImpulseResponse(std::span<const std::uint8_t> bytes, ImpulseResponse& out);
    bool ReadImpulseResponse();
    bool ComputeImpulseSpectrum();
    Result ComputeCompensationSpectrum();
    bool ComputeTimeSeries();
    void GateTimeSeries();
    bool Normalise();
    bool WriteCompFile() const;

    // c: the spectra hold 4c bins, the ungated series 8c values.
    int BlockSize() const { return blockSize_; }
    const ImpulseResponse& Response() const { return response_; }
    // Complex bins (pairs), 4c of them.
    const std::vector<float>& ImpulseSpectrum() const { return irSpectrum_; }
    const std::vector<float>& CompensationSpectrum() const { return compSpectrum_; }
    // The filter's real values: after ComputeTimeSeries 8c of them with the
    // peak in the middle, then gated and scaled.
    const std::vector<float>& TimeSeries() const { return series_; }
    float FileGain() const { return fileGain_; }
    // Sample rate of the impulse response (Hz) and of the filter (twice it).
    double SampleRate() const;
    int FilterRate() const;
    // The peak's index less Shift, limited to 0 .. the number of values.
    int PeakOffset() const;

    // Taper bin of a frequency on a grid of `bins` bins over the sample rate.
    static int TaperBin(double frequency, int bins, double sampleRate);
    // Keeps the values from the first above timePercent of the peak (at
    // least 1 %) up to, not including, the last one; nothing is cut when the
    // first value is already above it.
    static void Gate(std::vector<float>& series, int timePercent);
    // A fractional bin truncated and limited to 0 .. bins - 1.
    static int BinIndex(double k, int bins);

private:
    // The response's samples at the start of a zeroed complex block (real
    // samples as real parts).
    void PlaceResponse(std::vector<float>& block) const;

    std::unique_ptr<DSPLibIF> dsp_;
    ImpulseResponse response_;
    int blockSize_ = 0;
    std::vector<float> irSpectrum_;
    std::vector<float> compSpectrum_;
    std::vector<float> series_;
    float fileGain_ = 1.0f;
};

} // namespace vantu
