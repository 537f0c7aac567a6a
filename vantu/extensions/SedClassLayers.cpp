/*
 * Carries layer marks from a user's clicks to every ping between them and turns the marked traces
 * into text. A click marks a display line alone; Classify then pairs lines with traces by ping
 * number and has FollowLayer fill the stretch between two marks in both caches. ExportTraces reads
 * the marks from the traces, so clicks reach the file only after Classify has run. Throughout, age
 * 0 is the newest ping and a mark of 0 means none.
 */
#include "vantu/extensions/SedClassLayers.h"

#include "core/LittleEndian.h"
#include "display/waterfall/SonarDataCache.h"
#include "platform/profile/WindowsPath.h"
#include "vantu/extensions/SedClassTraceCache.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

namespace vantu::sedclass {

namespace {

constexpr std::size_t PingNumberAt = 8; // in the line's ping header

std::uint32_t PingOf(const SonarDataCacheElement& line)
{
    return static_cast<std::uint32_t>(nerivade::LeReadI32(line.header, PingNumberAt));
}

// |sample|^2 as stored; 0 outside the block.
double Power(const SedClassTrace& t, int block, int i)
{
    // Lets the callers search windows that reach past either end of the block.
    if (i < 0 || i >= t.BlockLength())
        return 0;
    return std::norm(std::complex<double>(t.Raw(block, i)));
}

std::int16_t ToMark(int sample)
{
    // Clamped to 0 .. 32767, so 40000 becomes 32767, while a negative sample becomes 0 and thereby
    // leaves the line unmarked.
    return static_cast<std::int16_t>(std::clamp(sample, 0, static_cast<int>(std::numeric_limits<std::int16_t>::max())));
}

} // namespace

std::uint32_t LinePingNumber(const SonarDataCache& cache, int age)
{
    const SonarDataCacheElement* line = cache.GetRecent(age);
    return line ? PingOf(*line) : 0;
}

bool ClickMark(SonarDataCache& cache, int age, int sample, int mode)
{
    if ((mode != 1 && mode != 2) || age < 0)
        return false;
    SonarDataCacheElement* line = cache.GetRecent(age);
    if (!line)
        return false;
    const int k = mode - 1;
    line->layerMarks[k] = ToMark(sample);
    // A click close to an earlier one replaces it: at age 10 the marks of 8, 9, 11 and 12 go, so
    // no stretch is followed between the two. The other layer's marks stay.
    for (int near : {age - 2, age - 1, age + 1, age + 2}) {
        if (near < 0)
            continue;
        if (SonarDataCacheElement* other = cache.GetRecent(near))
            other->layerMarks[k] = 0;
    }
    return true;
}

void FollowLayer(SonarDataCache& cache, SedClassTraceCache& traces, int a, int e, int i, int k, int searchRange)
{
    const SonarDataCacheElement* newer = cache.GetRecent(a);
    const SonarDataCacheElement* older = cache.GetRecent(e);
    // Requiring e > a also keeps the division by e - a below from being one by zero.
    if (!newer || !older || e <= a || k < 0 || k > 1)
        return;
    // Both end marks are read before the loop, which moves the marks of lines a and e as well.
    const int ma = newer->layerMarks[k];
    const int me = older->layerMarks[k];
    const int range = std::max(searchRange, 0);
    for (int r = a; r <= e; ++r) {
        SonarDataCacheElement* line = cache.GetRecent(r);
        SedClassTrace trace(nullptr);
        if (!line || !traces.Get(i + r - e, trace))
            break;
        // Marks 100 at age 10 and 200 at age 20 give (100 x 7 + 200 x 3) / 10 = 130 at age 13.
        int p = (ma * (e - r) + me * (r - a)) / (e - a);
        // The strongest full-band sample near the interpolated one; the
        // earliest of equals.
        const int last = std::min(p + range, trace.BlockLength() - 1);
        double best = 0;
        int found = -1;
        for (int s = std::max(p - range, 0); s <= last; ++s) {
            const double power = Power(trace, 0, s);
            if (power > best) {
                best = power;
                found = s;
            }
        }
        // When every sample in the window is zero, the interpolated position stands.
        if (found >= 0)
            p = found;
        line->layerMarks[k] = ToMark(p);
        trace.Mark(k) = p;
    }
}

int Classify(SonarDataCache& cache, SedClassTraceCache& traces, int searchRange)
{
    int followed = 0;
    // Line age of the last mark met for each layer, -1 before the first. Marks at ages 5, 12 and
    // 30 make two stretches, 5 to 12 and 12 to 30.
    std::array<int, 2> lastMark{-1, -1};
    int j = 0;
    int i = 0;
    SedClassTrace trace(nullptr);
    const SonarDataCacheElement* line = nullptr;
    while ((line = cache.GetRecent(j)) != nullptr && traces.Get(i, trace)) {
        const std::uint32_t linePing = PingOf(*line);
        if (trace.PingNumber() < linePing) {
            ++j;
            continue;
        }
        if (trace.PingNumber() > linePing) {
            ++i;
            continue;
        }
        while ((line = cache.GetRecent(j)) != nullptr && traces.Get(i, trace) && trace.PingNumber() == PingOf(*line)) {
            for (int k = 0; k < 2; ++k) {
                if (line->layerMarks[k] <= 0)
                    continue;
                if (lastMark[k] >= 0) {
                    // Fills only ages up to j, which the walk has passed, so filled marks are not
                    // taken for new ends in this run. A later run does treat them as ends.
                    FollowLayer(cache, traces, lastMark[k], j, i, k, searchRange);
                    ++followed;
                }
                lastMark[k] = j;
            }
            ++j;
            ++i;
        }
    }
    return followed;
}

int ResetLayers(SonarDataCache* cache, SedClassTraceCache& traces)
{
    int cleared = 0;
    // Without a display cache only the traces are cleared.
    for (int age = 0; cache && age < ResetAges; ++age) {
        SonarDataCacheElement* line = cache->GetRecent(age);
        if (!line)
            break;
        for (auto& mark : line->layerMarks) {
            // Lines and traces are counted separately: a ping with both layers marked in both
            // caches counts as 4.
            cleared += mark != 0;
            mark = 0;
        }
    }
    for (int age = 0; age < ResetAges; ++age) {
        SedClassTrace trace(nullptr);
        if (!traces.Get(age, trace))
            break;
        for (int k = 0; k < 2; ++k) {
            cleared += trace.Mark(k) != 0;
            trace.Mark(k) = 0;
        }
    }
    return cleared;
}

int BlockFrequency(int w, int bands, int freq0, int freqn)
{
    if (w <= 0)
        return 0;
    if (bands <= 1)
        return freq0;
    // Band 3 of 5 between 2000 and 10000 Hz is 2000 + 8000 x 2 / 4 = 6000; the last band lands
    // exactly on freqn. The product is formed in long long because it can exceed an int.
    return static_cast<int>(freq0 + static_cast<long long>(freqn - freq0) * (w - 1) / (bands - 1));
}

ExportResult ExportTraces(SedClassTraceCache& traces, const SedClassProcessingSettings& processing,
                          const SedClassDisplaySettings& display, const std::string& path)
{
    const int range = std::max(display.DispersionSearchRange, 0);
    int present = 0;
    SedClassTrace trace(nullptr);
    while (present < traces.Capacity() && traces.Get(present, trace))
        ++present;
    if (present == 0)
        return ExportResult::NoData;

    // Closes the file on every way out of the function.
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file;
    int written = 0;
    for (int age = std::min(present - 1, ExportAges - 1); age >= 0; --age) {
        if (!traces.Get(age, trace) || trace.Mark(0) <= 0 || trace.Mark(1) <= 0)
            continue;
        // Opened at the first trace with both marks, so an export with nothing to write neither
        // creates nor touches the file.
        if (!file) {
            file.reset(std::fopen(platform::profile::NativePath(path).c_str(), "a"));
            if (!file)
                return ExportResult::CannotOpen;
        }
        std::FILE* f = file.get();
        std::fprintf(f, "%d %d %d %3d %3d %7.1f ", trace[SedClassTrace::GroupXWord], trace[SedClassTrace::GroupYWord],
                     trace[SedClassTrace::PingWord], trace.Mark(0), trace.Mark(1), static_cast<double>(trace.Rate()));
        const int blocks = std::clamp(trace.BlockCount(), 0, SedClassTrace::MaxBlocks);
        const int bands = blocks - 1;
        for (int w = 0; w < blocks; ++w) {
            std::fprintf(f, "%d ", BlockFrequency(w, bands, processing.Freq0, processing.Freqn));
            for (int k = 0; k < 2; ++k) {
                const int mark = trace.Mark(k);
                double best = 0;
                // The search is repeated for each block and mark, so every band reports its own
                // peak position. Samples outside the block count as zero power.
                for (int s = mark - range; s <= mark + range; ++s)
                    best = std::max(best, Power(trace, w, s));
                // The mark itself wins a tie, then the earliest sample.
                int at = mark;
                if (Power(trace, w, mark) < best) {
                    for (int s = mark - range; s <= mark + range; ++s) {
                        if (Power(trace, w, s) == best) {
                            at = s;
                            break;
                        }
                    }
                }
                // The block's exponent is taken out of the magnitude first: power 10000 with
                // exponent 1 is 100 / 2 = 50, or 34.0 dB. Zero power has no logarithm and is
                // written as -99999.
                const double level =
                    best > 0 ? 20 * std::log10(std::sqrt(best) * std::ldexp(1.0, -trace.Exponent(w))) : -99999.0;
                std::fprintf(f, "%2d %7.1f ", at, level);
            }
        }
        std::fprintf(f, "\n");
        ++written;
    }
    if (file)
        std::fprintf(file.get(), "====\n");
    return written > 0 ? ExportResult::Written : ExportResult::NoData;
}

FittedLine FitLine(std::span<const float> y)
{
    FittedLine line;
    const auto n = static_cast<double>(y.size());
    if (y.empty())
        return line;
    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        const double x = static_cast<double>(i);
        sx += x;
        sy += y[i];
        sxy += x * y[i];
        sxx += x * x;
    }
    // For 1, 3, 5 the sums give d = 3 x 5 - 3 x 3 = 6, slope 2, start 1 and end 5. A single value
    // makes d zero and yields a flat line through it.
    const double d = n * sxx - sx * sx;
    line.slope = d != 0 ? (n * sxy - sx * sy) / d : 0;
    line.start = (sy - line.slope * sx) / n;
    line.end = line.start + line.slope * (n - 1);
    return line;
}

AttenuationTexts DescribeAttenuation(double rise, int freq0, int freqn, int bands, double thickness)
{
    // Written as !(thickness > 0) so that a NaN is turned away too, before anything is divided by
    // it.
    if (freq0 >= freqn || bands <= 1 || !(thickness > 0))
        return {"No Coef", "No Distance"};
    std::array<char, 64> text{};
    AttenuationTexts out;
    // The echo crosses the layer twice, hence 2 x thickness: a rise of -12 dB over 2000 .. 10000
    // Hz and 3 m gives -12 / 8 / 6 = -0.25.
    std::snprintf(text.data(), text.size(), "Coef = %7.2f dB/m/kHz", rise / ((freqn - freq0) / 1000.0) / (2 * thickness));
    out.coefficient = text.data();
    std::snprintf(text.data(), text.size(), "Layer Thickness = %7.1f M", thickness);
    out.thickness = text.data();
    return out;
}

} // namespace vantu::sedclass
