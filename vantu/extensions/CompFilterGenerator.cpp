/*
 * Turns a measured response into an inverse filter by way of its spectrum and writes the filter as
 * text. Generate runs the steps in a fixed order, because each reads what earlier ones left in the
 * members: the response gives blockSize_ and irSpectrum_, these give compSpectrum_, and that gives
 * series_, which is then gated and scaled in place. The spectra spread 4 * blockSize_ bins over
 * the response's sample rate, while the series comes out at twice that rate. Complex data lies in
 * float vectors as real and imaginary pairs, so n bins take 2n floats.
 */
#include "vantu/extensions/CompFilterGenerator.h"

#include "core/LittleEndian.h"
#include "core/SettingsSection.h"
#include "platform/process/MessageBox.h"
#include "platform/profile/WindowsPath.h"
#include "vantu/DSPLibIF.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>

namespace vantu {

namespace {

using Complex = std::complex<double>;

Complex Bin(const std::vector<float>& block, std::size_t i) { return {block[2 * i], block[2 * i + 1]}; }

void SetBin(std::vector<float>& block, std::size_t i, Complex v)
{
    block[2 * i] = static_cast<float>(v.real());
    block[2 * i + 1] = static_cast<float>(v.imag());
}

// Starts at 2 and doubles: 1 gives 2, 1000 gives 1024, and 1024 stays 1024.
int PowerOfTwoAtLeast(int count)
{
    int c = 2;
    while (c < count)
        c *= 2;
    return c;
}

} // namespace

// The fallbacks repeat the struct's member defaults, so change both together. Numbers are taken as
// read; the steps that use them apply their own limits.
void CompFilterSettings::Load()
{
    nerivade::SettingsSection s;
    nerivade::SettingsOpenSection(s, Section);
    Freq0 = nerivade::SettingsReadInt(s, "Freq0", 1000);
    Freq1 = nerivade::SettingsReadInt(s, "Freq1", 2000);
    Freq2 = nerivade::SettingsReadInt(s, "Freq2", 10000);
    Freq3 = nerivade::SettingsReadInt(s, "Freq3", 12000);
    IRFile = std::string(nerivade::SettingsReadString(s, "IRFile", "IRFile.Dat")).substr(0, FileNameMax);
    CompFile = std::string(nerivade::SettingsReadString(s, "CompFile", "CompFile.Dat")).substr(0, FileNameMax);
    MaxGain = nerivade::SettingsReadFloat(s, "MaxGain", 5.0f);
    Shift = nerivade::SettingsReadInt(s, "Shift", 0);
    TimePercent = nerivade::SettingsReadInt(s, "TimePercent", 1);
}

void CompFilterSettings::Save() const
{
    nerivade::SettingsSection s;
    nerivade::SettingsOpenSection(s, Section);
    nerivade::SettingsWriteInt(s, "Freq0", Freq0);
    nerivade::SettingsWriteInt(s, "Freq1", Freq1);
    nerivade::SettingsWriteInt(s, "Freq2", Freq2);
    nerivade::SettingsWriteInt(s, "Freq3", Freq3);
    nerivade::SettingsWriteString(s, "IRFile", IRFile);
    nerivade::SettingsWriteString(s, "CompFile", CompFile);
    nerivade::SettingsWriteFloat(s, "MaxGain", MaxGain);
    nerivade::SettingsWriteInt(s, "Shift", Shift);
    nerivade::SettingsWriteInt(s, "TimePercent", TimePercent);
}

int ImpulseResponse::Samples() const
{
    const int n = static_cast<int>(values.size());
    return IsComplex() ? n / 2 : n;
}

CompFilterGenerator::CompFilterGenerator() : dsp_(DSPLibIF::Create(0)) {}

CompFilterGenerator::~CompFilterGenerator() = default;

double CompFilterGenerator::SampleRate() const { return 1.0 / (response_.interval * 1e-9); }

// Adding 0.5 before the cast rounds to the nearest Hz: 20000 ns gives 100000. The shortest
// interval, 1 ns, gives 2,000,000,000, which still fits an int.
int CompFilterGenerator::FilterRate() const
{
    return static_cast<int>(1.0 / (response_.interval * 1e-9 * 0.5) + 0.5);
}

int CompFilterGenerator::BinIndex(double k, int bins)
{
    // Written as a negation so that NaN gives 0 as well; casting NaN to int would be undefined.
    if (!(k > 0))
        return 0;
    return k >= bins - 1 ? bins - 1 : static_cast<int>(k);
}

// With 4096 bins over 50000 Hz, 2000 Hz lies at 163.84 and gives bin 163.
int CompFilterGenerator::TaperBin(double frequency, int bins, double sampleRate)
{
    return BinIndex(bins * frequency / sampleRate, bins);
}

bool CompFilterGenerator::ParseImpulseResponse(std::span<const std::uint8_t> bytes, ImpulseResponse& out)
{
    if (bytes.size() < ImpulseResponse::HeaderBytes)
        return false;
    // Filled aside and moved out only at the end, so a rejected file leaves `out` as it was.
    ImpulseResponse r;
    r.interval = std::max(nerivade::LeReadI32(bytes, 0), 1);
    r.format = nerivade::LeReadI32(bytes, 4);
    r.divisor = nerivade::LeReadI32(bytes, 8);
    std::size_t count = std::min<std::size_t>((bytes.size() - ImpulseResponse::HeaderBytes) / 4,
                                              ImpulseResponse::MaxValues);
    // Clears the lowest bit, so that 7 values make 3 pairs and a last real part without its
    // partner is dropped.
    if (r.IsComplex())
        count &= ~std::size_t{1};
    r.values.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        float v = nerivade::LeReadFloat(bytes, ImpulseResponse::HeaderBytes + 4 * i);
        if (r.divisor > 0)
            v /= static_cast<float>(r.divisor);
        // A value that is not a finite number would spread through every bin.
        if (!std::isfinite(v))
            return false;
        r.values[i] = v;
    }
    if (r.Samples() < 1)
        return false;
    out = std::move(r);
    return true;
}

