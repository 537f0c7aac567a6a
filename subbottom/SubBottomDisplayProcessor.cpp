/*
 * Carries one data message through gains, filters and bottom tracking to a finished row of display
 * bytes. OnMessage offers the ping to each display channel that shows its channel or that
 * channel's partner. ProcessPing builds the line, filters it in place, then calls Track, TvgLine
 * and HeaveShift in that order, since the gain start and the shift depend on the bottom just
 * tracked. The Channel struct holds what outlives a ping: a settings copy, running averages and a
 * half-filled record. Changed settings go back through the parameter store, and Complete posts the
 * record once the parts it needs are in.
 */
#include "subbottom/SubBottomDisplayProcessor.h"

#include "core/MessageDiagnostics.h"
#include "core/MessageTypes.h"
#include "core/SonarMessageHeader.h"
#include "subbottom/DisplayParameterStore.h"
#include "subbottom/GeneralSettings.h"
#include "subbottom/ModuleSeams.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace subbottom {

using namespace nerivade;

namespace {

constexpr int SourceDataLink = 2;
constexpr int SourcePlayback = 5;
constexpr int SourceSeven = 7;

// a - b for a start depth b the sonar sent, saturated: the start depth is
// outside input and may be any 32-bit value.
int Below(int a, int b)
{
    // Subtracting in 64 bits first keeps the result defined: 100 less -2147483648 is 2147483748,
    // which is held at 2147483647.
    return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{a} - b, INT32_MIN, INT32_MAX));
}

// Rounds towards zero, so 2.9 gives 2 and -2.9 gives -2. The negated test also catches NaN;
// converting that or an out-of-range value to int would be undefined, so both give 0.
int Trunc(double v)
{
    if (!(v > -2147483648.0 && v < 2147483647.0))
        return 0;
    return static_cast<int>(v);
}

// Reads the i-th little-endian 16-bit sample: bytes 34 12 (hex) give 4660, FF FF gives -1. There
// is no bounds check; the caller keeps 2 * i + 1 inside the span.
std::int16_t Sample16(std::span<const std::uint8_t> s, std::size_t i)
{
    return static_cast<std::int16_t>(s[2 * i] | s[2 * i + 1] << 8);
}

// The byte of a level: 0 below 1 (and for NaN), 255 from 255 up, else the
// level truncated. Written without a branch so that the line loops vectorise.
std::uint8_t ToByte(double v)
{
    const double c = v > 0.0 ? v : 0.0;
    return static_cast<std::uint8_t>(static_cast<int>(c < 255.0 ? c : 255.0));
}

// The bytes of samples [from, to) of a line at the gain `gain(i)`; a
// negative level shows as 0 (clamp) or as its size.
template <typename Gain>
void GainLine(const float* in, std::uint8_t* out, int from, int to, bool clamp, Gain gain)
{
    for (int i = from; i < to; ++i) {
        const double x = gain(i) * in[i];
        out[i] = ToByte(clamp ? x : std::fabs(x));
    }
}

// Moves a line by d bytes (negative: towards its end), filling with 0; a
// shift of the whole line or more leaves it as it is.
void Shift(std::uint8_t* line, int n, int d)
{
    // With five bytes 1 2 3 4 5, d = 2 leaves 3 4 5 0 0 and d = -2 leaves 0 0 1 2 3. Source and
    // target overlap, hence memmove.
    if (d == 0 || std::abs(d) >= n)
        return;
    if (d < 0) {
        std::memmove(line - d, line, static_cast<std::size_t>(n + d));
        std::fill(line, line - d, 0);
    } else {
        std::memmove(line, line + d, static_cast<std::size_t>(n - d));
        std::fill(line + n - d, line + n, 0);
    }
}

