/*
 * Keeps a scrolling picture of sonar lines and the scale beside it. Update compares the cache's
 * add count with the lines already drawn, shifts the bitmap left and calls DrawColumn for the new
 * columns; Continue and ContinueUntil cross the whole width with the same call. DrawColumn gets
 * palette indices from ColumnIndices, then puts the marks, indicator lines and the hook's overlay
 * on top. Drawing column 0 also records the newest line's length, start and dual flag, which the
 * scale and selection methods read. The zoom and offset setters change state only; the caller
 * starts the repaint.
 */
#include "display/waterfall/WaterfallPlot.h"

#include "core/LittleEndian.h"
#include "platform/draw/DrawingContext.h"
#include "display/waterfall/SonarDataCache.h"
#include "display/waterfall/WaterfallExtension.h"
#include "display/waterfall/WaterfallPalette.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vantu {

using namespace platform::draw;

namespace {

// Byte position in a line's header of the 16-bit value that, when nonzero, makes ColumnIndices
// draw the event mark.
constexpr std::size_t MarkNumberAt = 184;
constexpr int TickLength = 6;
// Pixels the mouse may travel between press and release, on either axis, and still count as a
// click.
constexpr int SelectSlop = 4;

// One value for all plots, so that their scale panels can share a width; RaiseSharedPanelWidth
// never lowers it.
int SharedWidth = 0;

} // namespace

int TruncToInt(double v)
{
    // NaN is the one value unequal to itself. It has to be caught here because std::clamp would
    // pass it through and converting it to int is undefined.
    if (!(v == v))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(v), -1e9, 1e9));
}

WaterfallPlot::WaterfallPlot() : palette_(DefaultPalette()) {}

void WaterfallPlot::SetRecord(const WaterfallRecord& record)
{
    // The names are compared before record_ is overwritten. The file is read only when the name
    // changes, so a table given to SetPalette survives other record changes, and an edited file of
    // the same name is not read again.
    if (record.Pal != record_.Pal)
        palette_ = LoadWaterfallPalette(record.Pal);
    record_ = record;
}

ColourTable WaterfallPlot::DefaultPalette()
{
    ColourTable t;
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        t[static_cast<std::size_t>(i)] = RgbQuad{v, v, v, 0};
    }
    // The quad lists blue first: {100, 0, 0} is dark blue and {200, 255, 255} pale yellow.
    t[0] = RgbQuad{100, 0, 0, 0};
    t[255] = RgbQuad{200, 255, 255, 0};
    return t;
}

double WaterfallPlot::QuantiseZoom(double x)
{
    if (x >= MaxZoom)
        return MaxZoom;
    if (x >= 1)
        return std::trunc(x);
    // Below 1 the zoom becomes one over a whole number, so that a row stands for whole samples.
    // Taking off 0.25 lets an already quantised zoom return unchanged despite rounding: 1/3 gives
    // ceil(2.75) = 3, while 0.3 gives ceil(3.08) = 4 and so 0.25.
    if (x > MinZoom)
        return 1.0 / std::ceil(1.0 / x - 0.25);
    return MinZoom;
}

bool WaterfallPlot::SetZoom(double x)
{
    // Infinity and NaN both become 1 here, so infinity does not end up at MaxZoom.
    const double z = QuantiseZoom(std::isfinite(x) ? x : 1.0);
    if (z == zoom_)
        return false;
    zoom_ = z;
    return true;
}

bool WaterfallPlot::SetOffset(int firstSample)
{
    // A negative offset is refused rather than clamped, and false then also means that nothing has
    // to be redrawn.
    if (firstSample < 0 || firstSample == offset_)
        return false;
    offset_ = firstSample;
    return true;
}

void WaterfallPlot::Resize(int width, int height)
{
    // The lines already shown stay in the cache: the picture is drawn again
    // from it at the new size, whether the plot grew or shrank, and the
    // lines drawn so far stay counted so that only newer ones scroll in.
    image_ = Bitmap(std::max(width, 0), std::clamp(height, 0, 1 << 16));
    BeginRepaint();
}

int WaterfallPlot::ToSample(double value) const
{
    if (toSample_)
        return toSample_(record_, value);
    return static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
}

