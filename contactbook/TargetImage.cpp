/*
 * Draws a target as pictures: the main image, the bottom-confirmation strip and the thumbnails of
 * recent targets. Pixels hold codes, either a sample value looked up in a colour table or an
 * overlay colour, and the main image is also written as RGB bytes to a buffer. RedrawTarget sets
 * the palette, updates the target's geometry and then draws, starting at the key line and working
 * outwards. While drawing, the code records scale, range offset and the line behind each row or
 * column in the shared geometry, which point lookups depend on. Layout sizes the pictures and must
 * run before anything can be drawn.
 */
#include "contactbook/TargetImage.h"

#include "contactbook/ContactbookSettings.h"
#include "contactbook/Target.h"
#include "contactbook/TargetReception.h"
#include "core/LittleEndian.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace contactbook {

namespace {

constexpr int kStripHeight = 40;
// The grey of buffer pixels that show nothing, used both for clearing and for background codes so
// that the two look alike.
constexpr std::uint8_t kEmptyByte = 223;

std::uint16_t SpeedTenths(const SonarLine& line) { return nerivade::LeRead16(line.dataHeader, 194); }
std::uint32_t MillisecondsToday(const SonarLine& line) { return nerivade::LeRead32(line.dataHeader, 200); }

// The display values of a line, as many as it holds.
std::vector<std::uint8_t> Values(const SonarLine& line)
{
    const int n = StoredSamples(line);
    std::vector<std::uint8_t> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = line.samples[2 * static_cast<std::size_t>(i)];
    return v;
}

// Lines may differ in length, so the group grows with zeros first. Merging {7, 3, 4} into {5, 9}
// gives {7, 9, 4}.
void MergeLarger(std::vector<std::uint8_t>& group, const std::vector<std::uint8_t>& values)
{
    if (group.size() < values.size())
        group.resize(values.size(), 0);
    for (std::size_t i = 0; i < values.size(); ++i)
        group[i] = std::max(group[i], values[i]);
}

// Pixel codes of one line across n pixels from the near edge. sampleAt(i)
// gives the sample at the far edge of pixel i, sampleAt(-1) at the near edge
// of pixel 0. Each pixel shows the largest (or the mean) of the samples it
// covers; beyond the last sample it shows no data.
void LinePixels(const std::vector<std::uint8_t>& values, int n, bool mean,
                const std::function<int(int)>& sampleAt, std::vector<std::uint16_t>& out)
{
    out.assign(static_cast<std::size_t>(std::max(n, 0)), CodeImage::NoData);
    const int count = static_cast<int>(values.size());
    // The sample before pixel 0 gives that pixel a width too, which is why sampleAt must accept
    // -1.
    int previous = sampleAt(-1);
    for (int i = 0; i < n; ++i) {
        const int s = sampleAt(i);
        if (s < 0 || s >= count) {
            // Still remembered for a pixel without data, so that the next pixel measures its width
            // from here.
            previous = s;
            continue;
        }
        // The span is centred on s and as wide as the step from the previous pixel. From 100 to
        // 108, half is 4 and samples 104 to 111 count. A step of 0 or 1 shows the single sample s.
        const int half = (s - previous) / 2;
        previous = s;
        if (half <= 0) {
            out[static_cast<std::size_t>(i)] = values[static_cast<std::size_t>(s)];
            continue;
        }
        const int from = std::max(0, s - half);
        const int to = std::min(count - 1, s + half - 1);
        int best = 0;
        long sum = 0;
        for (int j = from; j <= to; ++j) {
            best = std::max<int>(best, values[static_cast<std::size_t>(j)]);
            sum += values[static_cast<std::size_t>(j)];
        }
        out[static_cast<std::size_t>(i)] =
            static_cast<std::uint16_t>(mean ? sum / std::max(1, to - from + 1) : best);
    }
}

int ToSample(double range, double q)
{
    const double s = range / q + 0.9;
    // Casting a double too large for int is undefined, so the result is capped. The cap lies
    // beyond the samples a line can announce and therefore shows as no data.
    return s < 2e9 ? static_cast<int>(s) : 2000000000;
}

// Side-scan pixels of a line: slant range of each pixel edge over an altitude.
void SideScanPixels(const std::vector<std::uint8_t>& values, int n, bool mean, double q, double rangeOffset,
                    double altitude, double scale, std::vector<std::uint16_t>& out)
{
    LinePixels(values, n, mean, [&](int i) {
        // Pixel i ends at i + 1, so i = -1 gives the near edge at the range offset. With offset 0,
        // scale 1 and altitude 3, pixel 3 ends at ground range 4 and slant range 5.
        const double ground = rangeOffset + (i + 1) * scale;
        return ToSample(std::sqrt(ground * ground + altitude * altitude), q);
    }, out);
}

// Sub-bottom pixels of a line: downward from its bottom range.
void SubBottomPixels(const std::vector<std::uint8_t>& values, int n, bool mean, double q, double bottomRange,
                     double scale, std::vector<std::uint16_t>& out)
{
    LinePixels(values, n, mean, [&](int i) { return ToSample(bottomRange + (i + 1) * scale, q); }, out);
}

int KeyIndex(const target& t)
{
    const int k = t.LineIndexOfPing(t.currentPing);
    return k < 0 ? 0 : k;
}

// Targets that are new, still receiving or incomplete are not drawn; the pictures then keep what
// they show.
bool Drawable(const target& t)
{
    return t.state == target::Complete || t.state == 4 || t.state == target::CandidateComplete ||
           t.state == target::Saved;
}

// Sort key of the recent targets: a saved target goes by its target number, others by their
// candidate number.
int RecentNumber(const target& t) { return t.state == target::Saved ? t.targetNumber : t.candidateNumber; }

// Sub-bottom lines one to a column: the key line in the middle column, later
// lines to its right, earlier ones to its left, until the picture's edge or a
// missing line (column returns false).
template <typename Column>
void ColumnsFromKey(int key, int width, Column column)
{
    // The two loops end independently, so a missing line on one side does not cut the other short.
    // In a picture 600 wide the key line takes column 300 and the line before it column 299.
    for (int x = width / 2, index = key; x < width && column(index, x); ++x, ++index) {}
    for (int x = width / 2 - 1, index = key - 1; x >= 0 && column(index, x); --x, --index) {}
}

// One pass of side-scan lines over the rows of a picture, merging lines that
// take less than a row. draw(index, firstIndex, values, line, firstRow, rows).
struct SideScanPass {
    // Held by reference, so a pass must not outlive its target.
    const target& t;
    double scale;
    // When true, the first line is drawn and also merged into the group that follows it; when
    // false, that group starts with the second line.
    bool firstStartsGroup;
    int height;
    // The row count passed here is signed: negative means the rows run upwards from the first row.
    std::function<void(int, int, const std::vector<std::uint8_t>&, const SonarLine&, int, int)> draw;