bool CompFilterGenerator::ReadImpulseResponse()
{
    std::ifstream in(platform::profile::NativePath(settings.IRFile), std::ios::binary);
    if (!in)
        return false;
    // Room for the header and MaxValues floats, 400,012 bytes; a longer file is read no further,
    // and gcount trims the buffer for a shorter one.
    std::vector<std::uint8_t> bytes(ImpulseResponse::HeaderBytes + 4 * std::size_t{ImpulseResponse::MaxValues});
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return ParseImpulseResponse(bytes, response_);
}

// The block must already be zeroed and hold at least 2 * Samples() floats: nothing checks its
// size, and real samples leave the imaginary parts untouched.
void CompFilterGenerator::PlaceResponse(std::vector<float>& block) const
{
    if (response_.IsComplex()) {
        std::copy(response_.values.begin(), response_.values.end(), block.begin());
        return;
    }
    for (std::size_t i = 0; i < response_.values.size(); ++i)
        block[2 * i] = response_.values[i];
}

bool CompFilterGenerator::ComputeImpulseSpectrum()
{
    const int m = response_.Samples();
    blockSize_ = PowerOfTwoAtLeast(m);
    // Zero padding to at least four times the response length samples its spectrum on a finer
    // grid: 1000 samples give a blockSize_ of 1024 and 4096 bins.
    const int bins = 4 * blockSize_;
    irSpectrum_.assign(2 * std::size_t(bins), 0.0f);
    PlaceResponse(irSpectrum_);
    return dsp_ && dsp_->ComplexFftForwardFloat(irSpectrum_.data(), irSpectrum_.data(), bins);
}

CompFilterGenerator::Result CompFilterGenerator::ComputeCompensationSpectrum()
{
    const int bins = 4 * blockSize_;
    compSpectrum_.assign(2 * std::size_t(bins), 0.0f);
    const double fs = SampleRate();
    const int k0 = TaperBin(settings.Freq0, bins, fs);
    const int k1 = TaperBin(settings.Freq1, bins, fs);
    const int k2 = TaperBin(settings.Freq2, bins, fs);
    const int k3 = TaperBin(settings.Freq3, bins, fs);
    // Bins are compared, not frequencies, so two frequencies that share a bin pass and that slope
    // simply has no width.
    if (k1 < k0 || k2 < k1 || k3 < k2) {
        platform::process::MessageBox(TaperErrorText, TaperErrorTitle);
        return Result::TaperNotMonotonic;
    }
    double peak = 0;
    // The reference level comes from the tapered band alone; k3 is left out because its weight
    // would be 0.
    for (int i = k0; i < k3; ++i)
        peak = std::max(peak, std::abs(Bin(irSpectrum_, std::size_t(i))));
    if (peak == 0)
        peak = 1;
    // Holds the limit to 1 .. 100; a NaN fails the comparison and gives 1.
    const double gain = settings.MaxGain >= 1.0f ? std::min(double(settings.MaxGain), 100.0) : 1.0;
    for (int i = k0; i < k3; ++i) {
        // Half a cosine on each slope: h is 0 at k0, 0.5 halfway and reaches 1 at k1, then falls
        // the same way from k2. When two edges are equal no bin falls in that slope, so its
        // division by zero is never reached.
        double h = 1;
        if (i < k1)
            h = (std::cos(double(k1 - i) / (k1 - k0) * std::numbers::pi) + 1) / 2;
        else if (i >= k2)
            h = (std::cos(double(i - k2) / (k3 - k2) * std::numbers::pi) + 1) / 2;
        const Complex s = Bin(irSpectrum_, std::size_t(i));
        double a = std::abs(s);
        if (a == 0)
            a = 1;
        // The bin's level relative to the peak, kept from going below 1 / gain. With a gain of 5,
        // a bin at half the peak is raised 2 times, while one at a tenth is raised 5 times, not
        // 10.
        const double r = std::max(a / peak, 1 / gain);
        // conj(s) / a has magnitude 1 and the opposite phase, so it cancels the response's phase;
        // dividing by r evens out the level.
        SetBin(compSpectrum_, std::size_t(i), h * std::conj(s) / (a * r));
    }
    return Result::Ok;
}

