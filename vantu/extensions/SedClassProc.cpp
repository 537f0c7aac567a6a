/*
 * Turns the pings of one sonar channel into filtered, band-split traces and sends them on as new
 * data messages. OnMessage picks the pings and refreshes the settings; ProcessPing configures when
 * the settings or the sample interval changed. ProcessBlocks then filters the ping block by block
 * in the frequency domain into traces_, TrackSeabed shifts these, BuildBlendedTrace strings the
 * chosen ones together and EmitBandMessage packs them, and that order matters because the later
 * steps read what the earlier ones left in traces_. status_ gates the path: a negative value stops
 * further pings until the processing settings change.
 */
#include "vantu/extensions/SedClassProc.h"

#include "core/MessageDiagnostics.h"
#include "core/MessageTypes.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "core/acquisition/MessageProcessor.h"
#include "platform/profile/WindowsPath.h"
#include "vantu/DisplayParameterStore.h"
#include "vantu/GeneralSettings.h"
#include "vantu/extensions/SedClassIF.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <numbers>
#include <sstream>
#include <string>

namespace vantu {

using namespace nerivade;

namespace {

constexpr int PayloadHeader = static_cast<int>(SonarDataHeader::Size);
// The weighting exponent stays where 2^e is finite in single precision and
// fits the header's 16-bit field.
constexpr int MaxExponent = 120;

float* Floats(std::vector<std::complex<float>>& v) { return reinterpret_cast<float*>(v.data()); }

// The next whitespace-separated token of at most 63 characters; false at the
// end or for a longer token.
bool NextToken(std::istream& in, std::string& token)
{
    token.clear();
    int c = in.get();
    while (c != EOF && std::isspace(c))
        c = in.get();
    while (c != EOF && !std::isspace(c)) {
        // The 64th character ends the read with the rest of the token still in the stream, so
        // callers stop reading at false instead of asking for another token.
        if (token.size() >= 63)
            return false;
        token.push_back(static_cast<char>(c));
        c = in.get();
    }
    return !token.empty();
}

// A number as "%f" reads it: its leading part; `whole` tells whether the
// token held nothing else (else the next read fails). Values that are not
// finite are refused.
bool ToNumber(const std::string& token, double& value, bool& whole)
{
    char* end = nullptr;
    value = std::strtod(token.c_str(), &end);
    if (end == token.c_str() || !std::isfinite(value))
        return false;
    // "1.5abc" gives 1.5 with whole false: the value still counts, and the caller's next read is
    // the one that fails.
    whole = *end == '\0';
    return true;
}

SedClassProc::FilterFile ParseFilter(std::istream& in)
{
    SedClassProc::FilterFile f;
    // The first line alone holds rate, offset and gain.
    std::string line;
    // Up to 255 characters are taken. A longer line returns the default FilterFile, whose empty
    // values mean "no filter" to Configure. A '\r' before the line end does no harm, since
    // NextToken treats it as white space.
    for (int c = in.get(); c != EOF && c != '\n'; c = in.get()) {
        if (line.size() >= 255)
            return f;
        line.push_back(static_cast<char>(c));
    }
    std::istringstream first(line);
    std::string token;
    double head[3] = {};
    bool whole = true;
    for (double& v : head)
        if (!whole || !NextToken(first, token) || !ToNumber(token, v, whole))
            return f;
    // Text stuck to the third number must not stop the values on the following lines, so the flag
    // starts afresh here.
    whole = true;
    if (head[0] < 1 || head[0] > 10000000)
        return f;
    f.rate = head[0];
    f.offset = head[1];
    f.gain = head[2] > 0 ? head[2] : 1;
    while (whole && NextToken(in, token)) {
        double v = 0;
        if (!ToNumber(token, v, whole))
            break;
        // One value more than the limit drops the whole list rather than cutting the filter short;
        // rate and gain stay as read.
        if (static_cast<int>(f.values.size()) >= SedClassProc::MaxFileValues) {
            f.values.clear();
            f.values.shrink_to_fit();
            return f;
        }
        f.values.push_back(static_cast<float>(v));
    }
    // Keeps the peak inside the filter, so the offset Configure derives from it stays within the
    // filter length.
    f.offset = std::clamp(f.offset, 0.0, static_cast<double>(f.values.size()));
    return f;
}

// A count of whole samples from a product of rates that is meant to land on
// a whole number: a value a rounding error below one counts as that one.
double Whole(double x) { return std::floor(x + 1e-6); }
// The mirror of Whole: 3.0000001 gives 3, while 3.1 gives 4.
double WholeUp(double x) { return std::ceil(x - 1e-6); }

// The longest transform the signal-processing library performs.
constexpr std::int64_t MaxTransform = std::int64_t{1} << 21;

// The smallest k of at least 1 with 2^k >= n: 1000 and 1024 give 10, 1025 gives 11.
int Log2Ceil(int n)
{
    int k = 1;
    while ((1 << k) < n)
        ++k;
    return k;
}

} // namespace

// traces_ gets its fixed number of slots here; later code clears or refills the single traces but
// keeps the outer vector's size, so an index below Traces stays valid.
SedClassProc::SedClassProc(SedClassIF& extension) : extension_(extension), traces_(Traces) {}

SedClassProc::~SedClassProc() = default;

SedClassProc::FilterFile SedClassProc::ReadFilterFile(const std::string& path)
{
    if (path.empty())
        return {};
    std::ifstream in(platform::profile::NativePath(path), std::ios::binary);
    if (!in)
        return {};
    return ParseFilter(in);
}

SedClassProc::FilterFile SedClassProc::ParseFilterText(const char* text, std::size_t size)
{
    std::istringstream in(std::string(text, size));
    return ParseFilter(in);
}

// Returns the status so that Configure can leave with it in one statement. As ProcessPing returns
// at once on a negative status, a refusal is reported once and not again for every ping;
// RefreshSettings lifts it when the processing change count moves.
int SedClassProc::Refuse(int status, const std::string& reason)
{
    status_ = status;
    reason_ = reason;
    MessageDiagnostic("Sediment classification not configured: %s", reason.c_str());
    return status_;
}

int SedClassProc::BandCount() const { return std::clamp(processing_.Bands, 0, SedClassProcessingSettings::MaxBands); }

// filter_ and spectrum_ are not touched here: Configure rebuilds the first and ProcessBlocks the
// second before they are used again.
void SedClassProc::ResetBuffers()
{
    taper_.clear();
    for (auto& t : traces_)
        t.clear();
    forward_.clear();
    inverse_.clear();
}

void SedClassProc::RefreshSettings()
{
    const int processing = extension_.GetProcessingChangeCount();
    if (processing != processingCount_) {
        processing_ = extension_.GetProcessingSettings();
        processingCount_ = processing;
        status_ = ToConfigure;
        reason_.clear();
        ResetBuffers();
    }
    // Display settings only choose what is blended and shown, so a change here needs no new
    // configuration.
    const int display = extension_.GetDisplayChangeCount();
    if (display != displayCount_) {
        displaySettings_ = extension_.GetDisplaySettings();
        displayCount_ = display;
    }
}

void SedClassProc::OnMessage(SonarMessage* message, int source, int /*value*/)
{
    // Its own output comes back through the hub: never processed again.
    if (!message || source == SedClassSource || SonarMessageType(message) != MessageTypeSonarData)
        return;
    // Must come before the channel test, because the channel is itself one of the settings.
    RefreshSettings();
    if (SonarMessageGetHeader(message).channel == processing_.Channel)
        ProcessPing(message);
}

// Works out the block layout, then the filter spectrum, then the band taper. filter_ or taper_
// left empty is a valid result and tells ProcessBlocks to skip that stage. The settings must be
// refreshed first, and ProcessPing calls this again when the interval changes, as all sizes depend
// on fs_.
int SedClassProc::Configure(double interval)
{
    interval_ = interval;
    reason_.clear();
    // Written as a negation so that a NaN is refused too.
    if (!(interval > 0))
        return Refuse(BadInterval, "the sample interval is 0");
    // Exactly the rate of a whole number of nanoseconds (1 / (40000 * 1e-9)
    // would be 24999.999...).
    fs_ = 1e9 / interval;
    const int bands = BandCount();
    const bool bandsOn = bands > 1 && processing_.Freqn > processing_.Freq0 && processing_.BandWidth > 0;

    const FilterFile file = ReadFilterFile(processing_.PreFilter);
    const int k = static_cast<int>(file.values.size());
    gain_ = file.gain;
    double length = 0, offset = 0, fraction = 0;
    if (k > 0) {
        // The filter's length in data samples: 1000 values at 100000 Hz and fs_ 25000 give 250 + 1
        // = 251. A peak at value 402 lies at 100.5, so offset is 100 and fraction 0.5.
        length = WholeUp(k * fs_ / file.rate) + 1;
        // The peak's offset at the data rate: whole samples are skipped in
        // time, what is left of a sample is taken off in the filter's phase.
        const double exact = file.offset * fs_ / file.rate;
        offset = Whole(exact);
        fraction = std::max(0.0, exact - offset);
    }
    // Tested while still double, so the casts to int below cannot overflow.
    if (length > 32768 || offset > 32768)
        return Refuse(BadLength, "the filter is longer than 32768 samples at the data rate");
    const int filterLength = static_cast<int>(length);
    // s0_ is the number of earlier samples put in front of each block, e0_ the block position
    // where valid output begins. They differ by the whole-sample offset, which puts the filter's
    // peak back at its echo's time. Continuing the example, both start at 251 and e0_ becomes 351.
    s0_ = e0_ = filterLength;
    if (offset >= 0 && static_cast<int>(offset) <= filterLength)
        e0_ = filterLength + static_cast<int>(offset);
    double n = filterLength + static_cast<int>(offset);
    if (bandsOn) {
        // Room for the ringing of the band taper, half before and half after the valid part. A
        // BandWidth of 2500 at fs_ 25000 gives w = 100, so s0_ = 301, e0_ = 401 and n = 451.
        const double w = Whole(10 * fs_ / processing_.BandWidth);
        if (w > 0) {
            if (n + w > 32768)
                return Refuse(BadLength, "the filter and band length is above 32768 samples");
            n += w;
            s0_ += static_cast<int>(w) / 2;
            e0_ += static_cast<int>(w) / 2;
        }
    }
    if (n < 2 || n > 32768)
        return Refuse(BadLength, "no compensation filter and no bands to process");
    n_ = static_cast<int>(n);
    const int k0 = Log2Ceil(n_);
    if (k0 >= 18)
        return Refuse(TransformTooLong, "the transform would need 2^18 points or more");
    // One power above the smallest that holds n_, so at least half of each block is valid output.
    // For n_ = 451, k0 is 9 and the block m0 has 1024 points, 573 of them usable.
    l0_ = k0 + 1;
    const int m0 = 1 << l0_;
    // Must stay the same range as p_ in ProcessBlocks, since InverseInto transforms p_ x m0
    // points.
    const int oversampling = std::clamp(processing_.InterpolationFactor, 1, 32);
    if (std::int64_t{oversampling} * m0 > MaxTransform)
        return Refuse(TransformFailed, "the oversampled transform of " + std::to_string(std::int64_t{oversampling} * m0)
                                           + " points is longer than the library's 2^21");

    // Looks for the smallest transform of the filter file, 2^t times the data block, where rate x
    // 2^t reaches ten times fs_ and half the transform exceeds the value count. In the example
    // 100000 x 2^t must reach 250000, so t = 2 and m = 4096, whose half, 2048, exceeds 1000.
    int e = 0;
    if (k > 0) {
        e = -1;
        for (int t = 0; t <= 11; ++t)
            if (file.rate * std::ldexp(1.0, t) >= 10 * fs_ && (std::int64_t{1} << (l0_ + t)) / 2 > k) {
                e = t;
                break;
            }
        if (e < 0)
            return Refuse(NoTransformFitsFile, "no transform size fits the filter file");
    }
    const int m = 1 << (l0_ + e);
    if (m / 2 < k)
        return Refuse(FileTooLong, "the filter file is longer than half the transform");
    // Created on the first configuration that gets this far and kept for the later ones.
    if (!dsp_)
        dsp_ = DSPLibIF::Create(0);
    if (!dsp_)
        return Refuse(NoLibrary, "no signal-processing library");

    filter_.clear();
    if (k > 0) {
        if (m > MaxTransform)
            return Refuse(TransformFailed, "the filter file needs a transform of " + std::to_string(m)
                                               + " points, longer than the library's 2^21");
        // The real transform works in place and yields m/2 + 1 complex bins, hence two floats more
        // than its input. The zeros after the file's values are the padding.
        std::vector<float> block(static_cast<std::size_t>(m) + 2, 0.0f);
        std::copy(file.values.begin(), file.values.end(), block.begin());
        if (!dsp_->RealFftForwardFloat(block.data(), block.data(), m))
            return Refuse(TransformFailed, "the transform of the filter file failed");
        filter_.assign(static_cast<std::size_t>(m0), {});
        // File bins per data bin. Each data bin takes the nearest file bin; those beyond the
        // file's half rate stay zero and so remove that part of the data. In the example rho is 1,
        // and data bin j reads file bin j.
        const double rho = (fs_ / m0) / (file.rate / m);
        for (int j = 0; j < m0; ++j) {
            const int i = static_cast<int>(j * rho + 0.5);
            if (i < 0 || i > m / 2)
                break;
            filter_[static_cast<std::size_t>(j)] = {block[2 * static_cast<std::size_t>(i)],
                                                    block[2 * static_cast<std::size_t>(i) + 1]};
        }
        // A phase growing linearly with frequency moves the filter earlier by the part of a sample
        // that e0_ cannot express. With fraction 0.5 and m0 1024, bin 512 is turned by a quarter
        // of a cycle.
        if (fraction > 1e-6) {
            for (int j = 0; j < m0; ++j)
                filter_[static_cast<std::size_t>(j)] *=
                    std::polar(1.0f, static_cast<float>(2 * std::numbers::pi * j * fraction / m0));
        }
    }

    taper_.clear();
    // The band's width in bins: 1024 x 2500 / 25000 + 0.5 gives 102. A width of zero, or one that
    // fills the block, leaves taper_ empty, and then no single bands are made.
    nb_ = bandsOn ? static_cast<int>(m0 * static_cast<double>(processing_.BandWidth) / fs_ + 0.5) : 0;
    if (nb_ >= 1 && nb_ < m0) {
        taper_.resize(static_cast<std::size_t>(nb_));
        for (int i = 0; i < nb_; ++i) {
            const double x = 2 * std::numbers::pi * i / nb_;
            // The taper is the square root of a four-term cosine window: 1 in the middle, about
            // 0.008 at its first bin. The max keeps the square root away from a negative argument.
            const double bh = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
            taper_[static_cast<std::size_t>(i)] = static_cast<float>(std::sqrt(std::max(bh, 0.0)));
        }
        // Transforms the taper to time, padded to four times the block, to find the peak p of its
        // response on a finer grid. The scale below divides by that peak.
        std::vector<std::complex<float>> block(4 * static_cast<std::size_t>(m0));
        for (int i = 0; i < nb_; ++i)
            block[static_cast<std::size_t>(i)] = taper_[static_cast<std::size_t>(i)];
        if (!dsp_->ComplexFftInverseFloat(Floats(block), Floats(block), 4 * m0)) {
            taper_.clear();
            return Refuse(TransformFailed, "the transform of the band taper failed");
        }
        float p = 0;
        for (const auto& v : block)
            p = std::max(p, std::abs(v));
        // An all-zero response would otherwise divide by zero.
        if (p == 0)
            p = 1;
        // The file's gain and ExtraGainDB enter only here, so they act on the single bands and
        // leave the full-band trace as it is.
        const double scale = std::pow(10.0, processing_.ExtraGainDB / 20.0) / (4 * p) * gain_;
        for (float& t : taper_)
            t = static_cast<float>(t * scale);
    }
    return status_ = Configured;
}

void SedClassProc::ProcessPing(const SonarMessage* message)
{
    if (status_ < 0)
        return;
    SonarDataHeader h;
    const auto payload = SonarMessagePayload(message);
    if (!h.Read(payload))
        return;
    format_ = h.DataFormat;
    // In format 2 a sample is a pair of real values, so an interval of 20000 ns counts as 40000
    // and fs_ is 25000.
    const double interval = static_cast<double>(h.SampleIntervalInNS) * (format_ == 2 ? 2 : 1);
    if (status_ == ToConfigure || interval != interval_)
        Configure(interval);
    if (display_ > 0 && processing_.PressureTimeConstant > 0) {
        // First-order smoothing: after PressureTimeConstant pings an old depth still weighs 0.37.
        // A constant of 10 gives a of about 0.905. display_ may still be unset on the first ping,
        // because BuildBlendedTrace fills in the default later.
        const float a = static_cast<float>(std::pow(0.37, 1.0 / processing_.PressureTimeConstant));
        depth_ = a * depth_ + (1 - a) * static_cast<float>(h.DepthmM);
    }
    if (status_ != Configured)
        return;
    ProcessBlocks(h, payload.subspan(SonarDataHeader::Size));
    // ProcessBlocks refuses the configuration when a transform fails, and then nothing may be
    // emitted.
    if (status_ != Configured)
        return;
    TrackSeabed();
    BuildBlendedTrace();

    const int bands = BandCount();
    std::vector<SonarMessage*> shown;
    {
        // Held from fetching the entry until Advance, so that others taking this lock do not meet
        // a half-filled ping.
        std::lock_guard lock(extension_.Lock());
        SedClassTraceCache& cache = extension_.Cache();
        // A ping that gave no trace leaves the cache as it is.
        SedClassTrace* entry = traces_[1].empty() ? nullptr
                                                  : cache.Entry(static_cast<int>(traces_[1].size()), bands + 1,
                                                                processing_.TraceCacheSize);
        if (entry) {
            (*entry)[SedClassTrace::PingWord] = static_cast<std::int32_t>(h.PingNumber);
            // The rate of the emitted samples: the ping's, oversampled.
            entry->SetRate(static_cast<float>(p_ * 1e9 / interval));
            (*entry)[SedClassTrace::StartDepthWord] = h.StartDepth;
            (*entry)[SedClassTrace::GroupXWord] = h.GroupCoordX;
            (*entry)[SedClassTrace::GroupYWord] = h.GroupCoordY;
            entry->Mark(0) = 0;
            entry->Mark(1) = 0;
        }
        const int separate = displaySettings_.SeparateWaterfallEnable;
        for (int k = 0; k < std::min(bands + 2, Traces); ++k) {
            if (traces_[static_cast<std::size_t>(k)].empty())
                continue;
            // Bit 0 turns the separate waterfalls on and bit k picks trace k: a value of 5 shows
            // the blended trace and the first band. Hidden traces still go through
            // EmitBandMessage, because that call also fills the cache; their messages are then
            // freed.
            const bool show = k == 0 || ((separate & 1) && (separate >> k & 1));
            SonarMessage* m = EmitBandMessage(message, FirstOutputChannel + k, k, entry);
            if (m && show)
                shown.push_back(m);
            else
                SonarMessageFree(m);
        }
        if (entry)
            cache.Advance();
    }
    // Handed on outside the lock: observers of the hub never wait on it.
    auto& hub = extension_.DataHub();
    for (SonarMessage* m : shown)
        hub.Dispatch(m, SedClassSource, 0);
}

// inverse_ is transformed in place, so the caller must refill it for every trace. The first e0_ x
// p_ complex samples are skipped as filter run-in; with e0_ = 401 and p_ = 4 the copy starts at
// float 3208. The trace must already hold written + count floats.
bool SedClassProc::InverseInto(int k, int written, int count)
{
    const int m0 = 1 << l0_;
    if (!dsp_->ComplexFftInverseFloat(Floats(inverse_), Floats(inverse_), p_ * m0))
        return false;
    float* out = Floats(traces_[static_cast<std::size_t>(k)]);
    const float* in = Floats(inverse_);
    const std::size_t from = static_cast<std::size_t>(e0_) * p_ * 2;
    const std::size_t available = 2 * static_cast<std::size_t>(p_) * m0;
    for (int i = 0; i < count; ++i)
        out[written + i] = from + i < available ? in[from + i] : 0.0f;
    return true;
}

void SedClassProc::ProcessBlocks(const SonarDataHeader& h, std::span<const std::uint8_t> samples)
{
    // Cleared before the early returns, so a ping that cannot be used leaves no traces of the
    // previous one behind.
    for (auto& t : traces_)
        t.clear();
    if (format_ != 1 && format_ != 2 && format_ != 9)
        return;
    const int m0 = 1 << l0_;
    const bool complexData = format_ != 2;
    int values = h.Samples * (complexData ? 2 : 1);
    // Never past the samples the message holds.
    values = std::min(values, static_cast<int>(samples.size() / 2));
    values -= values & 1;
    if (values <= 0)
        return;
    const auto sample = [&](int i) {
        return static_cast<float>(static_cast<std::int16_t>(samples[2 * static_cast<std::size_t>(i)]
                                                            | samples[2 * static_cast<std::size_t>(i) + 1] << 8));
    };
    // Undoes the message's binary exponent, then applies the calibration in dB.
    const double w = std::ldexp(1.0, -h.WeightingFactor) * std::pow(10.0, processing_.CalibrationCoefDB / 20.0);
    p_ = std::clamp(processing_.InterpolationFactor, 1, 32);
    // Samples at fs: for real data (format 2) fs is half the rate of its
    // values, a sample being a pair of them, as for complex data.
    int start = static_cast<int>(std::clamp(Whole(processing_.ProcessedDataWindow0 * fs_ / 750), 0.0, 1e9));
    const double endValue = Whole(processing_.ProcessedDataWindow1 * fs_ / 750);
    const int end = endValue >= MaxWindowSamples ? MaxWindowSamples : static_cast<int>(std::max(endValue, 0.0));
    if (end <= start)
        return;
    int window = end - start;
    window += window & 1;
    // The ping's start depth counts its own samples: real values for format 2.
    const double startDepth = complexData ? static_cast<double>(h.StartDepth) : h.StartDepth / 2.0;
    // Counted in oversampled samples: window start 1000, StartDepth 200 of complex data and p_ = 4
    // give 4800. The depth shift below is left out on purpose of this value, which becomes the
    // StartDepth of the output.
    const double startSample = Whole(processing_.ProcessedDataWindow0 * static_cast<double>(p_) * fs_ / 750)
                               + startDepth * p_;
    windowStart_ = static_cast<int>(std::clamp(startSample, -2e9, 2e9));
    if (processing_.PressureTimeConstant > 0)
        start = static_cast<int>(std::clamp(start - depth_ / 1000.0 * fs_ / 750, 0.0,
                                            static_cast<double>(MaxWindowSamples)));
    // In values from here on: two per sample for every format.
    window *= 2;
    start *= 2;
    const bool bands = !taper_.empty();
    const int nbands = bands ? BandCount() : 0;
    const std::size_t outLength = static_cast<std::size_t>(window) * p_ / 2;
    traces_[1].assign(outLength, {});
    for (int j = 0; j < nbands; ++j)
        traces_[static_cast<std::size_t>(j) + 2].assign(outLength, {});
    // The extra complex element takes the last bin of the real transform, which turns 2 x m0
    // values into m0 + 1 bins.
    forward_.assign(static_cast<std::size_t>(m0) + 1, {});
    inverse_.assign(static_cast<std::size_t>(p_) * m0 + 1, {});
    spectrum_.assign(static_cast<std::size_t>(m0), {});

    const float impulse = static_cast<float>(32767 * std::pow(10.0, processing_.CalibrationCoefDB / 20.0));
    const int total = window * p_;
    const float gainP = static_cast<float>(p_);
    int written = 0, read = 0;
    // Overlapping blocks: each one reads s0_ samples of lead-in again and keeps only the part free
    // of wrap-around. With m0 = 1024 and n_ = 451 a block gives 573 samples, so a window of 2000
    // needs four blocks, the last giving 281. written counts output floats, read input values.
    while (written < total) {
        float* f = Floats(forward_);
        // Needed for every block, since the transform has overwritten forward_ and positions
        // outside the ping must read as zero.
        std::fill(f, f + 2 * (static_cast<std::size_t>(m0) + 1), 0.0f);
        if (processing_.ImpulseTestOffset < 0) {
            for (int v = 0; v < 2 * m0; v += 2) {
                const int i = v - 2 * s0_ + start + read;
                if (i >= 0 && i < values)
                    f[v] = static_cast<float>(sample(i) * w);
                if (i + 1 >= 0 && i + 1 < values)
                    f[v + 1] = static_cast<float>(sample(i + 1) * w);
            }
        } else {
            // The impulse test replaces the ping by one sample at the chosen position, so the
            // traces show the response of the processing itself.
            for (int c = 0; c < m0; ++c)
                if ((read + start) / 2 - s0_ + c == processing_.ImpulseTestOffset)
                    forward_[static_cast<std::size_t>(c)] = impulse;
        }
        // Both transforms give bins spaced fs_ / m0: m0 complex samples, or 2 x m0 real values at
        // twice that rate. The steps after this need not know the format.
        const bool transformed =
            complexData ? dsp_->ComplexFftForwardFloat(f, f, m0) : dsp_->RealFftForwardFloat(f, f, 2 * m0);
        if (!transformed) {
            Refuse(TransformFailed, "the transform of a ping block failed");
            break;
        }
        for (int c = 0; c < m0; ++c) {
            std::complex<float> bin = forward_[static_cast<std::size_t>(c)];
            if (!filter_.empty())
                bin *= filter_[static_cast<std::size_t>(c)] * gainP;
            else if (p_ > 1)
                bin *= gainP;
            spectrum_[static_cast<std::size_t>(c)] = bin;
        }
        int count = std::max(0, (m0 - n_) * p_ * 2);
        count = std::min(count, total - written);
        count -= count & 1;
        if (count <= 0)
            break;

        // Zeros above the m0 data bins make the inverse p_ times as long, which interpolates the
        // trace. spectrum_ stays intact for the bands that follow.
        std::fill(inverse_.begin(), inverse_.end(), std::complex<float>{});
        std::copy(spectrum_.begin(), spectrum_.end(), inverse_.begin());
        bool inverted = InverseInto(1, written, count);
        if (inverted && nbands > 1) {
            // Band centres run from Freq0 to Freqn. With 4000, 10000 and four bands the step is
            // 2000; band 1 begins at 6000 - 1250 = 4750, which is bin 194, and covers 102 bins. A
            // band that does not fit into the block stays zero.
            const int step = (processing_.Freqn - processing_.Freq0) / (nbands - 1);
            for (int j = 0; j < nbands; ++j) {
                std::fill(inverse_.begin(), inverse_.end(), std::complex<float>{});
                const double low = processing_.Freq0 + static_cast<double>(j) * step - processing_.BandWidth / 2;
                const int first = static_cast<int>(low * m0 / fs_);
                if (first >= 0 && first + nb_ < m0)
                    for (int i = 0; i < nb_; ++i)
                        inverse_[static_cast<std::size_t>(first + i)] =
                            spectrum_[static_cast<std::size_t>(first + i)] * taper_[static_cast<std::size_t>(i)];
                if (!(inverted = InverseInto(j + 2, written, count)))
                    break;
            }
        }
        if (!inverted) {
            Refuse(TransformFailed, "the inverse transform of a ping block failed");
            break;
        }
        written += count;
        read += count / p_;
    }
    // No partly written ping may leave: after a failed transform all traces are emptied.
    if (status_ != Configured) {
        for (auto& t : traces_)
            t.clear();
    }
}

void SedClassProc::TrackSeabed()
{
    if (display_ < 0 || traces_[1].empty())
        return;
    DisplayParameterStore& store = extension_.Displays();
    DisplayProcessingParameters d = store.GetChannelParameters(display_);
    if (d.TrackEnabled) {
        // The display pipeline's own tracking stays off for this display.
        DisplayProcessingParameters& live = store.LockChannelParameters(display_);
        // Tracking is done here instead, and leaving it enabled would let two trackers write
        // TVGStart. Each LockChannelParameters needs its unlock, and d is copied again to hold the
        // changed values.
        live.TrackEnabled = 0;
        live.MarkChanged();
        d = live;
        store.UnlockChannelParameters(display_);
    }
    using Wide = std::int64_t;
    // Display positions become trace indices by subtracting windowStart_, in 64 bits because
    // windowStart_ can reach 2e9 either way.
    const Wide holdoff = Wide{UserUnitsToSample(d, d.Holdoff)} - windowStart_;
    const Wide current = Wide{UserUnitsToSample(d, std::fabs(d.TVGStart))} - windowStart_;
    const Wide range = UserUnitsToSample(d, d.TrackRange);
    const double t = d.TrackThreshold / 100.0 * 255;
    const Wide n = static_cast<Wide>(traces_[1].size());
    if (range > 2 && t > 0) {
        // The threshold as a trace amplitude: 50 percent with both gains at 0 dB is 16383.5, and
        // 20 dB of Gain lowers it to about 1638.
        const double level = 32767 * std::pow(10.0, -d.RefGain0 / 20.0) * t / std::pow(10.0, d.Gain / 20.0) / 255;
        const Wide from = std::min(std::max(current - range, Wide{0}), n);
        const Wide to = std::max(std::min(current + range, n - 1), Wide{0});
        // The first sample at or above the level wins. With the seabed at 500 and a range of 100,
        // samples 400 to 599 are searched. A hit before the holdoff is moved to the holdoff;
        // without a hit TVGStart stays.
        for (Wide i = from; i < to; ++i) {
            if (std::abs(traces_[1][static_cast<std::size_t>(i)]) < level)
                continue;
            const Wide found = std::max(i, holdoff);
            if (found != current) {
                DisplayProcessingParameters& live = store.LockChannelParameters(display_);
                live.TVGStart = static_cast<float>(SampleToUserUnits(live, static_cast<double>(windowStart_ + found)));
                live.MarkChanged();
                d = live;
                store.UnlockChannelParameters(display_);
            }
            break;
        }
    }
    shift_ = 0;
    if (processing_.SwellTimeConstant > 0) {
        const float a = static_cast<float>(std::pow(0.37, 1.0 / processing_.SwellTimeConstant));
        const float p = static_cast<float>(Wide{UserUnitsToSample(d, d.TVGStart)} - windowStart_);
        seabed_ = a * seabed_ + (1 - a) * p;
        // How far this seabed lies from its smoothed position: 520 against 508 gives 12, and the
        // loop below moves sample 520 to 508. Samples shifted in from outside the trace are zero.
        shift_ = static_cast<int>(std::clamp(p - seabed_, -1000.0f, 1000.0f));
    }
    if (shift_ == 0)
        return;
    for (int k = 1; k < std::min(BandCount() + 2, Traces); ++k) {
        auto& trace = traces_[static_cast<std::size_t>(k)];
        const int len = static_cast<int>(trace.size());
        std::vector<std::complex<float>> moved(trace.size());
        for (int i = 0; i < len; ++i)
            if (i + shift_ >= 0 && i + shift_ < len)
                moved[static_cast<std::size_t>(i)] = trace[static_cast<std::size_t>(i + shift_)];
        trace.swap(moved);
    }
}

void SedClassProc::BuildBlendedTrace()
{
    auto& blended = traces_[0];
    blended.clear();
    const std::vector<int> blocks = BlendedBlocks(processing_, displaySettings_);
    if (blocks.empty() || traces_[1].empty())
        return;
    // With fewer than two displays this stays negative and is tried again on the next ping.
    if (display_ < 0)
        display_ = extension_.Displays().GetDisplayCount() - 2;
    double a = 1, d = 0, limit = 0;
    int sb = 0;
    if (display_ > 0) {
        const DisplayProcessingParameters r = extension_.Displays().GetChannelParameters(display_);
        if (r.SampleRate != 0) {
            // The gain factor from one sample to the next, with d the same step in dB. A sound
            // speed of 1500, TVG 20 and a rate of 100000 give 0.003 dB per sample.
            a = std::pow(10.0, GeneralSettings::Instance().GetSedimentSoundSpeed() * static_cast<double>(r.TVG)
                                   / (2000.0 * r.SampleRate));
            d = std::isfinite(a) && a > 0 ? std::fabs(20 * std::log10(a)) : 0;
        }
        sb = UserUnitsToSample(r, std::fabs(r.TVGStart));
        limit = r.TVGLimit;
    }
    const int n = static_cast<int>(traces_[1].size());
    blended.reserve(static_cast<std::size_t>(n + 1) * blocks.size());
    for (const int j : blocks) {
        // Block 0 is the full band in trace 1, and block j the single band in trace j + 1.
        const auto& band = traces_[static_cast<std::size_t>(j) + 1];
        if (band.empty())
            continue;
        const bool gained = sb > 0 && sb < n && d != 0;
        // Gain and budget start anew for each block. A negative limit only attenuates: -6 dB
        // starts g at about 0.5 and the budget test then keeps it there. A positive limit lets g
        // grow after sb until the budget is used up.
        double g = std::min(1.0, std::pow(10.0, limit / 20.0));
        double budget = limit;
        for (int i = 0; i < n; ++i) {
            std::complex<float> v = i < static_cast<int>(band.size()) ? band[static_cast<std::size_t>(i)]
                                                                      : std::complex<float>{};
            if (gained) {
                v *= static_cast<float>(g);
                if (i > sb && budget >= 0) {
                    g *= a;
                    budget -= d;
                }
            }
            blended.push_back(v);
        }
        // One zero sample closes each block, which is the + 1 in the reserve above.
        blended.push_back({});
    }
}

SonarMessage* SedClassProc::EmitBandMessage(const SonarMessage* source, int channel, int k,
                                            const SedClassTrace* entry)
{
    const auto& trace = traces_[static_cast<std::size_t>(k)];
    // The header counts samples in 16 bits.
    const int n = static_cast<int>(std::min<std::size_t>(trace.size(), 0xFFFF));
    if (n == 0)
        return nullptr;
    SonarMessage* m = SonarMessageAllocate(SonarMessageHeader::Size + PayloadHeader + 4 * static_cast<std::size_t>(n));
    if (!m)
        return nullptr;
    SonarMessageHeader header = SonarMessageGetHeader(source);
    header.channel = static_cast<std::uint8_t>(channel);
    header.payloadBytes = static_cast<std::uint32_t>(PayloadHeader + 4 * n);
    SonarMessageSetHeader(m, header);
    SonarDataHeader h;
    h.Read(SonarMessagePayload(source));
    h.ChannelNumber = channel;
    // The traces are complex whatever the input was, so a real ping is relabelled and its interval
    // doubled: 20000 ns becomes 40000, and p_ = 4 makes it 10000.
    if (h.DataFormat == 2) {
        h.DataFormat = 1;
        h.SampleIntervalInNS *= 2;
    }
    if (p_ > 1)
        h.SampleIntervalInNS /= static_cast<std::uint32_t>(p_);
    h.Samples = static_cast<std::uint16_t>(n);
    h.StartDepth = windowStart_;

    float peak = 0;
    for (int i = 0; i < n; ++i) {
        const auto v = trace[static_cast<std::size_t>(i)];
        for (float x : {v.real(), v.imag()})
            if (std::isfinite(x))
                peak = std::max(peak, std::fabs(x));
    }
    // The largest power of two that keeps the peak at or below 32000: a peak of 100 gives e = 8
    // and 25600. Readers undo it with 2^-e, as ProcessBlocks does for its input.
    int e = peak > 0 ? static_cast<int>(std::floor(std::log2(32000.0 / peak))) : 0;
    e = std::clamp(e, -MaxExponent, MaxExponent);
    h.WeightingFactor = static_cast<std::int16_t>(e);
    auto payload = SonarMessagePayload(m);
    h.Write(payload);
    const float scale = std::ldexp(1.0f, e);
    const auto toShort = [scale](float x) {
        // Infinite values did not count for the peak and end at the clamp; a NaN becomes 0, since
        // converting it to an integer is undefined.
        const float s = std::isnan(x) ? 0.0f : std::clamp(x * scale, -32767.0f, 32767.0f);
        return static_cast<std::int16_t>(s);
    };
    // The blended trace is not cached. Trace k goes to block k - 1, with its exponent, so that the
    // raw values can be scaled back.
    const bool toCache = entry && k >= 1 && k - 1 < entry->BlockCount();
    if (toCache)
        entry->Exponent(k - 1) = e;
    const int cached = toCache ? std::min(n, entry->BlockLength()) : 0;
    for (int i = 0; i < n; ++i) {
        const auto v = trace[static_cast<std::size_t>(i)];
        const std::int16_t re = toShort(v.real()), im = toShort(v.imag());
        const std::size_t at = PayloadHeader + 4 * static_cast<std::size_t>(i);
        payload[at] = static_cast<std::uint8_t>(re & 0xFF);
        payload[at + 1] = static_cast<std::uint8_t>((re >> 8) & 0xFF);
        payload[at + 2] = static_cast<std::uint8_t>(im & 0xFF);
        payload[at + 3] = static_cast<std::uint8_t>((im >> 8) & 0xFF);
        if (i < cached)
            entry->SetRaw(k - 1, i, re, im);
    }
    return m;
}

} // namespace vantu