    // The first line gets one row. Each later line adds the rows travelled since the line before,
    // and a group is drawn once the sum reaches 1. With 0.4 rows a line, the sums 0.4, 0.8 and 1.2
    // merge three lines into one row and carry 0.2 on. A missing line ends the pass, and a group
    // not yet full is then not drawn.
    void Run(int firstLine, int lineStep, int firstRow, int rowStep) const
    {
        const SonarLine* previous = nullptr;
        double carry = 0;
        std::vector<std::uint8_t> group;
        int groupFirst = -1;
        int row = firstRow;
        for (int index = firstLine; row >= 0 && row < height; index += lineStep) {
            const SonarLine* line = index >= 0 && index < t.storedLines ? t.Line(index) : nullptr;
            if (!line)
                break;
            std::vector<std::uint8_t> values = Values(*line);
            if (!previous) {
                Draw(index, index, values, *line, row, 1, rowStep);
                row += rowStep;
                if (firstStartsGroup) {
                    group = std::move(values);
                    groupFirst = index;
                }
                previous = line;
                continue;
            }
            const double rows = AlongTrackRows(*previous, *line, scale);
            if (groupFirst < 0)
                groupFirst = index;
            MergeLarger(group, values);
            const double sum = rows + carry;
            if (sum >= 1) {
                const int n = static_cast<int>(sum);
                carry = sum - n;
                // Both ends of the group are reported: the line just read, whose range scale is
                // used for drawing, and the first line merged.
                Draw(index, groupFirst, group, *line, row, n, rowStep);
                row += n * rowStep;
                group.clear();
                groupFirst = -1;
            } else {
                carry = sum;
            }
            previous = line;
        }
    }