int WaterfallPlot::DepthShift(const SonarDataCacheElement& line) const
{
    // Lines are shifted to a common depth reference only with MaxDepth set; a dual line holds two
    // sides about its middle and stays where it is.
    if (record_.MaxDepth <= 0 || line.dual)
        return 0;
    // The sound travels down and back, hence half the speed. At 1500 m/s and 25000 samples a
    // second, a depth of 15 m is 15 / 750 * 25000 = 500 samples, to which the line's start sample
    // is added.
    const double speed = colours_.WaterSoundSpeed > 0 ? colours_.WaterSoundSpeed * 0.5 : 750.0;
    const double depth = line.TowfishDepthMetres();
    const double q = std::trunc(depth / speed * record_.SampleRate) + line.startSample;
    return static_cast<int>(std::clamp(q, -1e9, 1e9));
}

std::vector<std::uint8_t> WaterfallPlot::ColumnIndices(const SonarDataCacheElement* line, int rows) const
{
    rows = std::clamp(rows, 0, MaxRows);
    // The grey levels are 32-bit settings, clamped so that the cast to a byte cannot wrap. A null
    // line takes NoDataGreyLevel2, like a line that is not dual.
    const auto noData = static_cast<std::uint8_t>(std::clamp(
        line && line->dual ? colours_.NoDataGreyLevel : colours_.NoDataGreyLevel2, 0, 255));
    std::vector<std::uint8_t> out(static_cast<std::size_t>(rows), noData);
    if (!line || line->length <= 0)
        return out;
    // p is the line's sample at row 0, in 64 bits so that the subtraction cannot overflow. It is
    // negative when the depth shift pushes the line's start below the top of the plot.
    std::int64_t p = offset_ - std::int64_t{DepthShift(*line)};
    int row = 0;
    if (p < 0) {
        // The rows above the line's start keep the no-data grey: with 100 samples missing at zoom
        // 0.5, 50 rows stay blank. Limiting the count to rows / zoom_ first keeps the product
        // within int.
        const double blank = std::min<double>(static_cast<double>(-p), rows / zoom_);
        row = std::min(rows, static_cast<int>(blank * zoom_));
        p = 0;
    }
    // Without PalInvert a strong sample gets a low index, so it comes out dark in the default
    // palette.
    const auto value = [&](std::int64_t i) -> int {
        const int v = line->processed[static_cast<std::size_t>(i)];
        return record_.PalInvert ? v : 255 - v;
    };
    const std::int64_t length = line->length;
    if (zoom_ > 1) {
        const int repeat = static_cast<int>(zoom_);
        for (; row < rows && p < length; ++p)
            for (int r = 0; r < repeat && row < rows; ++r)
                out[static_cast<std::size_t>(row++)] = static_cast<std::uint8_t>(value(p));
    } else {
        // At zoom 0.25, n is 4 samples to a row. Zoom 1 also comes this way, with n = 1.
        const int n = std::max(1, static_cast<int>(1.0 / zoom_));
        for (; row < rows && p < length; p += n) {
            const std::int64_t end = std::min(length, p + n);
            int v = value(p);
            // Mode 1 averages the group, any other nonzero mode takes its largest index and 0
            // keeps its first. With PalInvert on, samples 10 and 31 give 20, 31 and 10. The last
            // group may be short, so the average divides by end - p and not by n.
            if (record_.ZoomAverage == 1) {
                int sum = 0;
                for (std::int64_t i = p; i < end; ++i)
                    sum += value(i);
                v = sum / static_cast<int>(end - p);
            } else if (record_.ZoomAverage != 0) {
                for (std::int64_t i = p; i < end; ++i)
                    v = std::max(v, value(i));
            }
            out[static_cast<std::size_t>(row++)] = static_cast<std::uint8_t>(v);
        }
    }
    // The event mark replaces the top rows with bands of four, index 255 first and then 0. Being
    // indices, they take their colours from the palette, unlike the bottom and heave marks.
    if (nerivade::LeReadI16(line->header, MarkNumberAt) != 0) {
        const int width = std::min(std::max(record_.EventMarkWidth, 0), rows);
        for (int r = 0; r < width; ++r)
            out[static_cast<std::size_t>(r)] = (r / 4) % 2 == 0 ? 255 : 0;
    }
    return out;
}

