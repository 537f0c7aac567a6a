/*
 * Paints the newest cached line as a trace and turns mouse gestures on it into bottom tracker
 * settings. Painting and gestures apply opposite forms of one conversion between pane row, sample
 * and user units, so a change to the depth shift, the start sample or the dual-channel centre in
 * OnDraw needs its counterpart in ApplyScopeGesture. Painting works from copy_, renewed by
 * Refresh, except for the tracker's start, which is read live. OnUpdate does nothing until
 * OnInitialUpdate has run, and then measures the age of the picture from the time OnDraw stamps.
 */
#include "display/waterfall/windows/ScopeView.h"

#include "core/LittleEndian.h"
#include "display/waterfall/SonarDataCache.h"
#include "display/waterfall/WaterfallPlot.h"
#include "display/waterfall/windows/CWaterfallView.h"
#include "platform/clock/Clock.h"
#include "platform/draw/DrawingContext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vantu {

using namespace platform::draw;

namespace {

constexpr std::size_t DataFormatAt = 34;
constexpr int RefreshMs = 1000;

} // namespace

double ScopeSoundSpeed(int c)
{
    return c > 500 && c <= 3000 ? c : 1500.0;
}

// Depth over half the sound speed is the two-way travel time, and the sample rate turns that into
// samples. At 15 m, 1500 m/s, a rate of 10000 and a start sample of 50 the shift is 15 / 750 *
// 10000 + 50 = 250.
int ScopeDepthShift(const WaterfallRecord& record, const SonarDataCacheElement& line, int waterSoundSpeed)
{
    if (record.MaxDepth <= 0 || line.dual)
        return 0;
    const double depth = line.TowfishDepthMetres();
    return TruncToInt(std::trunc(depth / (ScopeSoundSpeed(waterSoundSpeed) * 0.5) * record.SampleRate) + line.startSample);
}

void ApplyScopeGesture(WaterfallRecord& r, const ScopeGesture& g, const SonarDataCacheElement* line,
                       WaterfallViewHost& host)
{
    const int dx = std::abs(g.x - g.x0);
    const int dy = std::abs(g.y - g.y0);
    const double z = r.Zoom > 0 ? r.Zoom : 1.0;
    // A mostly horizontal drag clears the tracker fields. The test is strict, so a click without
    // movement (0 < 0) falls through to the next case, while 10 across and 3 down (9 < 10) clears.
    if (dy * 3 < dx) {
        r.TrackRange = 0;
        r.TrackThreshold = 0;
    } else if (dy < 5) {
        // The pane's left edge is 0; a pane too narrow for a scale sets no threshold.
        if (g.fullScale > 0)
            r.TrackThreshold = static_cast<float>(g.x * 100.0 / g.fullScale);
        if (line) {
            double s = (g.y + g.scroll) / z;
            if (line->dual) {
                // Start Depth is the sonar's to choose, INT_MIN included: taken wide.
                const double start = line->startSample;
                // A dual line is counted outwards from its middle, one side positive and the other
                // negative, and the start sample widens either side. With length 2000 and start
                // 50, s = 300 becomes 700 and then 750, while s = 1300 becomes -300 and then -350.
                s = line->length / 2 - s;
                s += s > 0 ? start : -start;
            } else if (r.MaxDepth > 0) {
                const double depth = line->TowfishDepthMetres();
                // The start sample is not added here as it is below: OnDraw takes it out of
                // ScopeDepthShift's result again, so both sides use the depth part alone.
                s -= std::trunc(depth / (ScopeSoundSpeed(g.waterSoundSpeed) * 0.5) * r.SampleRate);
            } else {
                s += line->startSample;
            }
            r.TVGStart = static_cast<float>(host.SampleToUserUnits(r, s));
        }
    } else {
        // Half the drag's height is the range, because OnDraw draws the window that far both above
        // and below the bottom. A drag of 80 rows at zoom 2 gives 20 samples.
        r.TrackRange = static_cast<float>(host.SampleToUserUnits(r, dy * 0.5 / z));
    }
}

ScopeView::ScopeView(int display, WaterfallViewHost& host)
    : display_(std::clamp(display, 0, DisplaysManager::Displays - 1)), host_(host)
{
    copy_.ChangeCount = -1;
}

int ScopeView::FullScale() const
{
    return std::max(GetClientRect().Width() - 2, 0);
}

SonarDataCache* ScopeView::Cache() const
{
    auto* doc = dynamic_cast<CWaterfallDoc*>(GetDocument());
    return doc ? doc->GetDisplayCache(display_) : nullptr;
}

