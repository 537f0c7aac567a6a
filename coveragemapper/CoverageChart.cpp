/*
 * Draws coverage records and targets on an off-screen picture and turns mouse positions back into
 * latitude, longitude and measurements. Tick drives it: it applies the zoom or pan noted by the
 * tick before, redraws everything if a redraw_ bit is set, then moves queued items into the store
 * or target list and draws them one by one. Positions are minutes of arc; Project sets the scale
 * and corner that drawing and mouse handling share. Hits and the selection point at targets owned
 * by the list, so SyncGenerations must drop them when its generation changes.
 */
#include "coveragemapper/CoverageChart.h"

#include "core/MessageQueue.h"
#include "core/MessageTypes.h"
#include "core/SonarMessageHeader.h"
#include "coveragemapper/CoverageLinkTable.h"
#include "platform/process/MessageBox.h"
#include "platform/profile/WindowsPath.h"

#include <algorithm>
#include <limits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace coveragemapper {

using namespace platform::draw;

namespace {

constexpr double kPi = 3.1415926535;
// One minute of latitude is a nautical mile. A minute of longitude is shorter by the cosine of the
// latitude, which the code applies separately.
constexpr double kMetresPerMinute = 1852.0;
constexpr int kExitNoMessage = -5;
// Pixel coordinates are kept well inside int so that differences never overflow.
constexpr double kFar = 1.0e8;

// Takes minutes of arc, not degrees: 5400 is 90 degrees and gives about 1.5708.
double Radians(double minutes) { return minutes / 60.0 * kPi / 180.0; }

// Converting a double outside the range of int is undefined, so values are held to plus or minus
// 100000000 first. The comparisons are negated so that NaN, for which each comparison is false,
// takes the first branch and not the cast.
int ToPixel(double v)
{
    if (!(v > -kFar))
        return static_cast<int>(-kFar);
    if (!(v < kFar))
        return static_cast<int>(kFar);
    return static_cast<int>(v);
}

// Liang–Barsky: cuts a segment to the rectangle; false when nothing is left.
bool Clip(double& x0, double& y0, double& x1, double& y1, double xmin, double ymin, double xmax, double ymax)
{
    // t0 and t1 bound the part of the segment that is still inside, as fractions of its length.
    // From x = -10 to 30 against 0 to 20, the left edge gives t0 = 0.25 and the right edge t1 =
    // 0.75, so the ends become 0 and 20.
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - xmin, xmax - x0, y0 - ymin, ymax - y0};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge: it lies outside as a whole or the edge cuts
        // nothing, and dividing by p would fail.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
        } else {
            const double t = q[i] / p[i];
            if (p[i] < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
        }
    }
    if (t0 > t1)
        return false;
    // The new start is held in temporaries because the new end is still worked out from the old x0
    // and y0.
    const double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy;
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    x0 = nx0;
    y0 = ny0;
    return true;
}

// Degrees, minutes to the hundredth (or ten-thousandth), hemisphere.
void DegreesMinutes(double minutes, int decimals, int& degrees, double& rest)
{
    const double a = std::fabs(minutes);
    degrees = static_cast<int>(a / 60.0);
    rest = a - degrees * 60.0;
    const double scale = std::pow(10.0, decimals);
    // Rounds as the printed text will, so 60 minutes never shows. 3599.999 with two decimals
    // splits into 59 and 59.999, which would print as 60.00; it becomes 60 degrees and 0 instead.
    if (std::round(rest * scale) >= 60.0 * scale) {
        ++degrees;
        rest = 0.0;
    }
}

// The sign is carried by the letter alone: -125.5 with 'N' and 'S' gives "Lat: 2: 5.50 S".
std::string PositionLabel(const char* what, double minutes, char positive, char negative)
{
    int degrees = 0;
    double rest = 0;
    DegreesMinutes(minutes, 2, degrees, rest);
    char text[64];
    std::snprintf(text, sizeof text, "%s: %d:%5.2f %c", what, degrees, rest, minutes >= 0 ? positive : negative);
    return text;
}

// Takes off or adds one full turn of 21600 minutes, so 10900 becomes -10700. An input more than a
// turn out of range stays out of range.
double WrapLongitude(double lon)
{
    if (lon > 10800)
        lon -= 21600;
    if (lon < -10800)
        lon += 21600;
    return lon;
}

} // namespace

Bitmap BackgroundPattern()
{
    // Chart paper: deep blue with a fine lighter cross every 16 pixels.
    Bitmap tile(16, 16);
    tile.Fill(RGB(24, 52, 92));
    for (int i = 0; i < 16; ++i) {
        tile.SetPixel(i, 15, RGB(40, 78, 128));
        tile.SetPixel(15, i, RGB(40, 78, 128));
    }
    tile.SetPixel(15, 15, RGB(70, 110, 160));
    return tile;
}