    void Draw(int index, int first, const std::vector<std::uint8_t>& values, const SonarLine& line, int row, int rows,
              int rowStep) const
    {
        int n = rows;
        // Only the rows inside the picture.
        if (rowStep > 0)
            n = std::min(n, height - row);
        else
            n = std::min(n, row + 1);
        if (n > 0)
            draw(index, first, values, line, row, n * rowStep);
    }
};

} // namespace

// Thumbnails stand in a column at the left, the main image beside them and the strip 25 pixels
// below it. Negative sizes count as 0.
ImageLayout LayoutImageAreas(int width, int height, int controlRow)
{
    ImageLayout l;
    const int W = std::max(width, 0), H = std::max(height, 0);
    int mainHeight = 400;
    if (H < 630) {
        const int n = std::clamp((H - 50) / 70, 0, MaxThumbnails);
        l.verticalSlots = n;
        // Guards the divisions by n in a window too low for a single slot.
        if (n > 0) {
            // Slots shrink before they are dropped. At height 400 with five slots, each is 62 high
            // with a gap of 10, so the last ends at 50 + 4 x 72 + 62 = 400.
            const int t = std::min((H - 70 * n - 40) / n + 60, 80);
            const int gap = std::min((H - (t + 10) * n - 40) / n + 10, 20);
            for (int i = 0; i < n; ++i) {
                l.slots[static_cast<std::size_t>(i)].top = 50 + i * (t + gap);
                l.slots[static_cast<std::size_t>(i)].bottom = 50 + i * (t + gap) + t;
            }
        }
        const int space = H - 122 - controlRow;
        // When too little is left, the control row is no longer allowed for. The 115 is the top
        // margin of 50, the gap of 25 and the strip's 40, so at height 200 the main image takes 85
        // and the strip ends at 200.
        mainHeight = space < 100 ? std::max(H - 115, 35) : std::min(space, 400);
    } else {
        l.verticalSlots = MaxThumbnails;
        for (int i = 0; i < MaxThumbnails; ++i) {
            l.slots[static_cast<std::size_t>(i)].top = 50 + 100 * i;
            l.slots[static_cast<std::size_t>(i)].bottom = 130 + 100 * i;
        }
    }
    int left = 5, mainWidth = 0, slotRight = 0;
    if (W >= 950) {
        l.horizontalSlots = MaxThumbnails;
        slotRight = 125;
        left = 135;
        mainWidth = 600;
    } else if (W >= 915) {
        // Between 915 and 949 the thumbnails give way so that the main image keeps its 600 pixels.
        // At width 930 they are 105 wide, and the image runs from 115 to 715.
        const int m = std::min(W - 825, 120);
        l.horizontalSlots = MaxThumbnails;
        slotRight = m + 5;
        left = m + 10;
        mainWidth = 600;
    } else if (W >= 420) {
        mainWidth = W - 220;
    } else {
        mainWidth = std::max(W - 5, 0);
    }
    for (auto& s : l.slots) {
        s.left = 5;
        // Without room for thumbnails the slots get zero width, which makes their pictures empty.
        s.right = l.horizontalSlots > 0 ? slotRight : 5;
    }
    l.main = {left, 50, left + mainWidth, 50 + mainHeight};
    l.strip = {left, l.main.bottom + 25, left + mainWidth, l.main.bottom + 25 + kStripHeight};
    return l;
}

const std::array<Rgb, 4>& OverlayColours()
{
    // The order is part of the code scheme: entry k is the colour of code NoData + k, so entries
    // cannot be moved without changing the codes.
    static const std::array<Rgb, 4> colours{Rgb{4, 12, 100}, Rgb{255, 159, 233}, Rgb{223, 223, 223}, Rgb{255, 64, 64}};
    return colours;
}

ColourTable256 GreyTable()
{
    ColourTable256 t{};
    for (int i = 0; i < 256; ++i)
        t[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                                          static_cast<std::uint8_t>(i)};
    return t;
}

ColourTable256 PaletteTable(const std::array<std::uint8_t, 768>& planes)
{
    ColourTable256 t{};
    // The palette holds three planes of 256 bytes one after another, so entry 10 takes its colour
    // from bytes 10, 266 and 522.
    for (std::size_t i = 0; i < 256; ++i)
        t[i] = {planes[i], planes[256 + i], planes[512 + i]};
    return t;
}