void WaterfallPlot::DrawColumn(const SonarDataCache& cache, int k)
{
    const int x = image_.Width() - k - 1;
    if (x < 0)
        return;
    const int zoomFactor = std::max(record_.TraceZoomFactor, 1);
    const SonarDataCacheElement* line = cache.GetRecent(k / zoomFactor);
    const int rows = std::min(image_.Height(), MaxRows);
    // Column 0 holds the newest line, so it sets what the scale covers. With a depth reference
    // that is MaxDepth converted to samples and starting at 0; otherwise it is the line's own
    // length and start.
    if (k == 0 && line) {
        dual_ = line->dual != 0;
        if (record_.MaxDepth > 0 && !line->dual) {
            displayed_ = ToSample(record_.MaxDepth);
            startSample_ = 0;
        } else {
            displayed_ = line->length;
            startSample_ = line->startSample;
        }
    }
    std::vector<std::uint8_t> column = ColumnIndices(line, rows);
    // Rows below the 2048 drawn repeat the last one.
    column.resize(static_cast<std::size_t>(image_.Height()), column.empty() ? 0 : column.back());
    DrawingContext dc(image_);
    dc.DrawIndexedColumn(x, 0, column.data(), static_cast<int>(column.size()), palette_);
    if (line) {
        // The marks go straight into the bitmap, so they must follow the indexed column, which
        // would cover them.
        DrawMarks(*line, x, rows);
        DrawIndicators(*line, cache.GetRecent(k / zoomFactor + 1), x, rows);
    }
    // The hook comes last, on top of everything, and is called for columns without a line too. The
    // sample it gets belongs to row 0 and may be negative, as p in ColumnIndices.
    if (hook_)
        hook_->DrawPingOverlay(dc, k / zoomFactor, offset_ - (line ? DepthShift(*line) : 0), x, 0, rows, display_);
}

void WaterfallPlot::DrawMarks(const SonarDataCacheElement& line, int x, int rows)
{
    // An offset of zero or less turns off both the bottom mark and the heave mark.
    if (colours_.BottomTrackIndicatorOffset <= 0)
        return;
    int o = static_cast<int>(ToSample(colours_.BottomTrackIndicatorOffset) * zoom_);
    const std::int64_t b = line.bottomSample;
    const std::int64_t s = line.startSample;
    // The sign of bottomSample tells the side of a dual line. Taking the start sample off its
    // magnitude turns it into a position within the line: -300 with a start of 50 becomes -250.
    std::int64_t d = b >= 0 ? b - s : b + s;
    std::int64_t e = d + line.heaveSamples;
    const int q = DepthShift(line);
    d += q;
    e += q;
    // Ranges of a dual line run outward from its middle. With 2000 samples a bottom at 300 lands
    // on sample 700 and one at -300 on 1300. Negating o for the first half moves the mark toward
    // the middle on both sides.
    if (line.dual) {
        d = line.length / 2 - d;
        e = line.length / 2 - e;
        if (b >= 0)
            o = -o;
    }
    const auto mark = [&](std::int64_t at, COLORREF colour) {
        // Only a row inside the drawn range passes, and testing it as a double keeps the later
        // cast to int in range.
        const double r = std::trunc((static_cast<double>(at) - offset_) * zoom_);
        if (!(r >= 0 && r < rows))
            return;
        const int y = static_cast<int>(r) - o;
        if (y <= 0)
            return;
        for (int i = 0; i < 2; ++i)
            if (y + i < image_.Height())
                image_.SetPixel(x, y + i, colour);
    };
    mark(d, colours_.BottomTrack);
    if (record_.HeaveSource > 0)
        mark(e, colours_.Heave);
}

void WaterfallPlot::DrawIndicators(const SonarDataCacheElement& line, const SonarDataCacheElement* older, int x,
                                   int rows)
{
    constexpr platform::draw::COLORREF Indicator = platform::draw::RGB(255, 255, 0);
    rows = std::min(rows, image_.Height());
    // Depth: a dotted line across at every multiple of the spacing, from the
    // depth of each row's sample below the sonar.
    const double metresPerSample = record_.SampleRate > 0 && colours_.WaterSoundSpeed > 0
                                       ? colours_.WaterSoundSpeed * 0.5 / record_.SampleRate
                                       : 0.0;
    // The column test leaves two columns on and two off, which makes the line dotted.
    if (record_.DepthGridMetres > 0 && metresPerSample > 0 && !line.dual && x % 4 < 2) {
        // DepthShift contains the start sample, so the two cancel when a depth reference is set,
        // leaving the offset less the towfish depth in samples.
        const double first = static_cast<double>(line.startSample) + static_cast<double>(offset_ - DepthShift(line));
        std::int64_t previous = 0;
        for (int r = 0; r < rows; ++r) {
            const double depth = (first + r / zoom_) * metresPerSample;
            const auto step = static_cast<std::int64_t>(std::floor(std::clamp(depth / record_.DepthGridMetres, -1e12, 1e12)));
            // A row is marked when its multiple differs from that of the row above, so row 0 only
            // sets the first value. At 0.03 m a sample, zoom 1 and a 10 m grid, row 333 is at 9.99
            // m and row 334 at 10.02 m, which gets the dot.
            if (r > 0 && step != previous && depth > 0)
                image_.SetPixel(x, r, Indicator);
            previous = step;
        }
    }
    // Distance: a dotted line down the column where the distance run passes
    // a multiple of the spacing since the ping before.
    if (record_.DistanceGridMetres > 0 && older) {
        const auto step = [&](double run) {
            return static_cast<std::int64_t>(std::floor(std::clamp(run / record_.DistanceGridMetres, -1e12, 1e12)));
        };
        // Comparing whole multiples catches a crossing between two pings even when neither lies on
        // it: with a 100 m grid, 199.5 and 200.3 give 1 and 2. A jump over several multiples still
        // draws one line.
        if (step(line.distanceRun) != step(older->distanceRun))
            for (int r = 0; r < rows; r += 4) {
                image_.SetPixel(x, r, Indicator);
                if (r + 1 < rows)
                    image_.SetPixel(x, r + 1, Indicator);
            }
    }
}