bool CompFilterGenerator::ComputeTimeSeries()
{
    const int bins = 4 * blockSize_;
    // Twice the bins at the same spacing doubles the sample rate of the series.
    const int n = 2 * bins;
    std::vector<float> block(2 * std::size_t(n), 0.0f);
    for (int i = 0; i < bins; ++i) {
        const Complex v = Bin(compSpectrum_, std::size_t(i));
        SetBin(block, std::size_t(i), v);
        // Mirroring the conjugate into the upper half makes the inverse transform real, so the
        // imaginary parts can be dropped below. Bin 0 has no mirror, and the middle bin stays 0.
        if (i > 0)
            SetBin(block, std::size_t(n - i), std::conj(v));
    }
    if (!dsp_ || !dsp_->ComplexFftInverseFloat(block.data(), block.data(), n))
        return false;
    // The impulse in the middle of the series.
    series_.resize(std::size_t(n));
    // The transform puts time 0 at index 0; reading from `bins` onward moves it to the middle and
    // keeps the part before time 0 in one piece for gating.
    for (int j = 0; j < n; ++j)
        series_[std::size_t(j)] = block[2 * std::size_t((bins + j) % n)];
    return true;
}

void CompFilterGenerator::GateTimeSeries() { Gate(series_, settings.TimePercent); }

void CompFilterGenerator::Gate(std::vector<float>& series, int timePercent)
{
    float peak = 0;
    for (float v : series)
        peak = std::max(peak, std::fabs(v));
    const double threshold = peak * std::max(timePercent / 100.0, 0.01);
    int j0 = -1, j1 = -1;
    for (int j = 0; j < int(series.size()); ++j) {
        if (std::fabs(series[std::size_t(j)]) > threshold) {
            if (j0 < 0)
                j0 = j;
            j1 = j;
        }
    }
    // For 0, 0.5, 1, 0.5, 0 at 10 percent, j0 is 1 and j1 is 3, leaving 0.5, 1. An all-zero
    // series, or one with a single value above the threshold, stays whole.
    if (j0 > 0 && j0 < j1)
        series = std::vector<float>(series.begin() + j0, series.begin() + j1);
}