// Besides resizing, this wipes the picture: all codes return to Background.
void CodeImage::Resize(int w, int h)
{
    width = std::max(w, 0);
    height = std::max(h, 0);
    codes.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Background);
}

Rgb CodeImage::Colour(std::uint16_t code, Rgb background) const
{
    if (code < 256)
        return table[code];
    if (code >= NoData && code < NoData + 4)
        return OverlayColours()[code - NoData];
    return background;
}

// The header may announce more samples than arrived. With 2000 announced and 3000 bytes held, the
// answer is 1500; loops over the samples must use this count to stay inside the vector.
int StoredSamples(const SonarLine& line)
{
    return static_cast<int>(std::min<std::size_t>(line.SampleCount(), line.samples.size() / 2));
}

int SampleValue(const SonarLine& line, int index)
{
    return index >= 0 && index < StoredSamples(line) ? line.samples[2 * static_cast<std::size_t>(index)] : 0;
}

// Estimates how many picture rows the sonar moved between two lines, from speed and time. At 4
// knots, 250 ms and 0.1 m per pixel: 4 x 0.0005144 x 250 / 0.1 = 5.14 rows.
double AlongTrackRows(const SonarLine& previous, const SonarLine& line, double scale, bool* gap)
{
    const int tenths = static_cast<std::int16_t>(SpeedTenths(line));
    double knots = tenths / 10.0;
    if (tenths <= 0)
        knots = 0.1;
    else if (tenths > 150)
        knots = 15;
    const std::uint32_t a = MillisecondsToday(previous), b = MillisecondsToday(line);
    // The times are unsigned, so the smaller is taken from the larger to avoid wrapping. A clock
    // that restarts at midnight gives a huge difference, which is treated as a gap below.
    double dt = a > b ? a - b : b - a;
    bool isGap = false;
    if (dt < 20)
        dt = 20;
    if (dt > 4000) {
        dt = 4000;
        isGap = true;
    }
    if (gap)
        *gap = isGap;
    // A speed of 0, a gap or a missing scale gives no usable distance, so the line simply takes
    // one row.
    if (tenths == 0 || isGap || !(scale > 0))
        return 1;
    double rows = knots * 0.0005144 * dt / scale;
    // The lower limit lets the carry in SideScanPass grow even for a nearly still sonar; the upper
    // one keeps a single line from filling the picture.
    if (rows > 0 && rows < 0.04)
        rows = 0.04;
    if (rows > 10)
        rows = 10;
    return rows;
}

TargetDisplay::TargetDisplay(ContactbookSettings& settings, DisplayHost* host) : settings_(settings), host_(host)
{
    InitPalettes();
}

TargetDisplay::~TargetDisplay() = default;

target* TargetDisplay::Current() const { return reception_ ? reception_->Current() : nullptr; }

double TargetDisplay::Scale() const
{
    if (reception_ && reception_->Scale() > 0)
        return reception_->Scale();
    return geometry_.scale > 0 ? geometry_.scale : 0.1;
}

// A positive scale set in the reception wins over the one stored in the target, and 0.1 is the
// last resort, so callers can divide by the result.
double TargetDisplay::ScaleFor(const target& t) const
{
    if (reception_ && reception_->Scale() > 0)
        return reception_->Scale();
    return t.scale > 0 ? t.scale : 0.1;
}

GeometryOptions TargetDisplay::Options() const { return {settings_.HullMount, settings_.HeadingSource}; }

void TargetDisplay::InitPalettes()
{
    main_.table = strip_.table = GreyTable();
    for (auto& t : thumbnails_)
        t.table = GreyTable();
}