int WaterfallPlot::Update(const SonarDataCache& cache)
{
    const int count = cache.GetAddCount();
    if (&cache != cache_ || count < drawnCount_) {
        // A cache new to the plot: its newest lines at once, the whole
        // picture in the owner's repaint bursts.
        cache_ = &cache;
        drawnCount_ = 0;
        BeginRepaint();
    }
    // The count is taken over before the early return, so lines that arrive without an image are
    // not scrolled in later; the repaint that Resize starts draws them.
    const int lines = count - drawnCount_;
    drawnCount_ = count;
    if (lines <= 0 || image_.IsNull())
        return 0;
    const int zoomFactor = std::max(record_.TraceZoomFactor, 1);
    const std::int64_t shift = std::min<std::int64_t>(std::int64_t{lines} * zoomFactor, image_.Width());
    const int columns = static_cast<int>(shift);
    DrawingContext dc(image_);
    dc.ScrollRect(image_.Bounds(), -columns, 0);
    for (int k = 0; k < columns; ++k)
        DrawColumn(cache, k);
    // A running repaint has the columns it still owes moved on with the picture.
    if (nextColumn_ >= 0)
        nextColumn_ = std::min(nextColumn_ + columns, image_.Width());
    return lines;
}

bool WaterfallPlot::Continue(const SonarDataCache& cache, int columns)
{
    if (nextColumn_ < 0)
        return false;
    for (int i = 0; i < columns && nextColumn_ < image_.Width(); ++i)
        DrawColumn(cache, nextColumn_++);
    if (nextColumn_ >= image_.Width()) {
        nextColumn_ = -1;
        return false;
    }
    return true;
}

bool WaterfallPlot::ContinueUntil(const SonarDataCache& cache, const std::function<bool()>& timeUp)
{
    // The clock is asked only after a column, so each call moves a running repaint on by at least
    // one and cannot stall.
    while (nextColumn_ >= 0 && nextColumn_ < image_.Width()) {
        DrawColumn(cache, nextColumn_++);
        if (timeUp && timeUp())
            break;
    }
    if (nextColumn_ >= image_.Width())
        nextColumn_ = -1;
    return nextColumn_ >= 0;
}

bool WaterfallPlot::SetScale(double unitsPerSample)
{
    // NaN fails both comparisons and becomes 1 as well. The scale therefore stays above zero,
    // which the divisions in UnitsToSample and LayoutScale need.
    const double s = unitsPerSample > 0 && unitsPerSample <= 1e6 ? unitsPerSample : 1.0;
    if (s == scale_)
        return false;
    scale_ = s;
    return true;
}

bool WaterfallPlot::SetUnitLabel(const std::string& label)
{
    if (label == unitLabel_)
        return false;
    unitLabel_ = label;
    return true;
}

double WaterfallPlot::SampleToUnits(double s) const
{
    if (!dual_)
        return (startSample_ + s) * scale_;
    const double half = displayed_ / 2;
    // The first half of a dual line gives negative ranges, growing toward zero at the middle. With
    // 2000 samples, start 0 and scale 0.03, sample 400 is -18 and sample 1600 is 18.
    return s < half ? (s - half - startSample_) * scale_ : (s - half + startSample_) * scale_;
}