CoverageChart::CoverageChart(CoverageMapperSettings& settings, CoverageStore& store, TargetList& targets,
                             const tags& tagTable)
    : settings_(settings), store_(store), targets_(targets), tags_(tagTable)
{
    // Starting from the present generations keeps the first SyncGenerations from seeing a change
    // that never happened.
    storeGeneration_ = store.Generation();
    listGeneration_ = targets.Generation();
    MakeTools();
}

// The pens and brushes are made from the colours as they are now, so this must run again after a
// colour setting changes. Of each pair, index 0 is the thin pen and 1 the thick one, matching the
// index DrawRecord takes from Thin(). Clearing icons_ makes tag pictures load from disk again.
void CoverageChart::MakeTools()
{
    const auto& c = settings_.colours;
    auto pair = [](Pen (&p)[2], COLORREF colour, int thin, int thick) {
        p[0] = Pen(PS_SOLID, thin, colour);
        p[1] = Pen(PS_SOLID, thick, colour);
    };
    pair(tools_.ship, c[ShipColour], 2, 4);
    pair(tools_.fish, c[FishColour], 2, 4);
    pair(tools_.hfPort, c[HfPortColour], 1, 3);
    pair(tools_.hfStbd, c[HfStbdColour], 1, 3);
    pair(tools_.lfPort, c[LfPortColour], 1, 3);
    pair(tools_.lfStbd, c[LfStbdColour], 1, 3);
    tools_.target = Pen(PS_SOLID, 2, c[TargetColour]);
    tools_.grid = Pen(PS_SOLID, 2, c[NavColour]);
    tools_.measure = Pen(PS_SOLID, 2, c[GridColour]);
    tools_.background = Brush::Solid(c[BackColour]);
    tools_.area = Brush::Hatch(HS_BDIAGONAL, c[GridColour]);
    tools_.pattern = Brush::Pattern(BackgroundPattern());
    icons_.clear();
    redraw_ |= RedrawOther;
}

void CoverageChart::ResetSurface(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    // The last test catches a picture whose presence does not fit the size, even when the size
    // itself has not changed.
    if (width != width_ || height != height_ || picture_.IsNull() != (width == 0 || height == 0)) {
        width_ = width;
        height_ = height;
        picture_ = width > 0 && height > 0 ? Bitmap(width, height) : Bitmap();
        // The drawing context has to be given the bitmap again, since picture_ has just been
        // replaced.
        dc_.SelectBitmap(picture_.IsNull() ? nullptr : &picture_);
    }
    if (!picture_.IsNull())
        dc_.FillRect(picture_.Bounds(), tools_.pattern);
    // The inner area leaves a tenth free on each side: a width of 1000 gives 100 to 900.
    // DrawRecord zooms or pans when a new record leaves it.
    innerLeft_ = width / 10;
    innerRight_ = width - width / 10;
    innerTop_ = height / 10;
    innerBottom_ = height - height / 10;
    redraw_ |= RedrawResize;
    repaintNeeded_ = true;
}

// The zoom setting is the width of the picture in kilometres, so zoom 2 on 1000 pixels is 2 metres
// a pixel. With a height of 600 the top edge lies 300 * 2 / 1852, about 0.32 minutes, above the
// centre. The cosine at the top edge serves for the whole picture, so Place and LatLonAt stay each
// other's inverse. It must run after a change of centre, zoom or size and before anything is
// placed.
void CoverageChart::Project()
{
    mpp_ = width_ > 0 ? settings_.zoom * 1000.0 / width_ : 1.0;
    top_ = centreLat_ + (height_ / 2) * mpp_ / kMetresPerMinute;
    cosTop_ = std::cos(Radians(top_));
    left_ = cosTop_ != 0 ? centreLon_ + (-(width_ / 2)) * mpp_ / cosTop_ / kMetresPerMinute : centreLon_;
    left_ = WrapLongitude(left_);
}

// Gives the pixel for a position, which may lie far outside the picture. Nothing is returned only
// when the cosine at the top edge is zero and longitudes have no width.
std::optional<Point> CoverageChart::Place(double latitude, double longitude) const
{
    if (cosTop_ == 0)
        return std::nullopt;
    const double y = (top_ - latitude) * kMetresPerMinute / mpp_;
    double d = longitude - left_;
    // Joins the two sides of the 180 degree meridian: with the left edge at 10790, longitude
    // -10790 gives -21580, which becomes 20 minutes to the right.
    if (d > 20400)
        d -= 21600;
    if (d < -20400)
        d += 21600;
    const double x = d * cosTop_ * kMetresPerMinute / mpp_;
    return Point{ToPixel(x), ToPixel(y)};
}