// Repeated calls with the same size return at once, so a change of the control row alone needs
// force.
void TargetDisplay::Layout(int width, int height, bool force, int controlRow)
{
    if (!force && width == clientWidth_ && height == clientHeight_)
        return;
    clientWidth_ = width;
    clientHeight_ = height;
    const ImageLayout next = LayoutImageAreas(width, height, controlRow);
    const int w = next.main.right - next.main.left, h = next.main.bottom - next.main.top;
    if (force || w != main_.width || h != main_.height) {
        main_.Resize(w, h);
        // Three bytes per pixel; PutBufferPixel relies on this size matching the main image.
        buffer_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3, kEmptyByte);
        // The resize wiped the pixels, so the image no longer counts as drawn.
        imageDrawn_ = false;
    }
    strip_.Resize(next.strip.right - next.strip.left, next.strip.bottom - next.strip.top);
    for (int i = 0; i < MaxThumbnails; ++i) {
        const PixelRect& s = next.slots[static_cast<std::size_t>(i)];
        thumbnails_[static_cast<std::size_t>(i)].Resize(s.right - s.left, s.bottom - s.top);
    }
    layout_ = next;
    // The areas must be in place before the redraw, so that point lookups and the new picture
    // match.
    geometry_.mainArea = layout_.main;
    geometry_.stripArea = layout_.strip;
    if (target* t = Current())
        RedrawTarget(*t);
    else
        RenderThumbnails();
    if (host_)
        host_->Repaint();
}

void TargetDisplay::SetPalette(const std::array<std::uint8_t, 768>& planes)
{
    main_.table = strip_.table = PaletteTable(planes);
}

// Does nothing before Layout has given the pictures a size, or for a target that is not drawable.
void TargetDisplay::RedrawTarget(target& t)
{
    if (main_.width <= 0 || main_.height <= 0 || strip_.width <= 0)
        return;
    if (!Drawable(t))
        return;
    strip_.Clear();
    if (t.KeyLine()) {
        // The order matters: the buffer takes its colours from the table at drawing time, and the
        // image is placed by the ground range that UpdateTargetGeometry works out.
        SetPalette(t.palette);
        UpdateTargetGeometry(t, Options());
        RenderImage(t);
        RenderThumbnails();
        RenderStrip(t);
    } else {
        // No key line, no pictures: the main area stays cleared too.
        main_.Clear();
        std::fill(buffer_.begin(), buffer_.end(), kEmptyByte);
        imageDrawn_ = false;
        // With no line behind the rows, a click on the cleared image finds nothing.
        geometry_.rowToLine.assign(geometry_.rowToLine.size(), -1);
    }
    if (host_)
        host_->Repaint();
}

void TargetDisplay::ShowTarget(target& t) { RedrawTarget(t); }

// Redraws only the main image, with the ranges and palette already in place; RedrawTarget does the
// full job.
void TargetDisplay::RenderTargetImage()
{
    if (target* t = Current(); t && t->KeyLine() && Drawable(*t)) {
        RenderImage(*t);
        if (host_)
            host_->Repaint();
    }
}

void TargetDisplay::RenderImage(target& t)
{
    // Comes before the drawing, which may change the scale and offset that existing markers were
    // placed by.
    ResetMarkers();
    if (IsSubBottom(t))
        RenderSubBottom(t);
    else
        RenderSideScan(t);
}

void TargetDisplay::ClearImageAreas()
{
    main_.Clear();
    strip_.Clear();
    std::fill(buffer_.begin(), buffer_.end(), kEmptyByte);
    imageDrawn_ = false;
    geometry_.rowToLine.assign(geometry_.rowToLine.size(), -1);
    if (host_)
        host_->Repaint();
}

void TargetDisplay::ResetMarkers()
{
    if (onResetMarkers)
        onResetMarkers();
}

void TargetDisplay::BringToForeground()
{
    if (host_)
        host_->BringToForeground();
}

void TargetDisplay::Report(const std::string& text, const std::string& caption)
{
    if (host_)
        host_->Report(text, caption);
}

// Stores finished colours rather than codes, so a later palette change reaches the buffer only
// through a new drawing.
void TargetDisplay::PutBufferPixel(int x, int y, std::uint16_t code)
{
    if (x < 0 || y < 0 || x >= main_.width || y >= main_.height)
        return;
    const Rgb c = main_.Colour(code, {kEmptyByte, kEmptyByte, kEmptyByte});
    const std::size_t at = (static_cast<std::size_t>(y) * main_.width + x) * 3;
    buffer_[at] = c[0];
    buffer_[at + 1] = c[1];
    buffer_[at + 2] = c[2];
}

