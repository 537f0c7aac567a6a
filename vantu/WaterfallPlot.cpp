/*
 * Draws cached sonar lines as a picture that scrolls left, one or more pixel columns per line,
 * newest at the right edge. Update compares the cache's add count with the count already drawn,
 * then scrolls and draws the new columns, or repaints everything if the cache changed or its count
 * fell. Continue draws a repaint in portions from a column cursor it shares with Update. Both use
 * DrawColumn, which turns a line into palette indices and puts the bottom and heave marks on top.
 */
#include "vantu/WaterfallPlot.h"

#include "core/LittleEndian.h"
#include "platform/draw/DrawingContext.h"
#include "vantu/SonarDataCache.h"
#include "vantu/WaterfallPalette.h"

#include <algorithm>
#include <cmath>

namespace vantu {

using namespace platform::draw;

namespace {

constexpr std::size_t DepthMmAt = 136;
constexpr std::size_t MarkNumberAt = 184;

} // namespace

WaterfallPlot::WaterfallPlot() : palette_(DefaultPalette()) {}

// The palette is compared before the record is stored, so it is reloaded only when Pal differs.
// Columns already drawn keep their old look until they are repainted.
void WaterfallPlot::SetRecord(const DisplayProcessingParameters& record)
{
    if (record.Pal != record_.Pal)
        palette_ = LoadWaterfallPalette(record.Pal);
    record_ = record;
}

// A grey ramp whose two end entries are tinted, so samples at either limit stand out. Without
// PalInvert a processed sample of 0 shows entry 255.
ColourTable WaterfallPlot::DefaultPalette()
{
    ColourTable t;
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        t[static_cast<std::size_t>(i)] = RgbQuad{v, v, v, 0};
    }
    t[0] = RgbQuad{100, 0, 0, 0};
    t[255] = RgbQuad{200, 255, 255, 0};
    return t;
}

// Snaps to whole repeats above 1 and to 1/n below it, because ColumnIndices repeats or groups
// whole samples. The 0.25 favours the larger zoom: 0.45 gives 1/2, while 0.4 gives 1/3.
double WaterfallPlot::QuantiseZoom(double x)
{
    if (x >= MaxZoom)
        return MaxZoom;
    if (x >= 1)
        return std::trunc(x);
    if (x > MinZoom)
        return 1.0 / std::ceil(1.0 / x - 0.25);
    return MinZoom;
}

bool WaterfallPlot::SetZoom(double x)
{
    const double z = QuantiseZoom(std::isfinite(x) ? x : 1.0);
    if (z == zoom_)
        return false;
    zoom_ = z;
    return true;
}

bool WaterfallPlot::SetOffset(int firstSample)
{
    if (firstSample < 0 || firstSample == offset_)
        return false;
    offset_ = firstSample;
    return true;
}

void WaterfallPlot::Resize(int width, int height)
{
    image_ = Bitmap(std::max(width, 0), std::clamp(height, 0, 1 << 16));
    drawnCount_ = 0;
    // Forgetting the cache makes the next Update repaint in full, since the new bitmap holds no
    // earlier columns to scroll.
    cache_ = nullptr;
}

int WaterfallPlot::ToSample(double value) const
{
    if (toSample_)
        return toSample_(record_, value);
    // Clamped first because casting a double outside the int range is undefined.
    return static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
}

// Samples by which a line moves down so that depth counts from the water surface. Half the sound
// speed accounts for the two-way path: 15 m at 1500 m/s and 10000 samples per second gives 15 /
// 750 * 10000 = 200, plus the line's start sample.
int WaterfallPlot::DepthShift(const SonarDataCacheElement& line) const
{
    if (record_.MaxDepth <= 0 || line.dual)
        return 0;
    const double speed = colours_.WaterSoundSpeed > 0 ? colours_.WaterSoundSpeed * 0.5 : 750.0;
    const double depth = nerivade::LeReadI32(line.header, DepthMmAt) / 1000.0;
    const double q = std::trunc(depth / speed * record_.SampleRate) + line.startSample;
    return static_cast<int>(std::clamp(q, -1e9, 1e9));
}