void CoverageChart::LatLonAt(Point p, double& latitude, double& longitude) const
{
    latitude = top_ - p.y * mpp_ / kMetresPerMinute;
    // A point beyond the pole is folded back, so 5450 reads as 5350 and the latitude shown stays
    // within 90 degrees.
    if (latitude > 5400)
        latitude = 10800 - latitude;
    if (latitude < -5400)
        latitude = -10800 - latitude;
    longitude = cosTop_ != 0 ? p.x * mpp_ / (cosTop_ * kMetresPerMinute) + left_ : left_;
    longitude = WrapLongitude(longitude);
}

void CoverageChart::Line(const Pen& pen, Point a, Point b)
{
    if (picture_.IsNull())
        return;
    // Only what can show is drawn: the picture and a margin for wide pens.
    const double m = pen.Width() + 2;
    double x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
    // A line wholly within the margin skips Clip and keeps its exact whole-number ends. Others may
    // have ends 100000000 pixels away and are cut before they reach the drawing context.
    const bool inside = x0 >= -m && x0 <= width_ + m && x1 >= -m && x1 <= width_ + m && y0 >= -m
        && y0 <= height_ + m && y1 >= -m && y1 <= height_ + m;
    if (!inside && !Clip(x0, y0, x1, y1, -m, -m, width_ + m, height_ + m))
        return;
    dc_.SelectPen(pen);
    dc_.MoveTo(static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)));
    dc_.LineTo(static_cast<int>(std::lround(x1)), static_cast<int>(std::lround(y1)));
}

// Joins a position to the one before it when the gap in metres is below factor * speed, and
// otherwise sets a single pixel, so a jump or a pause in the data leaves no long false line. With
// factor 2 and speed 3 a gap under 6 metres is joined; at speed 0 the limit is 20 metres.
void CoverageChart::Track(std::optional<Point>& previous, Point now, bool shown, const Pen& pen, COLORREF colour,
                          double factor, double speed)
{
    if (shown) {
        bool joined = false;
        if (previous) {
            const double dx = now.x - previous->x, dy = now.y - previous->y;
            const double d = std::sqrt(dx * dx + dy * dy) * mpp_;
            if (d < factor * speed || (speed == 0 && d < 20)) {
                Line(pen, *previous, now);
                joined = true;
            }
        }
        if (!joined)
            dc_.SetPixel(now.x, now.y, colour);
    }
    // Moved on even while the track is hidden, so that showing it again does not draw a line from
    // an old position.
    previous = now;
}

void CoverageChart::DrawRecord(const CoverageFields& record, bool isNew)
{
    SyncGenerations();
    lastRecord_ = record;
    const CoverageFields& f = record;
    if (f.units != 2)
        return;
    bool drawn = false;
    if (waiting_) {
        // The first item centres the chart on it and draws everything stored,
        // this record with it.
        redraw_ |= RedrawRecentre;
        // Must be cleared before Redraw, which returns at once while waiting_ is set. Redraw comes
        // back into DrawRecord for the stored records, and the cleared flag also keeps those calls
        // from redrawing again.
        waiting_ = false;
        Redraw();
        drawn = true;
    }
    const auto fish = Place(f.fishLatitude, f.fishLongitude);
    if (!fish)
        return;
    fish_ = fish;
    Point port = *fish, stbd = *fish;
    const int thick = Thin() ? 0 : 1;
    const bool lf = f.subsystem == 20 && settings_.lfShown == 1;
    const bool hf = f.subsystem == 21 && settings_.hfShown == 1;
    if (lf || hf) {
        const double a = f.heading * kPi / 180.0;
        const double r = f.groundRange / mpp_;
        // The heading is in degrees clockwise from north, and pixel rows grow downwards, hence the
        // minus for y. With heading 0 and a range of 50 pixels, port ends 50 pixels to the left of
        // the fish and starboard 50 to the right, both on its row.
        port = Point{ToPixel(std::sin(a - kPi / 2) * r + fish->x), ToPixel(fish->y - std::cos(a - kPi / 2) * r)};
        stbd = Point{ToPixel(std::sin(a + kPi / 2) * r + fish->x), ToPixel(fish->y - std::cos(a + kPi / 2) * r)};
        if (!drawn) {
            Line(lf ? tools_.lfPort[thick] : tools_.hfPort[thick], *fish, port);
            Line(lf ? tools_.lfStbd[thick] : tools_.hfStbd[thick], *fish, stbd);
        }
    }
    if (!drawn) {
        // Everything about to be drawn is added to the covered box, the previous points too
        // because the tracks start there. RedrawTargetsUnderCoverage later puts the target marks
        // in that box back on top.
        for (const Point p : {*fish, port, stbd})
            Cover(p);
        if (prevFish_)
            Cover(*prevFish_);
        if (prevShip_)
            Cover(*prevShip_);
        if (const auto ship = Place(f.shipLatitude, f.shipLongitude)) {
            Cover(*ship);
            ship_ = ship;
            Track(prevShip_, *ship, settings_.shipShown == 1, tools_.ship[thick], settings_.colours[ShipColour], 2.0,
                  f.speed);
        }
        Track(prevFish_, *fish, settings_.fishShown == 1, tools_.fish[thick], settings_.colours[FishColour], 4.0,
              f.speed);
    }
    repaintNeeded_ = true;

    // Only new records may move the view. Redraw replays stored ones with isNew false, so a redraw
    // can't set off another zoom or pan.
    if (!isNew || (settings_.autoZoom != 1 && settings_.autoPan != 1))
        return;
    const Point pts[3] = {*fish, port, stbd};
    const bool within = std::all_of(std::begin(pts), std::end(pts), [&](Point p) {
        return p.x >= innerLeft_ && p.x <= innerRight_ && p.y >= innerTop_ && p.y <= innerBottom_;
    });
    if (within)
        return;
    // A position absurdly far to the side does not drag the chart after it: with innerRight_ at
    // 900 the limit is 36000 pixels.
    const double reach = 40.0 * innerRight_;
    if (!std::all_of(std::begin(pts), std::end(pts), [&](Point p) { return p.x > -reach && p.x < reach; }))
        return;
    // The change is only noted here and applied by the next Tick ahead of its redraw, so the rest
    // of this tick's records keep the present projection. Zooming out comes first, and panning
    // takes over once the zoom has reached 10. The codes are those of Pan: 0 up, 1 right, 2 down,
    // 3 left.
    if (settings_.autoZoom == 1 && settings_.zoom < 10.0f) {
        pendingZoomOut_ = true;
    } else if (settings_.autoPan == 1) {
        auto any = [&](auto test) { return std::any_of(std::begin(pts), std::end(pts), test); };
        if (any([&](Point p) { return p.x < innerLeft_; }))
            pendingPan_ = 3;
        else if (any([&](Point p) { return p.x > innerRight_; }))
            pendingPan_ = 1;
        else if (any([&](Point p) { return p.y < innerTop_; }))
            pendingPan_ = 0;
        else
            pendingPan_ = 2;
    }
}