void TargetDisplay::RenderSideScan(target& t)
{
    const int w = main_.width, h = main_.height;
    const double scale = ScaleFor(t);
    geometry_.scale = scale;
    geometry_.rowToLine.assign(static_cast<std::size_t>(h), -1);
    firstLines_.assign(static_cast<std::size_t>(h), -1);
    main_.Clear();
    std::fill(buffer_.begin(), buffer_.end(), kEmptyByte);
    imageDrawn_ = true;
    const SonarLine* key = t.KeyLine();
    const double altitude = TargetAltitude(t);
    // Centres the target but never starts nearer than a tenth of the altitude. With ground range
    // 50 m, 600 columns and 0.1 m per pixel, the offset is 20 m and the target falls in column
    // 300, or 299 when mirrored for port.
    const double rangeOffset = std::max(t.groundRange - w * scale / 2, 0.1 * altitude);
    geometry_.rangeOffset = rangeOffset;
    int position = static_cast<int>((t.groundRange - rangeOffset) / scale);
    if (key && key->Channel() == 0)
        position = w - position - 1;
    targetPosition_ = std::clamp(position, 0, std::max(w - 1, 0));
    subBottomDrawn_ = false;

    std::vector<std::uint16_t> pixels;
    SideScanPass pass{t, scale, true, h,
        [&](int index, int first, const std::vector<std::uint8_t>& values, const SonarLine& line, int row, int rows) {
            const double q = MetresPerSample(t, line);
            if (!(q > 0))
                return;
            // The range pixels are worked out with the same altitude that a re-pick uses, so that
            // a click returns the sample drawn there.
            const double a = t.bottomConfirmed ? t.confirmedAltitude : line.BottomSample() * q;
            SideScanPixels(values, w, false, q, rangeOffset, a, scale, pixels);
            const bool port = line.ChannelNumber() == 0;
            const int step = rows > 0 ? 1 : -1;
            // The row count may be negative, so the loop steps towards it in either direction.
            for (int r = 0; r != rows; r += step) {
                const int y = row + r;
                geometry_.rowToLine[static_cast<std::size_t>(y)] = index;
                firstLines_[static_cast<std::size_t>(y)] = first;
                for (int i = 0; i < w; ++i) {
                    // The near edge is on the right for port, so its pixels are mirrored.
                    const int x = port ? w - 1 - i : i;
                    main_.Set(x, y, pixels[static_cast<std::size_t>(i)]);
                    PutBufferPixel(x, y, pixels[static_cast<std::size_t>(i)]);
                }
            }
        }};
    const int k = KeyIndex(t);
    // The key line takes the middle row, with earlier lines below it and later ones above. The
    // second pass starts one line and one row further on, so the key row is not drawn twice.
    pass.Run(k, -1, h / 2, 1);
    pass.Run(k + 1, 1, h / 2 - 1, -1);
}

void TargetDisplay::RenderSubBottom(target& t)
{
    const int w = main_.width, h = main_.height;
    const double scale = ScaleFor(t);
    geometry_.scale = scale;
    geometry_.rangeOffset = 0;
    // In this image the map is counted in columns, so it gets the width as its size, not the
    // height.
    geometry_.rowToLine.assign(static_cast<std::size_t>(w), -1);
    firstLines_.assign(static_cast<std::size_t>(w), -1);
    main_.Clear();
    std::fill(buffer_.begin(), buffer_.end(), kEmptyByte);
    imageDrawn_ = true;
    const int k = KeyIndex(t);
    std::vector<std::uint16_t> pixels;
    auto column = [&](int index, int x) {
        const SonarLine* line = index >= 0 && index < t.storedLines ? t.Line(index) : nullptr;
        if (!line)
            return false;
        const double q = MetresPerSample(t, *line);
        if (q > 0) {
            const double r0 = t.bottomConfirmed ? t.confirmedAltitude : line->BottomSample() * q;
            SubBottomPixels(Values(*line), h, false, q, r0, scale, pixels);
            geometry_.rowToLine[static_cast<std::size_t>(x)] = index;
            firstLines_[static_cast<std::size_t>(x)] = index;
            for (int i = 0; i < h; ++i) {
                main_.Set(x, i, pixels[static_cast<std::size_t>(i)]);
                PutBufferPixel(x, i, pixels[static_cast<std::size_t>(i)]);
            }
        }
        // A line without a valid sample size leaves its column empty but does not end the picture;
        // only a missing line does.
        return true;
    };
    ColumnsFromKey(k, w, column);
    // The row that shows the target's sample: rows start at the key line's
    // bottom, row i ending at range r0 + (i + 1) x scale. (A row counted from
    // the ping's start instead would lie r0 / scale rows below the target.)
    const SonarLine* key = t.KeyLine();
    const double q = key ? MetresPerSample(t, *key) : 0;
    const double r0 = !key ? 0.0 : t.bottomConfirmed ? t.confirmedAltitude : key->BottomSample() * q;
    // With sample 500, q 0.075 m, bottom range 30 m and scale 0.1, the target lies 7.5 m below the
    // bottom: 75 - 1 = row 74, which ends at 37.5 m.
    const double row = scale > 0 ? std::round((t.currentSample * q - r0) / scale) - 1.0 : 0.0;
    // The inner clamp bounds the double before the cast to int, the outer one keeps the row inside
    // the picture.
    targetPosition_ = std::clamp(static_cast<int>(std::clamp(row, -1.0, 1e6)), 0, std::max(h - 1, 0));
    subBottomDrawn_ = true;
}