double WaterfallPlot::UnitsToSample(double v) const
{
    const double samples = v / scale_;
    if (!dual_) {
        const double s = samples - startSample_;
        // A range nearer than the line's start has no sample. The large negative result makes
        // DrawScalePanel's row test drop the tick.
        return s < 0 ? -1e6 : s;
    }
    const double half = displayed_ / 2;
    if (std::fabs(samples) < startSample_)
        return -1e5;
    return samples < 0 ? half - (std::fabs(samples) - startSample_) : samples - startSample_ + half;
}

std::string WaterfallPlot::FormatLabel(const std::string& format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format.c_str(), value);
    std::string out(text);
    // The format is left-justified and pads with spaces, so the text ends at the first one;
    // without a space it is held to 20 characters.
    out = out.substr(0, std::min<std::size_t>(out.find(' '), 20));
    return out;
}

ScaleLayout WaterfallPlot::LayoutScale(const TextMetrics& metrics, const std::function<int(const std::string&)>& width) const
{
    ScaleLayout out;
    if (unitLabel_.empty() && scale_ == 0) {
        out.panelWidth = 0;
        return out;
    }
    // The smallest step two text lines apart, raised to 1, 2, 5 or 10 of its decade.
    const double smallest = 2.0 * std::max(metrics.height, 1) / zoom_ * scale_;
    const double l = std::log10(smallest);
    const double decade = std::pow(10.0, std::floor(l));
    const double fraction = l - std::floor(l);
    // For a text height of 16 at zoom 1 and scale 1, smallest is 32: decade 10, fraction 0.505, so
    // m is 5 and the step 50. The 0.01 tolerance keeps a value just over a power of ten from
    // jumping to 2.
    const double m = fraction < 0.01 ? 1 : fraction < std::log10(2.0) ? 2 : fraction < std::log10(5.0) ? 5 : 10;
    out.step = m * decade;
    out.stepPixels = out.step * zoom_ / scale_;
    const double first = SampleToUnits(0);
    double last = SampleToUnits(displayed_);
    // With at least 100 at the end, r is 2 or more, so short ranges share the label format
    // "%-5.0f".
    if (last < 100)
        last = 100;
    int r = TruncToInt(std::log10(std::fabs(last)));
    if (first != 0)
        r = std::max(r, TruncToInt(std::log10(std::fabs(first))));
    if (r + 1 > 5 || r < -1) {
        out.format = "%-7.2e";
    } else {
        char format[32];
        std::snprintf(format, sizeof format, "%%-%d.%df", r + 3, 0);
        out.format = format;
    }
    const auto textWidth = [&](double v) {
        char text[64];
        std::snprintf(text, sizeof text, out.format.c_str(), v);
        return width(text);
    };
    out.panelWidth = std::max(textWidth(first), textWidth(last)) + metrics.aveCharWidth;
    if (!unitLabel_.empty())
        out.panelWidth += 2 * metrics.maxCharWidth;
    // The width is raised before it is read back, so this plot gets at least its own need, up to
    // the limit of 1000. Plots laid out earlier see a wider value only at their next layout.
    RaiseSharedPanelWidth(out.panelWidth);
    out.panelWidth = SharedPanelWidth();
    return out;
}

ScaleLayout WaterfallPlot::LayoutScale(const DrawingContext& dc) const
{
    return LayoutScale(dc.GetTextMetrics(), [&](const std::string& t) { return dc.GetTextExtent(t).cx; });
}

int WaterfallPlot::SharedPanelWidth()
{
    return SharedWidth;
}

void WaterfallPlot::RaiseSharedPanelWidth(int width)
{
    SharedWidth = std::clamp(std::max(SharedWidth, width), 0, 1000);
}