// Sliding filters over [h, n - h - 2]; the ends take their neighbour's value.
template <typename F>
void Filter(std::vector<float>& line, int length, F value)
{
    const int n = static_cast<int>(line.size());
    const int h = length / 2;
    // The windows read this untouched copy; reading the line itself would feed values already
    // filtered into the next ones. With 10 samples and length 3, samples 1 to 7 are computed, 8
    // and 9 repeat 7, and 0 repeats 1.
    const std::vector<float> in(line);
    const int last = n - h - 2;
    for (int s = h; s <= last; ++s)
        line[static_cast<std::size_t>(s)] = value(in, s - h, s, s + h);
    for (int s = std::max(last + 1, 1); s < n; ++s)
        line[static_cast<std::size_t>(s)] = line[static_cast<std::size_t>(s - 1)];
    for (int s = 0; s < h && h < n; ++s)
        line[static_cast<std::size_t>(s)] = line[static_cast<std::size_t>(h)];
}

} // namespace

// The state of one display channel. The vectors keep their storage from ping to ping, while
// samples only views the caller's buffer and must not be read once ProcessPing has returned.
struct SubBottomDisplayProcessor::Channel {
    int index = 0;
    DisplayProcessingParameters copy;
    std::unique_ptr<DisplayRecord> record;
    // Parts already in the record: bit 0 for the channel's own data, bit 1 for its pair, 3 for
    // both.
    int mask = 0;
    int count = 0; // samples of the part in hand
    std::vector<float> line;
    std::vector<std::uint8_t> bytes;
    std::vector<float> directPath;
    // The tracked bottom in samples from the start of the ping, kept with its fraction so that
    // smoothing can creep by less than a sample.
    double p = 0.0;
    // The TVGStart that Track wrote last; a different value in the settings means the start was
    // changed elsewhere.
    float lastPublished = 0.0f;
    // The last heaveLength bottom positions in samples, with heaveSum as their running total.
    std::array<int, HeaveRing> heave{};
    std::int64_t heaveSum = 0;
    int heaveAdded = 0;
    int heaveLength = 0;
    int heaveAverage = 0;
    double rc = 0.0;
    double distance = 0.0;
    std::uint32_t previousMs = 0;
    // Same bits as mask: the parts that still have to measure their peak.
    int normalisePending = 0;
    int weighting = 0;
    bool complex = false;
    std::span<const std::uint8_t> samples;
    // The TVG's gains past the start, kept while its factor and limit stay.
    std::vector<double> tvgPowers;
    double tvgFactor = 0.0;
    double tvgLimit = 0.0;
    // The line length the gains were built for, and below it the number of growth steps in them.
    // -1 and 0 force a build on the first ping.
    int tvgCap = -1;
    int tvgSteps = 0;
};

SubBottomDisplayProcessor::SubBottomDisplayProcessor(DisplayParameterStore& store) : store_(store)
{
    for (int i = 0; i < 8; ++i) {
        channels_[static_cast<std::size_t>(i)] = std::make_unique<Channel>();
        channels_[static_cast<std::size_t>(i)]->index = i;
        channels_[static_cast<std::size_t>(i)]->copy.ChangeCount = -1;
    }
}

// Defined here because Channel is complete only in this file, and unique_ptr needs the complete
// type to delete it.
SubBottomDisplayProcessor::~SubBottomDisplayProcessor() = default;

void SubBottomDisplayProcessor::OnMessage(SonarMessage* message, int source, int)
{
    if (!message || (source != SourceDataLink && source != SourcePlayback && source != SourceSeven))
        return;
    const SonarMessageHeader h = SonarMessageGetHeader(message);
    if (h.messageType != MessageTypeSonarData)
        return;
    const std::span<const std::uint8_t> payload = SonarMessagePayload(static_cast<const SonarMessage*>(message));
    SonarDataHeader header;
    if (payload.size() < SonarDataHeader::Size || !header.Read(payload)) {
        MessageDiagnostic("Sub-bottom display: a data message of %zu bytes has no whole data header\n", payload.size());
        return;
    }
    const std::span<const std::uint8_t> samples = payload.subspan(SonarDataHeader::Size);
    // No more than eight, the size of channels_.
    const int channels = std::min(store_.GetChannelCount(), 8);
    bool shown = false;
    for (int i = 0; i < channels; ++i) {
        const DisplayProcessingParameters& r = store_.PeekRecord(i);
        const int own = r.Channel;
        // Partners differ in the lowest bit: 4 pairs with 5, and 5 with 4. -1000 stands for no
        // partner.
        const int pair = r.PairFlag == 1 ? ((own & 1) ? own - 1 : own + 1) : -1000;
        if (header.ChannelNumber == own || header.ChannelNumber == pair) {
            // Recording to XTF takes every shown ping as it came, once, however
            // many displays show its channel.
            if (!shown && Storage().WantsXtfPings())
                Storage().WriteXtfPing(header, samples);
            shown = true;
            ProcessPing(i, header, samples, header.ChannelNumber == own);
        }
    }
}