void TargetDisplay::RenderStrip(target& t)
{
    const SonarLine* key = t.KeyLine();
    if (!key)
        return;
    const int w = strip_.width;
    const int b = t.bottomConfirmed ? t.confirmedBottomSample : key->BottomSample();
    const bool subBottom = IsSubBottom(t);
    // Lines fill the strip from the bottom row upwards, and skipped lines take no row.
    int row = strip_.height - 1;
    geometry_.firstStripLine = -1;
    for (int index = 0; index < t.storedLines && row >= 0; ++index) {
        const SonarLine* line = t.Line(index);
        if (!line)
            continue;
        const long distance = std::labs(static_cast<long>(line->PingNumber()) - t.currentPing);
        // Only lines within 19 pings of the current one are shown.
        if (distance >= 20)
            continue;
        const int count = StoredSamples(*line);
        int start = b - 800;
        // A strip pixel covers two samples, so w pixels need 2w. The window starts 800 samples
        // before the bottom, or at 0 when the line is too short, the target is nearer than w
        // samples or the bottom nearer than 800.
        if (b < 800 || count < 2 * w || t.currentSample < w)
            start = 0;
        if (geometry_.firstStripLine < 0) {
            // ConfirmBottom counts up from this line to find the one under a click.
            geometry_.firstStripLine = index;
            stripStart_ = start;
        }
        const bool port = line->ChannelNumber() == 0 && !subBottom;
        const int pixels = std::min(count, 2 * w) / 2;
        for (int j = 0; j < pixels; ++j) {
            const int s = start + 2 * j;
            if (s + 1 >= count)
                break;
            const int v = std::max(line->samples[2 * static_cast<std::size_t>(s)],
                                   line->samples[2 * static_cast<std::size_t>(s + 1)]);
            strip_.Set(port ? w - 1 - j : j, row, static_cast<std::uint16_t>(v));
        }
        // Marks the bottom in red, except on the lines within 3 pings of the target, where the
        // echo itself stays visible. With bottom 1000 and start 200 the mark is at pixel 400.
        if (distance > 3) {
            const int c = (b - start) / 2;
            strip_.Set(port ? w - 1 - c : c, row, CodeImage::Red);
        }
        --row;
    }
}

void TargetDisplay::RenderThumbnails()
{
    const int visible = layout_.VisibleThumbnails();
    for (int i = 0; i < visible; ++i) {
        CodeImage& image = thumbnails_[static_cast<std::size_t>(i)];
        image.Clear();
        // The list may be shorter than the number of slots and may have empty places; such slots
        // stay cleared.
        if (const target* t = recent_.size() > static_cast<std::size_t>(i) ? recent_[static_cast<std::size_t>(i)].get()
                                                                           : nullptr)
            RenderThumbnail(*t, image);
    }
}