void ScopeView::Refresh()
{
    host_.CopyRecordIfChanged(copy_, display_);
}

void ScopeView::OnInitialUpdate()
{
    ScrollView::OnInitialUpdate();
    SetScrollSizes(Size{10000, 1000});
    Refresh();
    ready_ = true;
}

void ScopeView::OnUpdate(platform::ui::View*, std::intptr_t, void*)
{
    if (!ready_)
        return;
    // A picture older than a second is repainted even when the record is the same, so new lines
    // show at a limited rate. A clock that reads earlier than the last paint also counts as old. A
    // changed record repaints at once.
    const std::uint64_t now = platform::clock::TickCount64();
    if (now < lastDrawMs_ || now - lastDrawMs_ > RefreshMs)
        Invalidate(false);
    if (host_.CopyRecordIfChanged(copy_, display_))
        Invalidate(true);
}

// q is the row offset, in samples, at which the line begins; i counts samples from the top of the
// scrolled area and i - q is the index into the line. Indexes outside the data read as 0 and keep
// the trace on the left edge. The zoom must be above 0, since top is divided by it.
void ScopeView::DrawTrace(DrawingContext& dc, const SonarDataCacheElement& line, int q, int top, int bottom, int w)
{
    const double z = copy_.Zoom;
    // The shift may sit at either end of the int range: indexes are wide.
    const std::int64_t last = static_cast<std::int64_t>(q) + line.length - 1;
    auto xOf = [&](std::int64_t i) {
        const std::int64_t k = i - q;
        const int v = k >= 0 && k < line.length && static_cast<std::size_t>(k) < line.processed.size()
            ? line.processed[static_cast<std::size_t>(k)] : 0;
        return v * w / 255;
    };
    dc.SelectPen(Pen(PS_SOLID, 1, TraceColour));
    std::int64_t i = std::max(TruncToInt(std::trunc(top / z)), 0);
    // From two samples per row upwards in size, each sample becomes a point of one polyline. At
    // smaller zooms many samples share a row, so the loop further down draws one horizontal stroke
    // per row from their lowest to their highest value, and short peaks survive.
    if (z >= 0.5) {
        std::vector<Point> points;
        for (; i <= last; ++i) {
            const int y = TruncToInt(std::trunc(z * static_cast<double>(i)));
            points.push_back(Point{xOf(i), y});
            // Tested after the point is added, so that the polyline runs on past the pane's lower
            // edge instead of stopping short of it.
            if (y > bottom)
                break;
        }
        if (points.size() > 1)
            dc.Polyline(points);
        return;
    }
    while (i <= last) {
        const int row = TruncToInt(std::trunc(z * static_cast<double>(i)));
        if (row > bottom)
            break;
        int lo = xOf(i), hi = lo;
        for (++i; i <= last && TruncToInt(std::trunc(z * static_cast<double>(i))) == row; ++i) {
            lo = std::min(lo, xOf(i));
            hi = std::max(hi, xOf(i));
        }
        // A row whose samples are all equal would give a stroke of no length; it is widened by one
        // pixel, to the right only when it sits at 0.
        if (lo == hi) {
            if (lo > 0)
                --lo;
            else
                ++hi;
        }
        dc.MoveTo(lo, row);
        dc.LineTo(hi, row);
    }
}

void ScopeView::OnDraw(DrawingContext& dc)
{
    lastDrawMs_ = platform::clock::TickCount64();
    Refresh();
    const DisplayPaneSettings g = host_.PaneSettings();
    const int w = FullScale();
    const int top = GetScrollPosition().y;
    const int height = GetClientRect().Height();
    const int bottom = top + height;
    const int grey = std::clamp(g.ScopeBackgroundLevel, 0, 255);
    dc.FillSolidRect(Rect{0, top, GetClientRect().Width(), bottom}, RGB(grey, grey, grey));
    SonarDataCache* cache = Cache();
    const SonarDataCacheElement* line = cache ? cache->GetRecent(0) : nullptr;
    if (!line)
        return;
    const double z = copy_.Zoom;
    const int q = ScopeDepthShift(copy_, *line, g.WaterSoundSpeed);
    if (z > 0)
        DrawTrace(dc, *line, q, top, bottom, w);

    const int tx = TruncToInt(w * copy_.TrackThreshold / 100.0);
    dc.SelectPen(Pen(PS_SOLID, 1, ThresholdColour));
    dc.MoveTo(tx, top);
    dc.LineTo(tx, bottom);

    // The bottom as the tracker's start is stored now.
    const WaterfallRecord live = host_.PeekRecord(display_);
    const int b = host_.UserUnitsToSample(copy_, live.TVGStart);
    const double start = line->startSample;
    double sample = 0;
    // Undoes the dual case of ApplyScopeGesture: with length 2000 and start 50, b = 750 gives 1000
    // - 750 + 50 = 300, the row sample that was clicked. In the other case q already contains the
    // start sample, so it is subtracted.
    if (line->dual)
        sample = line->length / 2 - b + (b > 0 ? start : -start);
    else
        sample = static_cast<double>(q) - start + b;
    const int y = std::max(TruncToInt(std::trunc(z * sample)), 0);
    dc.SelectPen(Pen(PS_SOLID, 1, BottomColour));
    dc.MoveTo(0, y);
    dc.LineTo(w + 2, y);
    const int gap = TruncToInt(std::trunc(host_.UserUnitsToSample(copy_, copy_.TrackRange) * z));
    if (gap > 1) {
        dc.SelectPen(Pen(PS_SOLID, 1, WindowColour));
        dc.MoveTo(0, y - gap);
        dc.LineTo(w + 2, y - gap);
        dc.MoveTo(0, y + gap);
        dc.LineTo(w + 2, y + gap);
    }
}