// The steps from 6 on change c.line in place, so each sees what the one before left. c.bytes is
// made in step 5 and sees none of the filters, TVG or tracking.
void SubBottomDisplayProcessor::ProcessPing(int i, const SonarDataHeader& header, std::span<const std::uint8_t> samples,
                                            bool own)
{
    Channel& c = *channels_[static_cast<std::size_t>(std::clamp(i, 0, 7))];
    const int part = own ? 0 : 1;
    const int bit = 1 << part;

    // (Recording to XTF is done once per message by OnMessage.)
    // 2. A part twice before its partner: start again.
    if (c.mask & bit) {
        // The partner of the earlier part never came. Dropping the record keeps halves of two
        // different pings from being joined.
        c.record.reset();
        c.mask = 0;
    }
    // 3. The channel's settings and, for the own part, the sample rate.
    store_.CopyIfChanged(c.copy, c.index);
    // The pair's interval is not looked at: both parts share one SampleRate. An interval of 0
    // counts as 1000 ns, which also avoids a division by zero; 30000 ns gives 33333 Hz after the
    // integer division.
    if (own) {
        const std::uint32_t interval = header.SampleIntervalInNS ? header.SampleIntervalInNS : 1000;
        const auto rate = static_cast<float>(1000000000u / interval);
        // The store is written only when the rate differs, not on every ping. The copy is then
        // read again because Track and TvgLine use its rate for this very ping.
        if (rate != c.copy.SampleRate) {
            store_.Modify(c.index, [rate](DisplayProcessingParameters& r) {
                r.SampleRate = rate;
                return true;
            });
            store_.CopyIfChanged(c.copy, c.index);
        }
    }
    c.complex = header.SampleFormat() == 1;
    c.weighting = header.WeightingFactor;
    const std::size_t sampleBytes = c.complex ? 4 : 2;
    // Incomplete samples at the end are dropped: 4003 bytes of complex data make 1000 samples.
    const int available = static_cast<int>(std::min<std::size_t>(samples.size() / sampleBytes, MaxSamples));
    if (available < 1) {
        MessageDiagnostic("Sub-bottom display: a ping without samples on channel %d; not shown\n", header.ChannelNumber);
        return;
    }
    c.samples = samples;
    c.count = available;
    // The size of a raw sample before any gain, used for measuring the peak and the reflection
    // coefficient. It takes the full magnitude of complex data even when the display shows only
    // the real part.
    auto amplitude = [&c](int s) -> double {
        if (!c.complex)
            return std::abs(static_cast<double>(Sample16(c.samples, static_cast<std::size_t>(s))));
        const double re = Sample16(c.samples, static_cast<std::size_t>(2 * s));
        const double im = Sample16(c.samples, static_cast<std::size_t>(2 * s + 1));
        return std::sqrt(re * re + im * im);
    };
    // The weighting is a power of two to divide by: a factor of 3 scales the samples by 1/8.
    const double w = std::pow(2.0, -c.weighting);

    // 4. Normalisation: the first ping of each part after a request measures.
    if (c.copy.NormaliseRequested != c.copy.NormaliseDone) {
        // Both parts are to measure. The reference starts at 400 dB so that the first measured
        // level lies below it. Step 5 of this ping still uses the RefGain0 copied in step 3.
        c.normalisePending = 3;
        store_.Modify(c.index, [](DisplayProcessingParameters& r) {
            r.RefGain0 = 400.0f;
            ++r.NormaliseDone;
            return true;
        });
    }
    if (c.normalisePending & bit) {
        c.normalisePending &= ~bit;
        double peak = 0.0;
        for (int s = 0; s < available; ++s)
            peak = std::max(peak, amplitude(s));
        // The level is the gain that lifts the peak to full scale: a weighted peak of 3276.7 gives
        // 20 dB. For a silent ping 1.0 stands in, which keeps the logarithm finite and gives about
        // 90.3 dB.
        double product = w * peak;
        if (product == 0.0)
            product = 1.0;
        const auto level = static_cast<float>(-20.0 * std::log10(product / 32767.0));
        store_.Modify(c.index, [level](DisplayProcessingParameters& r) {
            // The lower reference wins, so of the two parts the one with the larger peak decides.
            // A level that is not a number changes nothing.
            if (!(level < r.RefGain0))
                return false;
            r.RefGain0 = level;
            return true;
        });
    }

    // 5. Gains.
    const int gainDb = c.copy.Gain + (own ? 0 : c.copy.SSGain);
    const double g = std::pow(10.0, gainDb / 20.0);
    // m is the weighted sample value that shows as 255 before the display gain. With RefGain0 at
    // 20 dB it is 3276.7, so the peak that gave that reference lands exactly on 255.
    const double m = 32767.0 * std::pow(10.0, -c.copy.RefGain0 / 20.0);
    const double k = w * 255.0 / m;
    c.line.resize(static_cast<std::size_t>(available));
    c.bytes.resize(static_cast<std::size_t>(available));
    const bool realPart = (c.copy.Flags & 8) != 0;
    const bool gainedBytes = c.copy.ByteLineGain == 1;
    float* line = c.line.data();
    std::uint8_t* bytes = c.bytes.data();
    // The level of each sample (u, before the display gain g); one loop per
    // kind of sample so that the 16-bit reals run without a branch.
    const auto levels = [&](auto level) {
        for (int s = 0; s < available; ++s) {
            const double u = level(s);
            const double v = g * u;
            line[s] = static_cast<float>(v);
            // A sample that is not a number (a zero gain over a zero peak) shows as 0.
            bytes[s] = ToByte(gainedBytes ? v : u);
        }
    };
    // Real samples keep their sign in the line, which the DC filter and the direct path rely on;
    // complex ones enter as a magnitude or as the size of their real part.
    const std::uint8_t* raw = samples.data();
    if (!c.complex)
        levels([k, raw](int s) { return k * static_cast<std::int16_t>(raw[2 * s] | raw[2 * s + 1] << 8); });
    else if (realPart)
        levels([k, raw](int s) { return k * std::abs(static_cast<double>(static_cast<std::int16_t>(raw[4 * s] | raw[4 * s + 1] << 8))); });
    else
        levels([k, &amplitude](int s) { return k * amplitude(s); });
    double scale = g * 255.0 / m;
    if (header.ADCGain != 0)
        scale /= header.ADCGain;

    // 6. Direct path.
    if (available > 1 && c.copy.DirectPath0 < c.copy.DirectPathn && c.copy.DirectPathEnable) {
        const int f = c.copy.UserUnitsToSample(c.copy.DirectPath0);
        const int n = std::max(0, c.copy.UserUnitsToSample(c.copy.DirectPathn) - f);
        // A new length of the range starts the average again from zero.
        if (static_cast<int>(c.directPath.size()) != n)
            c.directPath.assign(static_cast<std::size_t>(n), 0.0f);
        const int traces = c.copy.DirectPathTraces;
        if (n >= 1 && traces >= 1 && f >= 0) {
            // Weight of the newest ping in an exponential mean: 9 traces give 0.2. With 1 trace
            // the weight is 1, so the mean is the ping itself and the range becomes zero. Frozen,
            // the mean stays as it is but is still subtracted.
            const float a = 2.0f / static_cast<float>(traces + 1);
            for (int j = 0; j < n && f + j < available; ++j) {
                float& avg = c.directPath[static_cast<std::size_t>(j)];
                float& x = c.line[static_cast<std::size_t>(f + j)];
                if (!c.copy.DirectPathFreeze)
                    avg = (1.0f - a) * avg + a * x;
                x -= avg;
            }
        }
    }
    // 7. DC filter: the running mean of L samples removed.
    if (int l = c.copy.DCFilter; l > 1 && l <= 255 && l <= available - 3) {
        // An even length grows by one so that the window has a middle: 4 becomes 5. The margin of
        // three samples above leaves room for at least one full window even then.
        if (l % 2 == 0)
            ++l;
        Filter(c.line, l, [l](const std::vector<float>& in, int from, int at, int to) {
            double sum = 0.0;
            for (int s = from; s <= to && s < static_cast<int>(in.size()); ++s)
                sum += in[static_cast<std::size_t>(s)];
            return static_cast<float>(in[static_cast<std::size_t>(at)] - sum / l);
        });
    }
    // 8. Median filter.
    if (int mf = std::min(c.copy.MedianFilter, 127); mf > 1 && available >= mf + 3) {
        // Made odd for a true middle value. Window values 1 9 2 give 2, so a lone spike vanishes
        // where a mean would smear it.
        if (mf % 2 == 0)
            ++mf;
        std::vector<float> window;
        Filter(c.line, mf, [&window](const std::vector<float>& in, int from, int, int to) {
            window.assign(in.begin() + from, in.begin() + std::min(to + 1, static_cast<int>(in.size())));
            auto mid = window.begin() + static_cast<long>(window.size() / 2);
            // Only the middle element has to be in place; a full sort for every sample would cost
            // more.
            std::nth_element(window.begin(), mid, window.end());
            return *mid;
        });
    }

    // 9. The record of both parts.
    const int pairFlag = c.copy.PairFlag == 1 ? 1 : 0;
    const std::size_t total = static_cast<std::size_t>(available) * (pairFlag ? 2 : 1);
    // A new ping size or a changed pair flag needs a new record. A part already waiting in the old
    // one is lost, so its bit goes too: 1000 own samples cannot be joined with 900 of the pair.
    if (!c.record || c.record->gained.size() != total) {
        c.record = std::make_unique<DisplayRecord>();
        c.record->gained.assign(total, 0);
        c.record->ungained.assign(total, 0);
        c.mask = 0;
    }
    // 10.
    c.mask |= bit;
    const int s0 = header.StartDepth;
    if (own) {
        // Set before Track runs, because Track takes the altitude from the record's header.
        // Complete later uses its time and speed.
        c.record->displayScale = static_cast<float>(scale);
        c.record->header = header;
        c.record->firstSample = s0;
        c.record->displayChannel = std::clamp(c.index, 0, 7);
    }
    // 11. Bottom, TVG and heave.
    const std::size_t offset = part == 1 && pairFlag ? static_cast<std::size_t>(available) : 0;
    // The sign of TVGStart names the tracking part: zero or positive the own data, negative the
    // pair. Only that part moves the bottom and sets bottomSample.
    const bool tracks = c.copy.TVGStart >= 0 ? own : !own;
    if (tracks)
        Track(c, part, s0);
    std::uint8_t* gained = c.record->gained.data() + offset;
    std::uint8_t* ungained = c.record->ungained.data() + offset;
    // Must follow Track, which may just have moved TVGStart in the copy.
    TvgLine(c, s0, gained);
    std::copy(c.bytes.begin(), c.bytes.end(), ungained);
    const int shift = HeaveShift(c, header, part);
    // Both rows move alike, so that a position means the same depth in each.
    Shift(gained, available, shift);
    Shift(ungained, available, shift);
    if (own)
        c.record->heaveShift = shift;
    if (tracks)
        c.record->bottomSample = Below(c.copy.UserUnitsToSample(std::fabs(c.copy.TVGStart)), s0);

    // 12. Reflection coefficient at the tracked bottom.
    if (own) {
        const int b = c.record->bottomSample;
        if (b >= 0 && b < available) {
            double peak = 0.0;
            int quiet = 0;
            // Looks at up to 100 samples and stops at the fifth that brings no new peak, counted
            // in total and not in a row. Amplitudes 10 50 40 45 60 30 20 10 end at the last one
            // with a peak of 60.
            for (int s = b; s < available && s < b + 100 && quiet <= 4; ++s) {
                const double a = amplitude(s);
                if (a > peak)
                    peak = a;
                else
                    ++quiet;
            }
            const double level = peak > 0.0 ? 20.0 * std::log10(w * peak / 32767.0) : -1000.0;
            double r = level - c.copy.RCCalValue;
            if (c.copy.RCTimeConst > 0) {
                // 0.37 is about 1/e, so after RCTimeConst pings an old value still weighs 0.37. A
                // constant of 5 gives q of about 0.82, so the new level counts for 0.18.
                const double q = std::pow(0.37, 1.0 / c.copy.RCTimeConst);
                r = r * (1.0 - q) + q * c.rc;
            }
            c.rc = r;
            c.record->reflectionCoefDb = static_cast<float>(r);
            Status().SetReflectionCoefficient(static_cast<float>(r));
        } else {
            // Without a bottom inside the line the record shows 0, while the smoothed value and
            // the published status keep their last state.
            c.record->reflectionCoefDb = 0.0f;
        }
    }
    // 13.
    if (!pairFlag || c.mask == 3)
        Complete(c);
}

