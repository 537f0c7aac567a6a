// The image capture's collection step: the display cache's new pings become
// capture lines, reduced across range by the sample decimation and along
// track by the ping decimation, each by keeping the largest value.

#include "core/SonarDataHeader.h"
#include "display/waterfall/JpegCapture.h"
#include "display/waterfall/SonarDataCache.h"

#include <algorithm>

namespace vantu {

namespace {

std::string Annotation(const nerivade::SonarDataHeader& h)
{
    std::string text;
    for (std::uint16_t w : h.AnnotationWord)
        for (char c : {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)}) {
            if (c == '\0' || text.size() >= 23)
                return text;
            text += c;
        }
    return text;
}

} // namespace

// Returns a copy taken under lock_, so CollectLines can work on its own Collection and store it
// back later.
JpegCapture::Collection JpegCapture::Collected()
{
    std::lock_guard l(lock_);
    return collect_;
}

// Does nothing unless the state is Acquiring. With no DisplayCache service it passes null, which
// ends the capture through Clear.
void JpegCapture::CollectLines()
{
    if (state_ != Acquiring)
        return;
    const int display = GetSettings().Display;
    CollectLines(services_.DisplayCache ? services_.DisplayCache(display) : nullptr);
}

// Works on a copy of collect_. An unfinished line stays in its Building field, so a ping
// decimation group can span several calls. An empty cache clears the capture.
void JpegCapture::CollectLines(const SonarDataCache* cache)
{
    const SonarDataCacheElement* newest = cache ? cache->GetRecent(0) : nullptr;
    if (!newest) {
        Clear();
        return;
    }
    const Settings s = GetSettings();
    const int pingDecimation = std::max(1, s.Decimation);
    const int soundSpeed = services_.WaterSoundSpeed ? services_.WaterSoundSpeed() : 1500;
    Collection c = Collected();
    const int sd = std::max(1, c.SampleDecimation);
    // A cache that was replaced or emptied counts from its own start.
    int fresh = cache->GetAddCount() - c.AddCountSeen;
    if (fresh < 0)
        fresh = 0;
    // Taken before the cap below, so pings that have already left the cache are not counted again
    // at the next call. With 100 seen and 107 added, the loop runs from age 6 down to 0, oldest
    // first.
    c.AddCountSeen = cache->GetAddCount();
    fresh = std::min(fresh, cache->GetSize());
    std::vector<CaptureLine> finished;
    for (int age = fresh - 1; age >= 0; --age) {
        const SonarDataCacheElement* e = cache->GetRecent(age);
        if (!e)
            continue;
        // Bounded by the data present, so in[i * sd + k] stays inside the buffer. Length 1003 with
        // decimation 4 gives 250 samples; the last 3 values are dropped.
        const int length = std::min<int>(e->length, static_cast<int>(e->processed.size()));
        const int samples = sd > 1 ? length / sd : length;
        if (samples <= 0)
            continue;
        nerivade::SonarDataHeader h;
        h.Read(e->header);
        // A ping without a sample interval (or, for the depth, a sound
        // speed) has no range scale: it is left out.
        if (h.SampleIntervalInNS == 0 || (h.DepthmM > 0 && soundSpeed <= 0))
            continue;
        // The first ping of a group fixes the line's position, time, depth offset and sample
        // count.
        if (!c.Building) {
            CaptureLine line;
            line.FirstSample = e->startSample / sd;
            const double seconds = h.SampleIntervalInNS * 1e-9 * sd;
            // Two-way travel time in decimated samples: 15000 mm at 1500 m/s takes 0.02 s, which
            // at 50000 ns and decimation 2 is about 200.
            line.DepthOffset = h.DepthmM > 0 ? static_cast<std::int32_t>(h.DepthmM / 1000.0 / (soundSpeed / 2.0) / seconds) : 0;
            line.SampleIntervalNs = h.SampleIntervalInNS * static_cast<std::uint32_t>(sd);
            int dLat = 0, dLon = 0;
            if (services_.AntennaOffset)
                services_.AntennaOffset(e->header, dLat, dLon);
            line.Latitude = h.GroupCoordY + dLat;
            line.Longitude = h.GroupCoordX + dLon;
            line.CoordUnits = h.CoordUnits;
            line.NmeaSpeed = h.NMEASpeed;
            line.MillisecondsToday = h.MillisecondsToday;
            line.MarkNumber = static_cast<std::int32_t>(h.MarkNumber20());
            line.Annotation = Annotation(h);
            line.Samples.assign(static_cast<std::size_t>(samples), 0);
            c.Building = std::move(line);
            ++c.Lines;
        }
        CaptureLine& line = *c.Building;
        // A ping with another sample count adds neither samples nor a mark to the line, yet still
        // advances PingPhase.
        if (static_cast<int>(line.Samples.size()) == samples) {
            // A later marked ping replaces the mark and annotation, so a mark in mid-group is not
            // lost.
            if (h.MarkNumber20() != 0) {
                line.MarkNumber = static_cast<std::int32_t>(h.MarkNumber20());
                line.Annotation = Annotation(h);
            }
            const std::uint8_t* in = e->processed.data();
            for (int i = 0; i < samples; ++i) {
                std::uint8_t m = line.Samples[std::size_t(i)];
                for (int k = 0; k < sd; ++k)
                    m = std::max(m, in[i * sd + k]);
                line.Samples[std::size_t(i)] = m;
            }
        }
        // Phase 0 closes a group: with decimation 3, the pings at phases 1, 2 and 0 share one
        // line.
        if (c.PingPhase == 0) {
            c.Bytes += static_cast<std::int64_t>(line.Samples.size()) + LineHeaderBytes;
            finished.push_back(std::move(line));
            c.Building.reset();
        }
        c.PingPhase = (c.PingPhase + 1) % pingDecimation;
    }
    {
        nerivade::SonarDataHeader h;
        h.Read(newest->header);
        c.LastPing = h.PingNumber;
    }
    {
        // State check and store share one lock, so a Clear during the loop is not undone by this
        // older copy.
        std::lock_guard l(lock_);
        // A capture that ended meanwhile keeps nothing.
        if (state_ != Acquiring)
            return;
        collect_ = std::move(c);
    }
    // AddLine takes lock_ itself and may write an image, so it runs after the block above and
    // after the new position is stored.
    for (CaptureLine& line : finished)
        AddLine(std::move(line));
}

} // namespace vantu