void CoverageChart::DrawTarget(const TargetNode& target)
{
    SyncGenerations();
    lastTarget_ = &target;
    const nerivade::TargetSummary& s = target.summary;
    if (s.units != 2)
        return;
    if (waiting_) {
        // Draws every stored target, this one with it.
        redraw_ |= RedrawRecentre;
        waiting_ = false;
        Redraw();
        return;
    }
    // Target positions are whole ten-thousandths of a minute: 30000000 is 3000 minutes, or 50
    // degrees.
    const auto p = Place(s.y / 10000.0, s.x / 10000.0);
    if (!p || settings_.targetsShown != 1)
        return;
    // A target drawn again (the first item's redraw has drawn it already) is
    // listed once, so a double-click asks for it once.
    const bool listed = std::any_of(hits_.begin(), hits_.end(), [&](const Hit& h) { return h.target == &target; });
    // Past kHitLimit a target is still marked, but the mouse can no longer pick it.
    if (!listed && static_cast<int>(hits_.size()) < kHitLimit && p->x >= 0 && p->y >= 0)
        hits_.push_back(Hit{p->x, p->y, &target});
    MarkTarget(target, *p);
    repaintNeeded_ = true;
}

void CoverageChart::MarkTarget(const TargetNode& target, Point at)
{
    const TagEntry* tag = tags_.Find(target.summary.tag);
    if (tag != nullptr && tag->isPng == 1) {
        DrawTagIcon(tagFolder_ + tag->iconFile, at.x, at.y);
    } else {
        // The arms of the cross shrink as more ground is shown: 6 pixels below zoom 2, 4 below
        // zoom 4, then 3.
        const int h = settings_.zoom < 2 ? 6 : settings_.zoom < 4 ? 4 : 3;
        Line(tools_.target, Point{at.x - h, at.y - h}, Point{at.x + h, at.y + h});
        Line(tools_.target, Point{at.x + h, at.y - h}, Point{at.x - h, at.y + h});
    }
}

void CoverageChart::Cover(Point p)
{
    if (!drawnOver_) {
        drawnOver_ = Box{p.x, p.y, p.x, p.y};
        return;
    }
    drawnOver_->left = std::min(drawnOver_->left, p.x);
    drawnOver_->top = std::min(drawnOver_->top, p.y);
    drawnOver_->right = std::max(drawnOver_->right, p.x);
    drawnOver_->bottom = std::max(drawnOver_->bottom, p.y);
}

