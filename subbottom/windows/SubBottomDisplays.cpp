/*
 * Carries pings from the display processing to the waterfall and answers the views' questions
 * about settings. SubBottomLineSource takes a record from the queue, writes its track line and
 * turns it into a display line with ToCacheLine. The host gives the views a reduced copy of each
 * channel record and passes their edits back through the parameter store. Bottom positions change
 * meaning on the way: records and track points count from the first sample shown, display lines
 * from the start of the ping.
 */
#include "subbottom/windows/SubBottomDisplays.h"

#include "subbottom/DisplayParameterStore.h"
#include "subbottom/DisplayProcessingParameters.h"
#include "subbottom/GeneralSettings.h"
#include "subbottom/NavigationSettings.h"

#include <algorithm>
#include <utility>

namespace subbottom {

namespace {

// A record of the channel whose sample rate is the given one (the range
// conversions read only that and the general settings).
DisplayProcessingParameters AtRate(const vantu::WaterfallRecord& record)
{
    DisplayProcessingParameters r;
    r.SampleRate = record.SampleRate;
    return r;
}

} // namespace

vantu::DisplaysManager& SubBottomDisplays()
{
    // The manager is built on the first call, and later callers share that one instance.
    static vantu::DisplaysManager manager(vantu::DisplaysManager::Variant{DisplayParameterStore::Channels, 1400});
    return manager;
}

vantu::SonarDataCacheElement ToCacheLine(DisplayRecord record)
{
    vantu::SonarDataCacheElement line(0);
    record.header.Write(line.header);
    // The common length is taken before the vectors are moved from, as their sizes can't be relied
    // on afterwards. With 1200 gained and 1000 ungained bytes both lines end up 1000 long.
    line.length = static_cast<std::int32_t>(std::min(record.gained.size(), record.ungained.size()));
    // The record's lines become the display line's (a record taken from the
    // queue is moved in, not copied).
    line.processed = std::move(record.gained);
    line.processed.resize(static_cast<std::size_t>(line.length));
    line.raw = std::move(record.ungained);
    line.raw.resize(static_cast<std::size_t>(line.length));
    // A channel out of range goes to the nearest display instead of indexing outside them.
    line.display = std::clamp(record.displayChannel, 0, DisplayParameterStore::Channels - 1);
    // The record's bottom is relative to this first sample and the line's is not: first sample 200
    // and bottom 350 give 550. OnPingClick takes the offset off again.
    line.startSample = record.firstSample;
    line.dual = record.pairFlag;
    // No tracked bottom: none marked.
    line.bottomSample = record.bottomSample > 0 ? record.firstSample + record.bottomSample : 0;
    line.heaveSamples = record.heaveShift;
    line.reflectionCoefficient = record.reflectionCoefDb;
    line.levelScale = record.displayScale;
    line.distanceRun = static_cast<double>(record.distanceMetres);
    return line;
}

vantu::WaterfallRecord ToWaterfallRecord(const DisplayProcessingParameters& r)
{
    vantu::WaterfallRecord w;
    w.Zoom = r.Zoom;
    w.TraceZoomFactor = r.TraceZoomFactor;
    w.ZoomAverage = r.ZoomAverage;
    w.HeaveSource = r.HeaveSource;
    w.SampleRate = r.SampleRate;
    w.Channel = r.Channel;
    w.DualChannel = r.PairFlag;
    w.Pal = r.Pal;
    w.PalInvert = r.PalInvert;
    w.EventMarkWidth = r.EventMarkWidth;
    w.MaxDepth = r.MaxDepth;
    w.TVGStart = r.TVGStart;
    w.TrackRange = r.TrackRange;
    w.TrackThreshold = r.TrackThreshold;
    // The Display page's indicators: bit 0 of Flags depth, bit 1 distance.
    w.DepthGridMetres = (r.Flags & 1) != 0 ? r.HorizontalGridSpacing : 0;
    // A cleared bit turns its grid off by giving a spacing of 0. Flags of 2 gives a distance grid
    // and no depth grid.
    w.DistanceGridMetres = (r.Flags & 2) != 0 ? r.VerticalGridSpacing : 0;
    // The count travels with the copy so that CopyRecordIfChanged can hand it back to the store at
    // the next call.
    w.ChangeCount = r.ChangeCount;
    return w;
}

std::unique_ptr<vantu::SonarDataCacheElement> SubBottomLineSource::operator()()
{
    std::unique_ptr<DisplayRecord> record = DisplayParameterStore::Instance().TakeDisplayRecord();
    if (!record)
        return nullptr;
    // The track file takes every ping the waterfall draws.
    const int mark = record->header.MarkNumber;
    // The track line is written before the record is moved into the display line, which takes its
    // byte lines away. The last value flags a new mark: it must be nonzero and differ from the
    // previous ping's, so marks 0, 5, 5, 0, 5 are flagged on the second and the fifth ping.
    NavigationSettings::Instance().WriteTrackLine(
        TrackPoint{record->header, record->bottomSample, record->reflectionCoefDb, mark != 0 && mark != lastMark_});
    lastMark_ = mark;
    return std::make_unique<vantu::SonarDataCacheElement>(ToCacheLine(std::move(*record)));
}

SubBottomWaterfallHost& SubBottomWaterfallHost::Instance()
{
    static SubBottomWaterfallHost host;
    return host;
}

bool SubBottomWaterfallHost::CopyRecordIfChanged(vantu::WaterfallRecord& copy, int display)
{
    // The store compares the change count and the channel.
    DisplayProcessingParameters full;
    // Only the two compared fields are filled in beforehand. When the store reports no change, the
    // caller's copy stays untouched.
    full.ChangeCount = copy.ChangeCount;
    full.Channel = copy.Channel;
    if (!DisplayParameterStore::Instance().CopyIfChanged(full, display))
        return false;
    copy = ToWaterfallRecord(full);
    return true;
}

vantu::WaterfallColours SubBottomWaterfallHost::Colours()
{
    // One fetch supplies all the fields, so the colours and the sound speed come from the same
    // state of the settings.
    const GeneralSettingsFields g = GeneralSettings::Instance().Get();
    vantu::WaterfallColours colours;
    colours.NoDataGreyLevel = g.NoDataGreyLevel;
    colours.NoDataGreyLevel2 = g.NoDataGreyLevel2;
    colours.BottomTrackIndicatorOffset = g.BottomTrackIndicatorOffset;
    colours.BottomTrack = static_cast<platform::draw::COLORREF>(g.RGBBottomTrackIndicator);
    colours.Heave = static_cast<platform::draw::COLORREF>(g.RGBHeaveIndicator);
    colours.WaterSoundSpeed = g.WaterSoundSpeed;
    return colours;
}

std::string SubBottomWaterfallHost::UnitLabel() { return GeneralSettings::Instance().GetUnitLabel(true); }

int SubBottomWaterfallHost::UserUnitsToSample(const vantu::WaterfallRecord& record, double value)
{
    return AtRate(record).UserUnitsToSample(value);
}

double SubBottomWaterfallHost::SampleToUserUnits(const vantu::WaterfallRecord& record, double samples)
{
    return AtRate(record).SampleToUserUnits(samples);
}

double SubBottomWaterfallHost::StoreZoom(int display, double zoom)
{
    // The result starts as the requested zoom and is replaced by what the record holds after
    // SetZoom, which may differ. The view should go on with the returned value. The lambda writes
    // to this local, so it has to run before Modify returns.
    double kept = zoom;
    DisplayParameterStore::Instance().Modify(display, [&](DisplayProcessingParameters& r) {
        const bool changed = r.SetZoom(zoom) != 0;
        kept = r.Zoom;
        return changed;
    });
    return kept;
}

bool SubBottomWaterfallHost::OnPingClick(vantu::CWaterfallView& view, const vantu::SonarDataCacheElement& line,
                                         int sample)
{
    // A click above or below the line's samples is not taken, and nothing is written.
    if (sample < 0 || sample >= line.length)
        return false;
    TrackPoint point;
    if (!point.header.Read(line.header))
        return false;
    // Back to a bottom counted from the first sample shown, as the track point expects. Zero
    // stands for no tracked bottom.
    point.bottomSample = line.bottomSample > 0 ? line.bottomSample - line.startSample : 0;
    point.reflectionCoefDb = line.reflectionCoefficient;
    const DisplayProcessingParameters& record = DisplayParameterStore::Instance().PeekRecord(view.Display());
    // The conversion needs sample numbers of the whole ping, so the start sample is added again.
    // Without a tracked bottom this is the depth of the line's first sample.
    const double bottom = record.SampleToUserUnits(line.startSample + point.bottomSample);
    const double clicked = record.SampleToUserUnits(line.startSample + sample);
    NavigationSettings::Instance().WriteDigitizeLine(point, bottom, clicked);
    return true;
}

vantu::DisplayPaneSettings SubBottomWaterfallHost::PaneSettings()
{
    const GeneralSettingsFields g = GeneralSettings::Instance().Get();
    vantu::DisplayPaneSettings s;
    s.ScopeBackgroundLevel = g.ScopeBackgroundLevel;
    s.WaterSoundSpeed = g.WaterSoundSpeed;
    s.Pitch = static_cast<platform::draw::COLORREF>(g.RGBPitch);
    s.Roll = static_cast<platform::draw::COLORREF>(g.RGBRoll);
    s.ReflectionCoefficient = static_cast<platform::draw::COLORREF>(g.RGBReflectionCoef);
    return s;
}

std::string SubBottomWaterfallHost::ShortUnitLabel() { return GeneralSettings::Instance().GetUnitLabel(false); }

vantu::WaterfallRecord SubBottomWaterfallHost::PeekRecord(int display)
{
    DisplayProcessingParameters r;
    // A count of -1 stands for no earlier copy, so the store's comparison should find a difference
    // and fill the record.
    r.ChangeCount = -1;
    DisplayParameterStore::Instance().CopyIfChanged(r, display);
    return ToWaterfallRecord(r);
}

void SubBottomWaterfallHost::EditTracker(int display, const std::function<void(vantu::WaterfallRecord&)>& edit)
{
    DisplayParameterStore::Instance().Modify(display, [&](DisplayProcessingParameters& r) {
        // The edit works on a reduced copy, from which only the three tracker fields are written
        // back. Changes it makes to other fields are dropped. The lambda returns true in each
        // case, so an edit that alters nothing is still reported as a change.
        vantu::WaterfallRecord w = ToWaterfallRecord(r);
        edit(w);
        r.TVGStart = w.TVGStart;
        r.TrackRange = w.TrackRange;
        r.TrackThreshold = w.TrackThreshold;
        return true;
    });
}

void SubBottomWaterfallHost::ShowReadout(const std::string& line0) { ShowStatusText(line0); }

void SubBottomWaterfallHost::ShowStatusText(const std::string& text)
{
    // The sink may be unset, and calling an empty std::function would throw.
    if (statusSink_)
        statusSink_(text);
}

} // namespace subbottom