void ScopeView::OnVScroll(int, int)
{
    Invalidate(true);
}

void ScopeView::OnLButtonDown(unsigned, Point p)
{
    down_ = p;
}

std::string ScopeReadout(const WaterfallRecord& r, const ScopeGesture& g, const SonarDataCacheElement* line,
                         const std::string& unitLabel, WaterfallViewHost& host)
{
    const double percent = g.fullScale > 0 ? g.x * 100.0 / g.fullScale : 0.0;
    const double z = r.Zoom > 0 ? r.Zoom : 1.0;
    // Bounded before the cast, because a tiny zoom could give a quotient too large for the integer
    // type.
    std::int64_t s = static_cast<std::int64_t>(std::clamp(std::trunc((g.y + g.scroll) / z), -1e9, 1e9));
    char value[64];
    if (line) {
        if (line->dual)
            s -= line->length / 2;
        // The start sample is added away from zero, so both sides of a dual line grow outwards. A
        // single-channel line with a MaxDepth of 1 or more keeps its plain count.
        if (!(r.MaxDepth >= 1 && !line->dual))
            s = s < 0 ? s - line->startSample : s + line->startSample;
        const double k = line->levelScale;
        // Full scale stands for 256 before the line's own scaling is divided out: 50 percent at a
        // levelScale of 0.5 gives 256. A scale of 0 gives 0, whose logarithm is minus infinity,
        // hence the clamp on the decibel text.
        const double v = k != 0 ? percent * 2.56 / k : 0.0;
        // The format is the word's low byte; the high byte says other things.
        if (nerivade::LeRead8(line->header, DataFormatAt) == 2)
            std::snprintf(value, sizeof value, " Value %2.0f", v);
        else
            std::snprintf(value, sizeof value, " Value %7.2f DB", std::clamp(20.0 * std::log10(v), -1e9, 1e9));
    } else {
        std::snprintf(value, sizeof value, " : Value NONE");
    }
    const double range = std::fabs(host.SampleToUserUnits(r, static_cast<double>(s)));
    char text[200];
    std::snprintf(text, sizeof text, "%5.1f %s | %4.2f%% | N %4lld %s", range, unitLabel.c_str(), percent,
                  static_cast<long long>(s), value);
    return text;
}

void ScopeView::OnMouseMove(unsigned, Point p)
{
    Refresh();
    SonarDataCache* cache = Cache();
    const SonarDataCacheElement* line = cache ? cache->GetRecent(0) : nullptr;
    // ScopeReadout uses neither the press point nor the sound speed, so fixed values stand in
    // their places.
    const ScopeGesture g{0, 0, p.x, p.y, FullScale(), GetScrollPosition().y, 1500};
    host_.ShowReadout(ScopeReadout(copy_, g, line, host_.ShortUnitLabel(), host_));
}

void ScopeView::OnLButtonUp(unsigned, Point p)
{
    SonarDataCache* cache = Cache();
    const SonarDataCacheElement* line = cache ? cache->GetRecent(0) : nullptr;
    const ScopeGesture g{down_.x, down_.y, p.x, p.y, FullScale(), GetScrollPosition().y,
                         host_.PaneSettings().WaterSoundSpeed};
    // The gesture is measured against the newest line at the moment of release, not the one shown
    // when the button went down.
    host_.EditTracker(display_, [&](WaterfallRecord& record) { ApplyScopeGesture(record, g, line, host_); });
    down_ = Point{0, 0};
    Invalidate(true);
}

} // namespace vantu