void CoverageChart::RedrawTargetsUnderCoverage()
{
    if (!drawnOver_)
        return;
    const Box box = *drawnOver_;
    // Emptied before the early return, so the box does not go on growing while targets are hidden.
    drawnOver_.reset();
    if (settings_.targetsShown != 1 || picture_.IsNull())
        return;
    // A mark reaches this far from its target (a tag picture is at most 64 pixels across).
    constexpr int kReach = 32;
    targets_.ForEachNewestFirst([&](const TargetNode& t) {
        if (t.summary.units != 2)
            return;
        const auto p = Place(t.summary.y / 10000.0, t.summary.x / 10000.0);
        if (p && p->x >= box.left - kReach && p->x <= box.right + kReach && p->y >= box.top - kReach &&
            p->y <= box.bottom + kReach)
            MarkTarget(t, *p);
    });
}

void CoverageChart::DrawTagIcon(const std::string& path, int x, int y)
{
    if (picture_.IsNull())
        return;
    auto it = icons_.find(path);
    // A picture that fails to load is kept as a null bitmap, so the file is tried once and not for
    // every mark. MakeTools empties the cache and allows another try.
    if (it == icons_.end())
        it = icons_.emplace(path, Bitmap::LoadImageFile(platform::profile::NativePath(path))).first;
    const Bitmap& icon = it->second;
    if (icon.IsNull())
        return;
    const int w = icon.Width(), h = icon.Height();
    // Centred on the target, with black as the transparent colour, so black pixels of a picture
    // let the chart show through.
    dc_.TransparentBlt(x - w / 2, y - h / 2, w, h, icon, 0, 0, RGB(0, 0, 0));
}

// The step is in hundredths of a minute: zoom 3 gives 25, a line every quarter of a minute.
int CoverageChart::LatitudeStep() const
{
    const float z = settings_.zoom;
    return z < 2 ? 10 : z < 4 ? 25 : z < 7 ? 50 : 100;
}

int CoverageChart::LongitudeStep() const
{
    const double t = std::fabs(top_);
    // Meridians draw together towards the poles, so the step widens with latitude: doubled above
    // 45 degrees (2700), up to 40 times above 88 (5280). At 3000 minutes and zoom 3 it is 50, half
    // a minute.
    const int factor = t > 5280 ? 40 : t > 5100 ? 20 : t > 4800 ? 10 : t > 4050 ? 4 : t > 2700 ? 2 : 1;
    return LatitudeStep() * factor;
}

void CoverageChart::DrawGrid()
{
    if (picture_.IsNull())
        return;
    dc_.SelectPen(tools_.grid);
    dc_.SetTextColor(RGB(0, 0, 0));
    dc_.SetBkColor(RGB(255, 255, 255));
    dc_.SetBkMode(OPAQUE);
    const int lonStep = LongitudeStep();
    const int latStep = LatitudeStep();
    auto hundredths = [](double minutes) -> long long {
        return minutes > -1.0e7 && minutes < 1.0e7 ? static_cast<long long>(minutes * 100.0) : 0;
    };
    long long previous = hundredths(left_);
    // A label where the one before it has ended (and a blank): lines closer
    // than a label is wide would write one label into the next.
    int labelsEnd = std::numeric_limits<int>::min();
    for (int x = 0; x < width_; ++x) {
        double lat = 0, lon = 0;
        LatLonAt(Point{x, 0}, lat, lon);
        const long long v = hundredths(lon);
        // A line falls where the remainder drops from one pixel to the next: with step 10, 1239 to
        // 1240 takes it from 9 to 0. West of zero C++ remainders are negative, and -1240 to -1239
        // takes it from 0 to -9, a drop as well. A change of sign draws the zero and 180 degree
        // meridians.
        const bool line = v >= 0 ? (v % lonStep < previous % lonStep || previous < 0)
                                 : (v % lonStep < previous % lonStep || previous >= 0);
        if (line) {
            dc_.MoveTo(x, 0);
            dc_.LineTo(x, height_);
            if (x + 1 >= labelsEnd) {
                const std::string label = PositionLabel("Lon", lon, 'E', 'W');
                dc_.TextOut(x + 1, 1, label);
                labelsEnd = x + 1 + dc_.GetTextExtent(label + " ").cx;
            }
        }
        previous = v;
    }
    previous = hundredths(top_);
    for (int y = 20; y < height_; ++y) {
        double lat = 0, lon = 0;
        LatLonAt(Point{0, y}, lat, lon);
        const long long v = hundredths(lat);
        // The comparison is the other way round from the longitudes because latitude falls as y
        // grows: 1240 to 1239 takes the remainder from 0 up to 9.
        const bool line = v >= 0 ? (previous % latStep < v % latStep || previous < 0)
                                 : (previous % latStep < v % latStep || previous >= 0);
        if (line) {
            dc_.MoveTo(0, y);
            dc_.LineTo(width_, y);
            dc_.TextOut(1, y + 1, PositionLabel("Lat", lat, 'N', 'S'));
        }
        previous = v;
    }
}