// Runs the filter against the response to measure the result, then scales series_ and sets
// fileGain_. It needs the gated series, since the gating changes both the length and the levels.
bool CompFilterGenerator::Normalise()
{
    if (!dsp_)
        return false;
    const int m = response_.Samples();
    const int q = static_cast<int>(series_.size());
    // The largest block keeps the final 4E-point transform within the
    // library's lengths; it still holds the response (at most 100,000
    // samples) and the longest filter (2E values).
    int e = 2;
    while (e <= std::max(m, q / 2) && e < MaxNormalisationBlock)
        e *= 2;
    // With 1000 samples and 8192 filter values, e ends at 8192 and E is 65536.
    const int E = std::max(8 * e, 4096);
    std::vector<float> response(2 * std::size_t(E), 0.0f);
    PlaceResponse(response);
    // Sized for the 4 * E point inverse at the end; the filter occupies only the start, and the
    // rest must be zero.
    std::vector<float> chain(8 * std::size_t(E), 0.0f);
    for (int i = 0; i < q; ++i)
        chain[2 * std::size_t(i)] = series_[std::size_t(i)];
    // The filter has twice the response's rate, so its transform is twice as long. Both then have
    // the same bin spacing, and bin i means the same frequency in each.
    if (!dsp_->ComplexFftForwardFloat(response.data(), response.data(), E)
        || !dsp_->ComplexFftForwardFloat(chain.data(), chain.data(), 2 * E))
        return false;
    dsp_->ComplexMultiplyFloat(chain.data(), response.data(), chain.data(), E);

    // The level of the flat part of the band.
    const double interval = response_.interval * 1e-9;
    const int b1 = BinIndex(double(E) * settings.Freq1 * interval, E);
    const int b2 = BinIndex(double(E) * settings.Freq2 * interval, E);
    double level = 0;
    for (int i = b1; i <= b2; ++i)
        level += std::abs(Bin(chain, std::size_t(i)));
    level = b2 >= b1 ? level / (b2 - b1 + 1) : 0;
    if (level == 0)
        level = 1;

    // Keeping only the lower E bins drops the mirrored half, so the inverse gives a complex signal
    // whose magnitude is the envelope. The longer transform also samples that envelope more
    // finely, so its peak is missed by less.
    std::fill(chain.begin() + 2 * std::ptrdiff_t(E), chain.end(), 0.0f);
    if (!dsp_->ComplexFftInverseFloat(chain.data(), chain.data(), 4 * E))
        return false;
    double p = 0;
    for (int i = 0; i < 4 * E; ++i)
        p = std::max(p, std::abs(Bin(chain, std::size_t(i))));
    if (p == 0)
        p = 1;
    // The scale and the file gain multiply to 32767 / level, so p cancels between them. With p = 2
    // and level = 4, the values are scaled by 4095.875 and the gain is 2.
    const float scale = static_cast<float>(32767.0 / (4 * p));
    for (float& v : series_)
        v *= scale;
    fileGain_ = static_cast<float>(4 * p / level);
    return true;
}

// The first of several equal peaks wins, and an empty series gives 0. The subtraction is done in
// long long because an extreme Shift would overflow an int.
int CompFilterGenerator::PeakOffset() const
{
    int peak = 0;
    for (int i = 1; i < int(series_.size()); ++i)
        if (std::fabs(series_[std::size_t(i)]) > std::fabs(series_[std::size_t(peak)]))
            peak = i;
    const long long offset = static_cast<long long>(peak) - settings.Shift;
    return static_cast<int>(std::clamp<long long>(offset, 0, static_cast<long long>(series_.size())));
}

bool CompFilterGenerator::WriteCompFile() const
{
    const std::string path = platform::profile::NativePath(settings.CompFile);
    if (settings.CompFile.empty())
        return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fprintf(f, "%d %d %e\n", FilterRate(), PeakOffset(), double(fileGain_)) > 0;
    for (std::size_t i = 0; ok && i < series_.size(); ++i) {
        ok = std::fprintf(f, "%e ", double(series_[i])) > 0;
        if (ok && i % 8 == 7)
            ok = std::fputc('\n', f) != EOF;
    }
    ok = ok && std::fputc('\n', f) != EOF;
    // The close comes first in the expression so that it runs even after a failed write; buffered
    // data may fail to reach the disk only here.
    ok = std::fclose(f) == 0 && ok;
    // A filter cut short is no filter.
    if (!ok) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    return ok;
}

// Clears the earlier results first, so the accessors show no old spectra after a failure. The
// response itself is replaced only when a new file parses.
CompFilterGenerator::Result CompFilterGenerator::Generate()
{
    irSpectrum_.clear();
    compSpectrum_.clear();
    series_.clear();
    blockSize_ = 0;
    fileGain_ = 1.0f;
    if (!ReadImpulseResponse())
        return Result::NoImpulseResponse;
    if (!ComputeImpulseSpectrum())
        return Result::NoFilter;
    if (const Result r = ComputeCompensationSpectrum(); r != Result::Ok)
        return r;
    if (!ComputeTimeSeries())
        return Result::NoFilter;
    GateTimeSeries();
    if (!Normalise())
        return Result::NoFilter;
    // Nothing in the band (or values beyond the numbers) is no filter to use.
    const bool usable = std::isfinite(fileGain_)
                        && std::all_of(series_.begin(), series_.end(), [](float v) { return std::isfinite(v); })
                        && std::any_of(series_.begin(), series_.end(), [](float v) { return v != 0.0f; });
    // Checked before the file is opened, because opening it for writing would already empty an
    // earlier filter.
    if (!usable)
        return Result::NoFilter;
    return WriteCompFile() ? Result::Ok : Result::NotWritten;
}

} // namespace vantu