// Moves TVGStart to the bottom of this part. Positions in here count from the ping's first sample,
// so s0 comes off every depth setting and is added again before the result is stored. r refers to
// c.copy and sees the changes made on the way.
void SubBottomDisplayProcessor::Track(Channel& c, int part, int s0)
{
    const GeneralSettingsFields g = GeneralSettings::Instance().Get();
    const DisplayProcessingParameters& r = c.copy;
    const int holdoff = Below(r.UserUnitsToSample(r.Holdoff), s0);
    const int maximum = Below(r.UserUnitsToSample(r.MaxAltitude), s0);
    const int previous = Below(r.UserUnitsToSample(std::fabs(r.TVGStart)), s0);
    const int window = r.UserUnitsToSample(r.TrackRange);
    // TrackThreshold is a percentage of the byte range: 20 gives 51.
    const double threshold = r.TrackThreshold * 0.01 * 255.0;
    bool publish = false;
    switch (g.AltitudeSource) {
    case 0:
        if (c.copy.TVGStart != 0.0f) {
            c.copy.TVGStart = 0.0f;
            store_.Modify(c.index, [](DisplayProcessingParameters& rec) {
                if (rec.TVGStart == 0.0f)
                    return false;
                rec.TVGStart = 0.0f;
                return true;
            });
        }
        break;
    case 1:
    case 2:
    case 3:
        if (g.WaterSoundSpeed > 0) {
            // 0.002 is the two-way path times millimetres to metres. An altitude of 15000 at 10000
            // Hz and 1500 m/s gives 200 samples, less the start depth.
            c.p = Below(Trunc(c.record->header.Altitude * static_cast<double>(r.SampleRate) * 0.002 / g.WaterSoundSpeed), s0);
            publish = true;
        }
        break;
    case 4: {
        if (window < 3 || threshold <= 0)
            break;
        const int n = static_cast<int>(c.line.size());
        // The search covers the last bottom plus and minus the window, cut to the line: 1000 with
        // a window of 50 searches 950 to 1049. It is computed in 64 bits because previous may
        // already be saturated.
        const int from = static_cast<int>(std::min<std::int64_t>(std::max<std::int64_t>(std::int64_t{previous} - window, 0), n));
        const int to = static_cast<int>(std::max<std::int64_t>(std::min<std::int64_t>(std::int64_t{previous} + window, n - 1), 0));
        int hit = -1;
        for (int j = from; j < to; ++j) {
            const float v = c.line[static_cast<std::size_t>(j)];
            // The first sample to reach the threshold wins, not the strongest. The line already
            // carries the display gain, so changing Gain can move the hit.
            if (v >= -1.0f && v >= threshold) {
                hit = j;
                break;
            }
        }
        if (hit > 0) {
            // Smooths only while the start is still the one written here; after a change from
            // elsewhere it jumps straight to the hit. With BTTimeConst 1, 1000 and a hit at 1100
            // give 1063.
            if (r.BTTimeConst > 0 && c.copy.TVGStart == c.lastPublished) {
                const double k = std::pow(0.37, 1.0 / r.BTTimeConst);
                c.p = k * c.p + (1.0 - k) * hit;
            } else {
                c.p = hit;
            }
            if (c.p < holdoff)
                c.p = holdoff;
            // A maximum at or above the holdoff's wrong side is ignored, so the holdoff takes
            // precedence.
            if (maximum > holdoff && c.p > maximum)
                c.p = maximum;
            publish = true;
        }
        break;
    }
    default:
        c.p = 0;
        break;
    }
    // Nothing is stored while the bottom stays on the same sample, and a position at or before the
    // first sample is never published.
    if (publish && c.p > 0 && Trunc(c.p) != previous) {
        float value = static_cast<float>(r.SampleToUserUnits(static_cast<double>(s0) + Trunc(c.p)));
        if (part == 1)
            value = -value;
        store_.Modify(c.index, [value](DisplayProcessingParameters& rec) {
            rec.TVGStart = value;
            return true;
        });
        // Both get the identical float, since the smoothing test above compares them for equality.
        c.lastPublished = value;
        c.copy.TVGStart = value;
    }
    // The heave window follows the tracked bottom.
    if (r.HeaveSource == 1) {
        const int value = c.copy.UserUnitsToSample(std::fabs(c.copy.TVGStart));
        const int length = r.HeaveTimeConst;
        if (length >= 1 && length < HeaveRing) {
            // A changed length would leave old values in the wrong slots, so the ring starts over.
            if (length != c.heaveLength || c.heaveAdded == 0) {
                c.heaveLength = length;
                c.heaveAdded = 0;
                c.heaveSum = 0;
            }
            const auto slot = static_cast<std::size_t>(c.heaveAdded % length);
            if (c.heaveAdded >= length)
                c.heaveSum -= c.heave[slot];
            c.heave[slot] = value;
            c.heaveSum += value;
            if (c.heaveAdded < 1000000)
                ++c.heaveAdded;
            // The average first updates with value length + 1: at length 3, positions 100 102 104
            // 106 give 104, the mean of the last three.
            if (c.heaveAdded > length)
                c.heaveAverage = static_cast<int>(c.heaveSum / length);
        }
    }
}