void CoverageChart::Redraw()
{
    SyncGenerations();
    // redraw_ keeps its bits on this early return, so the redraw still happens once there is a
    // picture and a first item.
    if (picture_.IsNull() || waiting_)
        return;
    ClearMeasurement();
    selected_ = nullptr;
    Project();
    dc_.FillRect(picture_.Bounds(), tools_.background);
    if (redraw_ & RedrawRecentre)
        CentreOnLastRecord();
    // Projected again because centring may have moved the chart; everything placed below depends
    // on it.
    Project();
    // Without this the first stored record could be joined to the last point drawn before, at a
    // place that belongs to the old projection.
    prevFish_.reset();
    prevShip_.reset();
    hits_.clear();
    store_.ForEach([this](const CoverageFields& r) { DrawRecord(r, false); });
    targets_.ForEachNewestFirst([this](const TargetNode& t) { DrawTarget(t); });
    drawnOver_.reset();  // the targets are on top already
    DrawGrid();
    redraw_ = 0;
    lastZoom_ = settings_.zoom;
}

void CoverageChart::Pan(int direction)
{
    // A zoom step may just have been applied by Tick, so the metres per pixel are brought up to
    // date before the step is worked out.
    Project();
    const double stepY = (height_ / 5) * mpp_ / kMetresPerMinute;
    const double c = std::cos(Radians(centreLat_));
    switch (direction) {
    case 0:
        // The centre stops at 89 degrees (5340 minutes), short of the pole, where the cosine used
        // for longitudes vanishes.
        centreLat_ = static_cast<float>(std::min(centreLat_ + stepY, 5340.0));
        break;
    case 2:
        centreLat_ = static_cast<float>(std::max(centreLat_ - stepY, -5340.0));
        break;
    case 1:
    case 3:
        if (c != 0) {
            // A fifth of the width in metres turned into minutes of longitude: 200 pixels at 2
            // metres are 400 metres, about 0.43 minutes at 60 degrees, where the cosine is one
            // half.
            const double step = (direction == 1 ? 1 : -1) * (width_ / 5) * mpp_ / c / kMetresPerMinute;
            centreLon_ = static_cast<float>(WrapLongitude(centreLon_ + step));
        }
        break;
    default:
        return;
    }
    redraw_ |= RedrawOther;
}

// Steps down by whole kilometres to 1 and then to 0.5, where it stops. No redraw is asked for
// here: Tick notices that the zoom differs from lastZoom_.
void CoverageChart::ZoomIn()
{
    float& z = settings_.zoom;
    if (z >= 2)
        z -= 1;
    else if (z >= 1)
        z = 0.5f;
}

void CoverageChart::ZoomOut()
{
    float& z = settings_.zoom;
    if (z < 1)
        z = 1;
    else if (z < 10)
        z += 1;
}

void CoverageChart::SetMeasureMode(int mode)
{
    // 0 measures a length and 1 a rectangle; another value leaves the mode and the present
    // measurement as they are.
    if (mode != 0 && mode != 1)
        return;
    measureMode_ = mode;
    anchor_.reset();
    end_.reset();
    lastEnd_.reset();
}

void CoverageChart::CentreOnLastRecord()
{
    if (!lastRecord_)
        return;
    const CoverageFields& f = *lastRecord_;
    // A record from a file may hold any bytes: only a position on the globe centres the chart.
    if (std::isfinite(f.fishLatitude) && std::isfinite(f.fishLongitude) && std::fabs(f.fishLatitude) <= 5400
        && std::fabs(f.fishLongitude) <= 10800) {
        centreLat_ = f.fishLatitude;
        centreLon_ = f.fishLongitude;
    }
}

void CoverageChart::Recentre()
{
    SyncGenerations();
    CentreOnLastRecord();
    redraw_ |= RedrawOther;
}

void CoverageChart::ShowFromStart()
{
    SyncGenerations();
    // With waiting_ set, DrawRecord centres the chart on the first stored record and draws the
    // whole store. An empty store leaves the chart waiting for the first item to arrive.
    waiting_ = true;
    if (store_.Count() > 0)
        DrawRecord(store_.FirstBlock().Record(0), false);
    redraw_ |= RedrawOther;
}

void CoverageChart::StartWaiting()
{
    ForgetReferences();
    waiting_ = true;
    repaintNeeded_ = false;
}

void CoverageChart::ForgetReferences()
{
    lastRecord_.reset();
    lastTarget_ = nullptr;
    hits_.clear();
    selected_ = nullptr;
    prevFish_.reset();
    prevShip_.reset();
    // Taking over the present generations means the next SyncGenerations finds nothing more to
    // drop.
    storeGeneration_ = store_.Generation();
    listGeneration_ = targets_.Generation();
}