void TargetDisplay::RenderThumbnail(const target& t, CodeImage& image)
{
    image.table = PaletteTable(t.palette);
    const SonarLine* key = t.KeyLine();
    if (!key || image.width <= 0 || image.height <= 0)
        return;
    // Five times coarser than the target's own scale, so the small picture still shows its
    // surroundings.
    const double scale = 5 * (t.scale > 0 ? t.scale : 0.1);
    const int k = KeyIndex(t);
    std::vector<std::uint16_t> pixels;
    if (IsSubBottom(t)) {
        const int w = image.width, h = image.height;
        auto column = [&](int index, int x) {
            const SonarLine* line = index >= 0 && index < t.storedLines ? t.Line(index) : nullptr;
            if (!line)
                return false;
            const double q = MetresPerSample(t, *line);
            if (q > 0) {
                SubBottomPixels(Values(*line), h, true, q, line->BottomSample() * q, scale, pixels);
                for (int i = 0; i < h; ++i)
                    image.Set(x, i, pixels[static_cast<std::size_t>(i)]);
            }
            return true;
        };
        ColumnsFromKey(k, w, column);
        return;
    }
    const int w = image.width, h = image.height;
    const double rangeOffset = std::max(t.groundRange - w * scale / 2, 0.0);
    SideScanPass pass{t, scale, false, h,
        [&](int, int, const std::vector<std::uint8_t>& values, const SonarLine& line, int row, int rows) {
            const double q = MetresPerSample(t, line);
            if (!(q > 0))
                return;
            const double bottomRange = line.BottomSample() * q;
            // Thumbnails show the mean of the samples under a pixel, not the largest, and use each
            // line's own bottom range even when a bottom was confirmed.
            SideScanPixels(values, w, true, q, std::max(rangeOffset, 0.1 * bottomRange), bottomRange, scale, pixels);
            const bool port = line.ChannelNumber() == 0;
            const int step = rows > 0 ? 1 : -1;
            for (int r = 0; r != rows; r += step)
                for (int i = 0; i < w; ++i)
                    image.Set(port ? w - 1 - i : i, row + r, pixels[static_cast<std::size_t>(i)]);
        }};
    pass.Run(k, -1, h / 2, 1);
    pass.Run(k + 1, 1, h / 2 - 1, -1);
}

// Takes ownership and puts the target in the first empty place, or in place 0 when all are taken.
// Nothing is drawn here; the new order shows after the next RenderThumbnails.
void TargetDisplay::AddRecentTarget(std::unique_ptr<target> old)
{
    const std::size_t visible = static_cast<std::size_t>(layout_.VisibleThumbnails());
    if (!old || visible == 0)
        return;  // no slot shows it: it goes
    if (recent_.size() < visible)
        recent_.resize(visible);
    std::size_t place = visible;
    for (std::size_t i = 0; i < visible; ++i)
        if (!recent_[i]) {
            place = i;
            break;
        }
    if (place == visible)
        place = 0;  // full: the lowest goes
    // Moving the owner and sorting do not move the target itself, so this pointer still identifies
    // it when room is made below.
    const target* added = old.get();
    recent_[place] = std::move(old);
    std::stable_sort(recent_.begin(), recent_.begin() + static_cast<std::ptrdiff_t>(visible),
                     [](const std::unique_ptr<target>& a, const std::unique_ptr<target>& b) {
                         // Empty places sort last, so the lowest number is always at place 0 after
                         // sorting, the one a full list gives up next.
                         if (!a || !b)
                             return a && !b;
                         return RecentNumber(*a) < RecentNumber(*b);
                     });
    // Past the budget the lowest others go, so the recent targets together
    // keep no more than a few targets' worth, however large each is.
    std::size_t total = 0;
    for (const auto& r : recent_)
        if (r)
            total += r->SampleBytes();
    for (auto& r : recent_) {
        if (total <= MaxRecentSampleBytes)
            break;
        // The target just added is spared even when it alone exceeds the budget.
        if (r && r.get() != added) {
            total -= r->SampleBytes();
            r.reset();
        }
    }
}

bool TargetDisplay::SwapThumbnail(PixelPoint p)
{
    if (!reception_)
        return false;  // nothing could take the target over
    const std::size_t visible = std::min<std::size_t>(static_cast<std::size_t>(layout_.VisibleThumbnails()), recent_.size());
    for (std::size_t i = 0; i < visible; ++i) {
        const PixelRect& s = layout_.slots[i];
        // A click on the right or bottom edge still counts as inside the slot, and an empty slot
        // is passed over.
        if (p.x < s.left || p.x > s.right || p.y < s.top || p.y > s.bottom || !recent_[i])
            continue;
        // Gives the target away, so its place in the list is free for the next one added.
        reception_->ShowRecent(std::move(recent_[i]));
        return true;
    }
    return false;
}

} // namespace contactbook