void SubBottomDisplayProcessor::TvgLine(Channel& c, int s0, std::uint8_t* out)
{
    const DisplayProcessingParameters& r = c.copy;
    const int sediment = GeneralSettings::Instance().GetSedimentSoundSpeed();
    // Gain factor per sample. A sediment speed of 1600, TVG 50 and 20000 Hz give 10 to the power
    // 0.001, a step of 0.02 dB. Without a sample rate the gain stays flat.
    const double b = r.SampleRate > 0 ? std::pow(10.0, sediment * static_cast<double>(r.TVG) / (r.SampleRate * 4000.0)) : 1.0;
    const double step = std::fabs(20.0 * std::log10(b));
    const int start = GeneralSettings::Instance().Get().AltitudeSource != 0 ? r.UserUnitsToSample(std::fabs(r.TVGStart)) : 0;
    const int n = static_cast<int>(c.line.size());
    const float* in = c.line.data();
    const bool clamp = r.ClampAtZero != 0;
    // Past the start the gain grows by b per sample until the limit's budget
    // (step dB a sample) is spent: the gain of sample i is b to the number of
    // steps taken before it. The powers are kept from ping to ping and made by
    // the same running product, so every byte is as a sample-by-sample loop
    // would make it.
    const double limit = r.TVGLimit;
    // The table still serves when the budget ran out inside the earlier line, as a longer line
    // adds no steps, or when it was built for at least n samples.
    const bool kept = b == c.tvgFactor && limit == c.tvgLimit && (c.tvgSteps < c.tvgCap || c.tvgCap >= n);
    if (!kept) {
        c.tvgFactor = b;
        c.tvgLimit = limit;
        c.tvgCap = n;
        c.tvgPowers.assign(1, 1.0);
        double budget = limit;
        // The budget is tested before a step is taken, so the last step may pass the limit: 1 dB
        // in steps of 0.3 takes four steps and ends at 1.2 dB.
        for (int k = 0; k < n && budget >= 0; ++k) {
            c.tvgPowers.push_back(c.tvgPowers.back() * b);
            budget -= step;
        }
        c.tvgSteps = static_cast<int>(c.tvgPowers.size()) - 1;
    }
    // The sample after the start, cut to the line: a start at 1000 with start depth 200 gives 801.
    // Everything before it keeps gain 1.
    const int first = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{Below(start, s0)} + 1, 0, n));
    const int steps = std::min(c.tvgSteps, n - first);
    const double* powers = c.tvgPowers.data();
    GainLine(in, out, 0, first, clamp, [](int) { return 1.0; });
    GainLine(in, out, first, first + steps, clamp, [powers, first](int i) { return powers[i - first]; });
    const double last = c.tvgPowers[static_cast<std::size_t>(steps)];
    GainLine(in, out, first + steps, n, clamp, [last](int) { return last; });
}