void CoverageChart::SyncGenerations()
{
    // A new store generation ends the tracks as well, so no line is drawn from a point kept from
    // before the change.
    if (storeGeneration_ != store_.Generation()) {
        lastRecord_.reset();
        prevFish_.reset();
        prevShip_.reset();
        storeGeneration_ = store_.Generation();
    }
    if (listGeneration_ != targets_.Generation()) {
        lastTarget_ = nullptr;
        hits_.clear();
        selected_ = nullptr;
        listGeneration_ = targets_.Generation();
    }
}

void CoverageChart::ClearMeasurement()
{
    anchor_.reset();
    end_.reset();
    lastEnd_.reset();
}

std::string CoverageChart::StatusText() const
{
    int latDeg = 0, lonDeg = 0;
    double latMin = 0, lonMin = 0;
    DegreesMinutes(cursorLat_, 4, latDeg, latMin);
    DegreesMinutes(cursorLon_, 4, lonDeg, lonMin);
    char text[512];
    std::snprintf(text, sizeof text, "  Lat: %d:%7.4f %c   Lon: %d:%7.4f %c", latDeg, latMin,
                  cursorLat_ >= 0 ? 'N' : 'S', lonDeg, lonMin, cursorLon_ >= 0 ? 'E' : 'W');
    std::string s = text;
    // A measurement takes the place of the selected target in the text; measureValue_ is -1 while
    // there is none. Areas above 100000 square metres are given in square kilometres, so 250000
    // reads 0.250.
    if (measureValue_ > 0) {
        if (measureMode_ == 0)
            std::snprintf(text, sizeof text, "    Length: %4.0f M", measureValue_);
        else if (measureValue_ <= 100000)
            std::snprintf(text, sizeof text, "    Height: %4.0f M  Width: %4.0f M  Area: %6.0f sq M", measureHeight_,
                          measureWidth_, measureValue_);
        else
            std::snprintf(text, sizeof text, "    Height: %4.0f M  Width: %4.0f M  Area: %8.3f sq KM",
                          measureHeight_, measureWidth_, measureValue_ / 1.0e6);
        s += text;
    } else if (selected_ != nullptr) {
        const nerivade::TargetSummary& t = selected_->summary;
        std::snprintf(text, sizeof text, "    Target: %d-%d-%d, %s", t.sequenceNumber, t.targetNumber, t.revision,
                      t.Remarks().c_str());
        s += text;
        if (const TagEntry* tag = tags_.Find(t.tag))
            s += ", Tag " + tag->name;
    }
    if (!store_.WriteProblem().empty())
        s += "    Coverage file not written: " + store_.WriteProblem();
    if (store_.Dropped() > 0 || targets_.Dropped() > 0) {
        // What the chart no longer shows (the coverage file keeps it all).
        std::snprintf(text, sizeof text, "    Not shown: the oldest %zu coverage records and %zu targets",
                      store_.Dropped(), targets_.Dropped());
        s += text;
    }
    return s;
}

CoverageChart::TickResult CoverageChart::Tick(nerivade::MessageQueue* inbound)
{
    SyncGenerations();
    TickResult result;
    // Taken before the queue is drained, so what this tick adds or measures appears in the text of
    // the next one.
    result.status = StatusText();
    if (pendingZoomOut_) {
        ZoomOut();
        pendingZoomOut_ = false;
    }
    if (pendingPan_ >= 0) {
        Pan(pendingPan_);
        pendingPan_ = -1;
    }
    if (settings_.zoom != lastZoom_)
        redraw_ |= RedrawZoom;
    if (redraw_ != 0)
        Redraw();
    // At most what was waiting when the tick began: under a flood the links
    // refill the queue as fast as it drains, and the user-interface thread
    // must get back to painting and to the operator (the rest waits a tick).
    for (std::uint64_t left = nerivade::MessageQueueCount(inbound); left > 0; --left) {
        nerivade::MessageQueueEntry* e = nerivade::MessageQueuePeek(inbound);
        if (e == nullptr)
            break;
        if (e->source == nerivade::MessageTypeTargetSummary) {
            // The node now belongs to this pointer and then to the list. It is added before it is
            // drawn because a waiting chart draws from the list, and because hits_ keeps the
            // address of the listed node.
            std::unique_ptr<TargetNode> node(static_cast<TargetNode*>(e->data));
            const std::uint64_t generation = targets_.Generation();
            const TargetNode* kept = nullptr;
            targets_.Add(std::move(node), store_, &kept);
            if (targets_.Generation() != generation)
                redraw_ |= RedrawOther;  // the oldest went: draw what is left
            else if (kept != nullptr)
                DrawTarget(*kept);
        } else if (e->source == nerivade::MessageTypeCoverageRecord) {
            std::unique_ptr<CoverageRecordBytes> record(static_cast<CoverageRecordBytes*>(e->data));
            // Stored before it is drawn: if the chart is still waiting, DrawRecord redraws from
            // the store and relies on finding this record there.
            store_.AddRecord(*record);
            DrawRecord(ReadCoverageFields(*record), true);
        } else {
            FreeInboundBlock(e->source, e->data);
        }
        nerivade::MessageQueuePop(inbound, 0);
    }
    // Done once after the whole batch, so many records crossing the same targets cost one pass
    // over the list.
    RedrawTargetsUnderCoverage();
    bool repaint = false;
    if (repaintNeeded_) {
        repaintNeeded_ = false;
        repaint = true;
    }
    if (!anchor_) {
        // Hides the measurement text once the anchor is gone.
        measureValue_ = -1;
    } else if (end_ && end_ != lastEnd_) {
        lastEnd_ = end_;
        const double dx = end_->x - anchor_->x, dy = end_->y - anchor_->y;
        if (measureMode_ == 0) {
            // The distance is measured in pixels and scaled: 30 across and 40 down at 2 metres a
            // pixel make 100 metres. The rectangle would be 60 by 80 metres, 4800 square metres.
            measureValue_ = std::sqrt(dx * dx + dy * dy) * mpp_;
        } else {
            measureWidth_ = std::fabs(dx * mpp_);
            measureHeight_ = std::fabs(dy * mpp_);
            measureValue_ = measureWidth_ * measureHeight_;
        }
        repaint = true;
    }
    // Catches an anchor that was set, moved or cleared, so an overlay no longer wanted is painted
    // away.
    if (anchor_ != seenAnchor_) {
        seenAnchor_ = anchor_;
        repaint = true;
    }
    result.repaint = repaint;
    return result;
}