void WaterfallPlot::DrawScalePanel(DrawingContext& dc, const Rect& panel)
{
    dc.FillSolidRect(panel, RGB(255, 255, 255));
    // A nonzero result means that the hook has drawn the panel; the background is already filled
    // by then.
    if (hook_ && hook_->DrawScalePanel(dc, panel, owner_, display_) != 0)
        return;
    const ScaleLayout layout = LayoutScale(dc);
    const TextMetrics metrics = dc.GetTextMetrics();
    dc.SelectPen(Pen(PS_SOLID, 1, RGB(0, 0, 0)));
    dc.MoveTo(panel.left, panel.top);
    dc.LineTo(panel.left, panel.bottom);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.SetTextAlign(TA_LEFT | TA_TOP);
    const int height = panel.Height();
    // A step of at least one pixel keeps the loop moving to its end.
    const double stepPixels = std::max(layout.stepPixels, 1.0);
    int lastRow = -1;
    for (double y = 0; y < height; y += stepPixels) {
        const double value = SampleToUnits(offset_ + y / zoom_);
        // Rounds to the nearest multiple of the step, halves away from zero so that both sides of
        // a dual line match: 37 with a step of 50 becomes 50, and -37 becomes -50.
        const double grid = std::trunc(value / layout.step + (value < 0 ? -0.5 : 0.5)) * layout.step;
        const double sample = UnitsToSample(grid);
        const int row = TruncToInt((sample - offset_) * zoom_);
        // Rounding can move a tick out of the panel, or put two neighbours on one row; both are
        // skipped.
        if (row < 0 || row >= height || sample >= displayed_ || row == lastRow)
            continue;
        lastRow = row;
        dc.MoveTo(panel.left, panel.top + row);
        dc.LineTo(panel.left + TickLength, panel.top + row);
        const std::string label = FormatLabel(layout.format, std::fabs(grid));
        // The label is centred on its tick but kept inside the panel. The inner max keeps the
        // upper bound from falling below the lower one in a panel shorter than a text line.
        const int textY = std::clamp(panel.top + row - metrics.ascent / 2 - 2, panel.top,
                                     std::max(panel.top, panel.bottom - metrics.height));
        dc.TextOut(panel.left + TickLength + 4, textY, label);
    }
    // The unit label down the right edge, one character a line, centred.
    if (!unitLabel_.empty()) {
        const int lines = static_cast<int>(unitLabel_.size());
        int y = panel.top + std::max(0, (height - lines * metrics.height) / 2);
        dc.SetTextAlign(TA_CENTER | TA_TOP);
        const int x = panel.right - std::max(metrics.maxCharWidth, 1);
        for (char c : unitLabel_) {
            dc.TextOut(x, y, std::string(1, c));
            y += metrics.height;
        }
        dc.SetTextAlign(TA_LEFT | TA_TOP);
    }
}

bool WaterfallPlot::OnLButtonDown(Point p)
{
    const int zoomFactor = std::max(record_.TraceZoomFactor, 1);
    // Column 0 is the newest, at the plot's last pixel.
    const int column = image_.Width() - 1 - p.x;
    const int age = column / zoomFactor;
    // The column is tested and not the age, because division rounds toward zero: column -1 at zoom
    // factor 2 would give age 0, the newest ping.
    if (hook_ && column >= 0) {
        const int sample = TruncToInt(p.y / zoom_ + offset_);
        if (hook_->OnMouseClick(age, sample, owner_, display_) != 0)
            return false;
    }
    if (p.x < image_.Width())
        return false;
    dragStart_ = p;
    return true;
}

std::optional<Rect> WaterfallPlot::OnMouseMove(Point p, int panelWidth) const
{
    if (!dragStart_)
        return std::nullopt;
    const int left = image_.Width();
    const int right = left + std::max(panelWidth, 1);
    const auto x = [&](int v) { return std::clamp(v, left, right - 1); };
    const auto y = [&](int v) { return std::clamp(v, 0, std::max(image_.Height() - 1, 0)); };
    // Right and bottom are one past the last pixel, so the band is at least one pixel wide and
    // high.
    return Rect{std::min(x(dragStart_->x), x(p.x)), std::min(y(dragStart_->y), y(p.y)),
                std::max(x(dragStart_->x), x(p.x)) + 1, std::max(y(dragStart_->y), y(p.y)) + 1};
}

std::optional<RangeSelection> WaterfallPlot::OnLButtonUp(Point p)
{
    if (!dragStart_)
        return std::nullopt;
    const Point start = *dragStart_;
    dragStart_.reset();
    RangeSelection out;
    out.plotHeight = image_.Height();
    // For a drag from y 100 to 300 at zoom 2 and offset 50, the samples are 100 and 200. They keep
    // the order of the drag, while the columns below are sorted.
    if (std::abs(p.x - start.x) > SelectSlop || std::abs(p.y - start.y) > SelectSlop) {
        out.firstSample = std::max(TruncToInt(offset_ + start.y / zoom_), 0);
        out.lastSample = TruncToInt(offset_ + p.y / zoom_);
    } else {
        out.firstSample = 0;
        out.lastSample = displayed_;
    }
    const int width = image_.Width();
    const int a = std::clamp(width - start.x, 0, width);
    const int b = std::clamp(width - p.x, 0, width);
    out.nearColumn = std::min(a, b);
    out.farColumn = std::max(a, b);
    return out;
}

} // namespace vantu