// Returns the shift in samples; a positive one moves the row towards its start.
int SubBottomDisplayProcessor::HeaveShift(Channel& c, const SonarDataHeader& header, int)
{
    const DisplayProcessingParameters& r = c.copy;
    if (r.HeaveSource == 2) {
        const int speed = GeneralSettings::Instance().GetWaterSoundSpeed();
        if (header.SampleIntervalInNS == 0 || speed <= 0)
            return 0;
        // Offset 180 carries the heave in millimetres in this program.
        const auto heaveMm = static_cast<std::int16_t>(header.HeaveCompensationSamples);
        // Metres over half the sound speed give the two-way time, then divided by the sample
        // interval: 80 mm at 1500 m/s and 20000 ns make 5.33, so 5 samples.
        return Trunc(heaveMm * 0.001 / (speed * 0.5) / (header.SampleIntervalInNS * 1e-9));
    }
    // The distance of the current bottom from its running average: 1010 against 1000 gives 10.
    if (r.HeaveSource == 1 && r.HeaveTimeConst >= 1 && r.HeaveTimeConst < HeaveRing)
        return r.UserUnitsToSample(r.TVGStart) - c.heaveAverage;
    return 0;
}

void SubBottomDisplayProcessor::Complete(Channel& c)
{
    DisplayRecord& record = *c.record;
    const int n = c.count;
    if (c.copy.PairFlag == 1) {
        // Turns the own part round so that the first samples of both parts meet in the middle.
        // Only the gained row is mirrored. The bytes 255 0 0 255 then mark the centre, replacing
        // the two samples nearest to it on either side.
        std::reverse(record.gained.begin(), record.gained.begin() + n);
        if (n >= 2 && record.gained.size() >= static_cast<std::size_t>(n + 2)) {
            record.gained[static_cast<std::size_t>(n - 2)] = 255;
            record.gained[static_cast<std::size_t>(n - 1)] = 0;
            record.gained[static_cast<std::size_t>(n)] = 0;
            record.gained[static_cast<std::size_t>(n + 1)] = 255;
        }
    }
    const std::uint32_t ms = record.header.MillisecondsToday;
    const std::int64_t dt = static_cast<std::int64_t>(ms) - c.previousMs;
    // Steps back, as at midnight, and gaps of ten seconds or more add no distance.
    if (dt > 0 && dt < 10000) {
        // Knots times milliseconds to metres: 1000 ms at 4 knots adds 2.0576 m. The factor for
        // NMEASpeed is ten times smaller, so there 40 adds the same.
        if (c.copy.Flags & 4)
            c.distance += static_cast<double>(dt) * c.copy.ManualSpeedKt * 0.0005144;
        else
            c.distance += static_cast<double>(dt) * record.header.NMEASpeed * 0.00005144;
    }
    c.previousMs = ms;
    // Only the record loses the fraction; c.distance keeps it, or short steps would never add up.
    record.distanceMetres = static_cast<std::int64_t>(c.distance);
    record.pairFlag = c.copy.PairFlag == 1 ? 1 : 0;
    // The printer comes first, because the next call gives the record away.
    Printer().OnPing(record);
    store_.PostDisplayRecord(std::move(c.record));
    c.mask = 0;
}

} // namespace subbottom