void CoverageChart::MouseMove(Point p, bool rightHeld)
{
    // The measurement follows the mouse only while the right button is held; after its release the
    // last end stays.
    if (rightHeld && anchor_)
        end_ = p;
    LatLonAt(p, cursorLat_, cursorLon_);
}

void CoverageChart::RButtonDown(Point p)
{
    measureValue_ = -1;
    ClearMeasurement();
    selected_ = nullptr;
    anchor_ = p;
}

void CoverageChart::LButtonDown(Point p)
{
    SyncGenerations();
    ClearMeasurement();
    selected_ = nullptr;
    // The search does not stop at the first match, so where targets overlap the one listed last is
    // selected.
    for (const Hit& h : hits_)
        if (std::abs(h.x - p.x) <= kHitRadius && std::abs(h.y - p.y) <= kHitRadius)
            selected_ = h.target;
}

int CoverageChart::LButtonDblClk(Point p)
{
    SyncGenerations();
    ClearMeasurement();
    selected_ = nullptr;
    int sent = 0;
    // Each target within reach of the pointer gets its own open message, unlike the single click,
    // which settles on one.
    for (const Hit& h : hits_) {
        if (std::abs(h.x - p.x) > kHitRadius || std::abs(h.y - p.y) > kHitRadius)
            continue;
        nerivade::SonarMessageHeader header;
        header.marker = nerivade::SonarMessageHeader::Marker;
        header.protocolVersion = 13;
        header.clientLink = 0;
        header.messageType = nerivade::MessageTypeTargetOpen;
        header.commandType = 0;
        header.subsystem = 0;
        header.channel = 0;
        header.sequence = 0;
        header.reserved = 0;
        nerivade::SonarMessage* m = nerivade::SonarMessageCreate(header, h.target->body);
        if (m == nullptr) {
            platform::process::ExitProgram(kExitNoMessage);
            return sent;
        }
        // post_ receives the message and with it the duty to release it; with no receiver it is
        // freed here.
        if (post_)
            post_(m);
        else
            nerivade::SonarMessageFree(m);
        ++sent;
    }
    return sent;
}

void CoverageChart::DrawOverlay(DrawingContext& dc) const
{
    if (waiting_ || !anchor_)
        return;
    // Falls back on the end last measured when there is no current one.
    const std::optional<Point> to = end_ ? end_ : lastEnd_;
    if (!to)
        return;
    dc.SelectPen(tools_.measure);
    if (measureMode_ == 0) {
        dc.MoveTo(anchor_->x, anchor_->y);
        dc.LineTo(to->x, to->y);
    } else {
        dc.SelectBrush(tools_.area);
        dc.SetBkMode(TRANSPARENT);
        // The drag may go in any direction, so the corners are sorted into left, top, right and
        // bottom. Drawing goes to the caller's context and not to picture_, so the overlay
        // disappears without a redraw of the chart.
        dc.Rectangle(std::min(anchor_->x, to->x), std::min(anchor_->y, to->y), std::max(anchor_->x, to->x),
                     std::max(anchor_->y, to->y));
    }
}

} // namespace coveragemapper