std::vector<std::uint8_t> WaterfallPlot::ColumnIndices(const SonarDataCacheElement* line, int rows) const
{
    rows = std::clamp(rows, 0, MaxRows);
    const auto noData = static_cast<std::uint8_t>(std::clamp(
        line && line->dual ? colours_.NoDataGreyLevel : colours_.NoDataGreyLevel2, 0, 255));
    std::vector<std::uint8_t> out(static_cast<std::size_t>(rows), noData);
    if (!line || line->length <= 0)
        return out;
    // A negative start means the line begins below the top row. With offset 0, shift 200 and zoom
    // 0.5, the first 100 rows keep the no-data level and reading starts at sample 0.
    std::int64_t p = offset_ - std::int64_t{DepthShift(*line)};
    int row = 0;
    if (p < 0) {
        const double blank = std::min<double>(static_cast<double>(-p), rows / zoom_);
        row = std::min(rows, static_cast<int>(blank * zoom_));
        p = 0;
    }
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
        const int n = std::max(1, static_cast<int>(1.0 / zoom_));
        for (; row < rows && p < length; p += n) {
            const std::int64_t end = std::min(length, p + n);
            int v = value(p);
            // Each row covers n samples: mode 1 takes their mean, 0 the first, other values the
            // maximum. This works on palette indices after inversion, so samples 10 and 30 become
            // 245 and 225 and give 235, 245 and 245. The last group may be shorter, hence the
            // division by its real size.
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
    // A marked ping gets a dashed bar over its top rows, alternating four rows of 255 and four of
    // 0.
    if (nerivade::LeReadI16(line->header, MarkNumberAt) != 0) {
        const int width = std::min(std::max(record_.EventMarkWidth, 0), rows);
        for (int r = 0; r < width; ++r)
            out[static_cast<std::size_t>(r)] = (r / 4) % 2 == 0 ? 255 : 0;
    }
    return out;
}

// Column k counts leftwards from the right edge, and TraceZoomFactor neighbouring columns show the
// same line.
void WaterfallPlot::DrawColumn(const SonarDataCache& cache, int k)
{
    const int x = image_.Width() - k - 1;
    if (x < 0)
        return;
    const int zoomFactor = std::max(record_.TraceZoomFactor, 1);
    const SonarDataCacheElement* line = cache.GetRecent(k / zoomFactor);
    const int rows = std::min(image_.Height(), MaxRows);
    if (k == 0 && line) {
        if (record_.MaxDepth > 0 && !line->dual)
            displayed_ = ToSample(record_.MaxDepth);
        else
            displayed_ = line->length;
    }
    std::vector<std::uint8_t> column = ColumnIndices(line, rows);
    // Rows below the 2048 drawn repeat the last one.
    column.resize(static_cast<std::size_t>(image_.Height()), column.empty() ? 0 : column.back());
    DrawingContext dc(image_);
    dc.DrawIndexedColumn(x, 0, column.data(), static_cast<int>(column.size()), palette_);
    if (!line || colours_.BottomTrackIndicatorOffset <= 0)
        return;
    int o = static_cast<int>(ToSample(colours_.BottomTrackIndicatorOffset) * zoom_);
    const std::int64_t b = line->bottomSample;
    const std::int64_t s = line->startSample;
    std::int64_t d = b >= 0 ? b - s : b + s;
    std::int64_t e = d + line->heaveSamples;
    // The shift already includes the start sample, so for a bottom of 0 or more it cancels the
    // subtraction above.
    const int q = DepthShift(*line);
    d += q;
    e += q;
    // Dual lines are mirrored about their middle, so the distance is taken back from half the
    // length and the indicator offset changes sign with it.
    if (line->dual) {
        d = line->length / 2 - d;
        e = line->length / 2 - e;
        if (b >= 0)
            o = -o;
    }
    const auto mark = [&](std::int64_t at, COLORREF colour) {
        const double r = std::trunc((static_cast<double>(at) - offset_) * zoom_);
        // Tested as a double, before the cast, so far-off positions cannot overflow an int.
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

int WaterfallPlot::Update(const SonarDataCache& cache)
{
    const int count = cache.GetAddCount();
    if (&cache != cache_ || count < drawnCount_) {
        cache_ = &cache;
        drawnCount_ = count;
        BeginRepaint();
        Continue(cache, image_.Width());
        return 0;
    }
    const int lines = count - drawnCount_;
    drawnCount_ = count;
    if (lines <= 0 || image_.IsNull())
        return 0;
    const int zoomFactor = std::max(record_.TraceZoomFactor, 1);
    // Multiplied in 64 bits and capped at the image width, so a long backlog costs at most one
    // full redraw. Three new lines at a trace zoom of 2 scroll 6 columns.
    const std::int64_t shift = std::min<std::int64_t>(std::int64_t{lines} * zoomFactor, image_.Width());
    const int columns = static_cast<int>(shift);
    DrawingContext dc(image_);
    dc.ScrollRect(image_.Bounds(), -columns, 0);
    for (int k = 0; k < columns; ++k)
        DrawColumn(cache, k);
    if (nextColumn_ >= 0)
        nextColumn_ += lines;
    return lines;
}

// Returns true while columns remain; a cursor of -1 means no repaint is pending.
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

} // namespace vantu
