/*
 * Keeps the capture's lines and settings and turns the lines into numbered JPEG files. Restart
 * begins a capture at the cache's current position; collected lines arrive through AddLine, which
 * lets CheckFileSplit decide whether a new file is due and otherwise writes when the line limit is
 * reached. WriteImage picks a free name, has Render draw samples, grid, marks and labels, encodes
 * the result and drops the lines once the file is written. lock_ guards the settings, lines and
 * collection position, and Render expects its caller to hold it. CaptureSpacing measures distance
 * along the track both for splitting files and for placing marks.
 */
#include "display/waterfall/JpegCapture.h"

#include "core/ChangeCount.h"
#include "core/SettingsSection.h"
#include "core/SonarDataHeader.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/DrawingContext.h"
#include "platform/draw/Font.h"
#include "platform/profile/WindowsPath.h"
#include "display/waterfall/CoordinateText.h"
#include "display/waterfall/SonarDataCache.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace vantu {

using namespace nerivade;
namespace draw = platform::draw;
using S = JpegCaptureSettings;

namespace {

struct IntKey {
    const char* key;
    std::int32_t S::*field;
};
struct FloatKey {
    const char* key;
    float S::*field;
};

// Load and Save both walk these tables, so a setting listed here is read and written under the
// same key.
constexpr IntKey IntKeys[] = {
    {"Display", &S::Display},
    {"Decimation", &S::Decimation},
    {"SampleDecimation", &S::SampleDecimation},
    {"QualityFactor", &S::QualityFactor},
    {"GridWidthTraces", &S::GridWidthTraces},
    {"GridWidthTracesMax", &S::GridWidthTracesMax},
    {"GridWidthTracesMaxUnits", &S::GridWidthTracesMaxUnits},
    {"UnitsPerNewFile", &S::UnitsPerNewFile},
    {"GridSpacingUnits", &S::GridSpacingUnits},
    {"Flags", &S::Flags},
    {"EventMarkPercent", &S::EventMarkPercent},
};
constexpr FloatKey FloatKeys[] = {
    {"GridSpacing", &S::GridSpacing},
    {"ManualSpeed", &S::ManualSpeed},
    {"StartDepth", &S::StartDepth},
    {"EndDepth", &S::EndDepth},
};

constexpr double KnotToMetresPerSecond = 0.5144;

// Text drawn black on white into a monochrome bitmap; the width used.
struct TextStamp {
    draw::Bitmap bitmap;
    int width = 0;
};

// Stacks the lines by their measured heights and reports the widest, limited to the bitmap. A font
// size below 2 leaves the context's own font; 2 to 7 are raised to 8.
TextStamp DrawTextStamp(int width, int height, const std::vector<std::string>& lines, int fontSize)
{
    TextStamp t{draw::Bitmap(width, height, draw::BitmapFormat::Mono1), 0};
    t.bitmap.Fill(draw::RGB(255, 255, 255));
    draw::DrawingContext dc(t.bitmap);
    if (fontSize >= 2)
        dc.SelectFont(draw::Font("", std::clamp(fontSize, 8, 100)));
    dc.SetTextColor(draw::RGB(0, 0, 0));
    dc.SetBkMode(draw::TRANSPARENT);
    int y = 0;
    for (const std::string& line : lines) {
        dc.TextOut(0, y, line);
        const draw::Size extent = dc.GetTextExtent(line);
        t.width = std::max(t.width, std::min(extent.cx, width));
        y += extent.cy;
    }
    return t;
}

// Each pixel write is checked against the image, so marks and labels may run over an edge and are
// simply cut off.
class Canvas {
public:
    Canvas(JpegCapture::Image& image, std::uint32_t textColour) : image_(image), text_(textColour) {}

    void Set(int x, int y, int level)
    {
        if (x < 0 || y < 0 || x >= image_.Width || y >= image_.Height)
            return;
        std::uint8_t* p = Pixel(x, y);
        for (int c = 0; c < image_.Channels; ++c)
            p[c] = static_cast<std::uint8_t>(level);
    }
    // Text colour, or black in a grey image (a zero colour means black).
    void SetText(int x, int y)
    {
        if (x < 0 || y < 0 || x >= image_.Width || y >= image_.Height)
            return;
        std::uint8_t* p = Pixel(x, y);
        if (image_.Channels == 3) {
            // The colour's low byte goes to the first channel: 0x0000FF becomes 255, 0, 0.
            p[0] = static_cast<std::uint8_t>(text_ & 0xFF);
            p[1] = static_cast<std::uint8_t>((text_ >> 8) & 0xFF);
            p[2] = static_cast<std::uint8_t>((text_ >> 16) & 0xFF);
        } else {
            p[0] = 0;
        }
    }
    // A bright point: white, or the text colour in a colour image.
    void SetBright(int x, int y)
    {
        if (image_.Channels == 3 && text_ != 0)
            SetText(x, y);
        else
            Set(x, y, 255);
    }
    // The stamp's columns onto image columns from x, its rows from y.
    void Stamp(const TextStamp& t, int x, int y)
    {
        // Copies just the columns the text used, but the bitmap's full height. Background pixels
        // are written white, so a stamp covers the echoes beneath it.
        for (int k = 0; k < t.width; ++k)
            for (int r = 0; r < t.bitmap.Height(); ++r) {
                if (t.bitmap.GetRaw(k, r) == 0)
                    SetText(x + k, y + r);
                else
                    Set(x + k, y + r, 255);
            }
    }

private:
    std::uint8_t* Pixel(int x, int y)
    {
        return image_.Pixels.data()
            + (static_cast<std::size_t>(y) * static_cast<std::size_t>(image_.Width) + static_cast<std::size_t>(x))
            * static_cast<std::size_t>(image_.Channels);
    }

    JpegCapture::Image& image_;
    std::uint32_t text_;
};

} // namespace

// Missing keys take the defaults. Without withFontKeys, FontSize and TextColor keep the values
// they had.
void S::Load(const std::string& section, bool withFontKeys)
{
    const S defaults;
    SettingsSection s;
    SettingsOpenSection(s, section);
    for (const IntKey& k : IntKeys)
        this->*k.field = SettingsReadInt(s, k.key, defaults.*k.field);
    for (const FloatKey& k : FloatKeys)
        this->*k.field = SettingsReadFloat(s, k.key, defaults.*k.field);
    FileName = SettingsReadString(s, "FileName", defaults.FileName.c_str());
    if (FileName.size() > FileNameMax)
        FileName.resize(FileNameMax);
    if (withFontKeys) {
        FontSize = SettingsReadInt(s, "FontSize", defaults.FontSize);
        TextColor = SettingsReadInt(s, "TextColor", defaults.TextColor);
    }
    // Saved, but these two always start from their defaults.
    GridWidthTraces = 20;
    EventMarkPercent = 50;
}

void S::Save(const std::string& section, bool withFontKeys) const
{
    SettingsSection s;
    SettingsOpenSection(s, section);
    for (const IntKey& k : IntKeys)
        SettingsWriteInt(s, k.key, this->*k.field);
    for (const FloatKey& k : FloatKeys)
        SettingsWriteFloat(s, k.key, this->*k.field);
    SettingsWriteString(s, "FileName", FileName);
    if (withFontKeys) {
        SettingsWriteInt(s, "FontSize", FontSize);
        SettingsWriteInt(s, "TextColor", TextColor);
    }
}

// Forgets the last time and position, so the next Step in a time or position mode just sets a new
// reference.
void CaptureSpacing::Reset()
{
    position_.reset();
    distanceMm_ = 0;
    lastMs_.reset();
}

// Tells whether a spacing has been completed at this line. It carries state from call to call, so
// lines must be passed in sequence, and separate uses need separate objects.
bool CaptureSpacing::Step(const CaptureLine& line, const JpegCaptureSettings& s, int mode, double spacing,
                          int linesSoFar)
{
    // NmeaSpeed is in tenths of a knot: 45 gives 4.5. The negated test below also turns a NaN into
    // 0.
    double v = (s.Flags & S::UseManualSpeed) ? s.ManualSpeed : line.NmeaSpeed / 10.0;
    if (!(v > 0) || !std::isfinite(v))
        v = 0;
    speed_ = v;
    switch (mode) {
    case S::ModeColumns:
        return spacing > 0 && linesSoFar >= spacing;
    case S::ModeDistance: {
        const std::optional<std::uint32_t> t0 = lastMs_;
        // Stored before the interval is judged, so after a gap the next line is measured from this
        // one and not from before the gap.
        lastMs_ = line.MillisecondsToday;
        if (t0) {
            const std::int64_t dt = static_cast<std::int64_t>(line.MillisecondsToday) - *t0;
            const double ms = v * KnotToMetresPerSecond;
            // Metres per second times milliseconds gives millimetres: 4.5 kt is about 2.315 m/s,
            // so 500 ms adds 1157. Zero, negative (as at midnight) or long intervals add nothing,
            // and neither do implausible speeds.
            if (dt >= 1 && dt <= 2999 && ms > 0.01 && ms < 50)
                distanceMm_ += static_cast<std::int64_t>(ms * static_cast<double>(dt));
        }
        if (spacing > 0 && distanceMm_ / 1000.0 >= spacing) {
            // The excess is dropped. With 1157 mm steps and a 25 m spacing, the 22nd step is due
            // at 25454 mm and counting starts again from 0.
            distanceMm_ = 0;
            return true;
        }
        return false;
    }
    case S::ModeLatitude:
    case S::ModeLongitude: {
        // The spacing counts hundreds of position units, at least one hundred. Spacing 10 gives
        // cells of 1000, so moving from 7212345 to 7213010 goes from cell 7212 to 7213 and is due.
        double step = spacing * 100;
        if (!(step > 100) || !std::isfinite(step))
            step = 100;
        const std::int64_t value = mode == S::ModeLatitude ? line.Latitude : line.Longitude;
        // floor rather than truncation keeps the cells equally wide on both sides of zero: -5
        // falls in cell -1, not 0.
        const auto cell = static_cast<std::int64_t>(std::floor(static_cast<double>(value) / step));
        // The first line sets the position; a change of cell is due.
        const bool due = position_ && cell != *position_;
        position_ = cell;
        return due;
    }
    default:
        return false;
    }
}

JpegCapture::JpegCapture() : JpegCapture(Services{}) {}

JpegCapture::JpegCapture(Services services) : services_(std::move(services))
{
    // Gives NextImageName something to call. With the error code, a failed lookup does not throw
    // and counts as a free name.
    if (!services_.Exists)
        services_.Exists = [](const std::filesystem::path& p) {
            std::error_code ec;
            return std::filesystem::exists(p, ec);
        };
}

void JpegCapture::Save(const std::string& section)
{
    std::lock_guard l(lock_);
    settings_.Save(section, withFontKeys_);
}

JpegCaptureSettings JpegCapture::GetSettings()
{
    std::lock_guard l(lock_);
    return settings_;
}

int JpegCapture::CopySettingsIfChanged(Settings& copy)
{
    std::lock_guard l(lock_);
    return nerivade::CopyIfChanged(settings_, copy);
}

void JpegCapture::SetSettings(const Settings& settings)
{
    std::lock_guard l(lock_);
    nerivade::TakeAsChange(settings_, settings);
}

// Returns 0 and leaves an existing capture as it was when the cache has no ping. Otherwise it
// discards the old lines and returns the cache's add count.
int JpegCapture::Restart()
{
    const int display = GetSettings().Display;
    const SonarDataCache* cache = services_.DisplayCache ? services_.DisplayCache(display) : nullptr;
    const SonarDataCacheElement* newest = cache ? cache->GetRecent(0) : nullptr;
    if (!newest || cache->GetAddCount() <= 0)
        return 0;
    nerivade::SonarDataHeader h;
    h.Read(newest->header);
    std::lock_guard l(lock_);
    state_ = Acquiring;
    split_.Reset();
    lines_.clear();
    collect_ = {};
    // Fixed for the whole collection, whereas CollectLines reads the ping decimation from the
    // settings at each call.
    collect_.SampleDecimation = std::max(1, settings_.SampleDecimation);
    // Pings already in the cache count as seen, so the capture starts with the next one added.
    collect_.AddCountSeen = cache->GetAddCount();
    collect_.LastPing = h.PingNumber;
    newestIndex_ = static_cast<int>(h.PingNumber);
    return cache->GetAddCount();
}

void JpegCapture::Clear()
{
    std::lock_guard l(lock_);
    lines_.clear();
    lines_.shrink_to_fit();
    collect_ = {};
    split_.Reset();
    // CollectLines checks this state under the same lock before storing its copy, which keeps a
    // cleared capture empty.
    state_ = Idle;
}

int JpegCapture::LineCount()
{
    std::lock_guard l(lock_);
    return static_cast<int>(lines_.size());
}

std::vector<CaptureLine> JpegCapture::CopyLines()
{
    std::lock_guard l(lock_);
    return lines_;
}

void JpegCapture::AddLine(CaptureLine line)
{
    // The line is moved into lines_ below, but the split check still needs its speed, time and
    // position.
    CaptureLine copy = line;
    bool full = false;
    {
        std::lock_guard l(lock_);
        if (line.Annotation.size() > 23)
            line.Annotation.resize(23);
        lines_.push_back(std::move(line));
        full = static_cast<int>(lines_.size()) >= MaxLines;
    }
    // The split check runs for each added line to keep its distance and position up to date. A
    // full buffer is written here just when the split has not already written it.
    if (!CheckFileSplit(copy) && full)
        WriteImage();
}

// Returns true when an image was written, not merely when one was due. The same unit setting
// governs both file splitting and the grid marks.
bool JpegCapture::CheckFileSplit(const CaptureLine& line)
{
    bool due = false;
    {
        std::lock_guard l(lock_);
        if (settings_.UnitsPerNewFile <= 0)
            return false;
        due = split_.Step(line, settings_, settings_.GridWidthTracesMaxUnits, settings_.UnitsPerNewFile,
                          static_cast<int>(lines_.size()));
    }
    if (!due)
        return false;
    // Read before WriteImage, which sets Saving and does not set it back. WriteImage also takes
    // lock_, hence the call outside the block above.
    const int state = state_.load();
    const bool written = WriteImage();
    // Collection goes on from the same cache position.
    state_ = state == Saving ? Acquiring : state;
    return written;
}

std::string JpegCapture::StatusText(int state, const Collection& c)
{
    switch (state) {
    case Saving:
        return "SAVING ";
    case Cancelling:
        return "CANCEL ";
    case Acquiring: {
        char text[96];
        std::snprintf(text, sizeof text, "ACQUIRE Ping %d Lines %d MB %d", static_cast<int>(c.LastPing), c.Lines,
                      static_cast<int>(c.Bytes / 1000000));
        return text;
    }
    default:
        return "IDLE ";
    }
}

// Returns false so that WriteImage can return its result directly. WriteImage holds lock_ here, so
// a Report handler must not wait for a thread that needs that lock.
bool JpegCapture::Fail(const std::string& text)
{
    lastError_ = text;
    if (services_.Report)
        services_.Report(text);
    return false;
}

// Drops trailing digits and takes the first free name: "run12" tries run, run1, run2 and so on up
// to run999. A gap left by a deleted file is therefore used again. The returned name has no
// extension, as the settings keep it.
std::optional<std::pair<std::filesystem::path, std::string>>
JpegCapture::NextImageName(const std::string& fileName, const std::function<bool(const std::filesystem::path&)>& exists)
{
    std::string stem = fileName;
    while (!stem.empty() && std::isdigit(static_cast<unsigned char>(stem.back())))
        stem.pop_back();
    for (int n = 0; n < 1000; ++n) {
        const std::string name = n == 0 ? stem : stem + std::to_string(n);
        // The name comes from the settings in its Windows form ("C:\\capimg\\run").
        const std::filesystem::path path(platform::profile::NativePath(name + ".jpg"));
        if (!exists(path))
            return std::make_pair(path, name);
    }
    return std::nullopt;
}

std::optional<JpegCapture::Image> JpegCapture::Render()
{
    // Under lock_.
    const Settings& s = settings_;
    const int lineCount = static_cast<int>(lines_.size());
    // The width is rounded down to a multiple of 4, so fewer lines would leave no image.
    if (lineCount < 4)
        return std::nullopt;
    const int sd = std::max(1, s.SampleDecimation);
    const std::optional<int> maxDepth = services_.MaxDepthSamples ? services_.MaxDepthSamples(s.Display) : std::nullopt;
    const bool depthReferenced = maxDepth && *maxDepth > 0;

    std::int64_t start = 0, end = 0;
    // A user range applies when its start is less than its end. It is converted to decimated
    // samples, the unit of the lines; otherwise the range spans the captured lines.
    if (s.StartDepth < s.EndDepth && services_.UserUnitsToSample) {
        start = services_.UserUnitsToSample(s.Display, s.StartDepth) / sd;
        end = services_.UserUnitsToSample(s.Display, s.EndDepth) / sd;
    } else {
        start = lines_.front().FirstSample;
        end = start;
        for (const CaptureLine& l : lines_) {
            start = std::min<std::int64_t>(start, l.FirstSample);
            end = std::max<std::int64_t>(end, static_cast<std::int64_t>(l.FirstSample) + static_cast<std::int64_t>(l.Samples.size())
                                                  + (depthReferenced ? l.DepthOffset : 0));
        }
    }
    // Without this the image could reach below the display's greatest depth.
    if (depthReferenced)
        end = std::min<std::int64_t>(end, *maxDepth / sd);

    Image image;
    // Clearing the low two bits rounds down to a multiple of 4: 1027 lines give 1024 columns, and
    // the last 3 lines are not drawn. 32764 is itself such a multiple.
    image.Width = std::min(lineCount, 32764) & ~3;
    image.Height = static_cast<int>(std::clamp<std::int64_t>(end - start, 0, 32764)) & ~3;
    if (image.Width < 4 || image.Height < 4)
        return std::nullopt;
    // Three channels are spent only when coloured text can appear; other images are grey.
    const bool colour = s.TextColor != 0 && (s.Flags & (S::PositionText | S::RangeLabels));
    image.Channels = colour ? 3 : 1;
    const std::size_t bytes = static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height)
        * static_cast<std::size_t>(image.Channels);
    try {
        image.Pixels.assign(bytes, 255);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    Canvas canvas(image, static_cast<std::uint32_t>(s.TextColor));
    // Reverse mirrors within the image width, not the line count, so both directions show the same
    // lines.
    auto lineAt = [&](int x) -> const CaptureLine& {
        return lines_[static_cast<std::size_t>((s.Flags & S::Reverse) ? image.Width - 1 - x : x)];
    };

    for (int x = 0; x < image.Width; ++x) {
        const CaptureLine& l = lineAt(x);
        // Row y shows sample y + shift. With start 0, first sample 0 and a depth offset of 20, the
        // shift is -20 and sample 0 lands on row 20. Rows without a sample keep the white fill.
        const std::int64_t shift = start - (depthReferenced ? l.DepthOffset : 0) - l.FirstSample;
        for (int y = 0; y < image.Height; ++y) {
            const std::int64_t i = y + shift;
            // Inverted, so strong echoes are dark.
            if (i >= 0 && i < static_cast<std::int64_t>(l.Samples.size()))
                canvas.Set(x, y, 255 - l.Samples[static_cast<std::size_t>(i)]);
        }
    }

    // The range grid: its spacing in pixels and its first row.
    const CaptureLine& first = lines_.front();
    // SampleIntervalNs already includes the decimation, so dividing by sd restores the original
    // rate: 100000 ns with decimation 2 gives 20000 samples per second.
    const double rate = first.SampleIntervalNs > 0 ? 1e9 / (first.SampleIntervalNs / static_cast<double>(sd)) : 0.0;
    const int soundSpeed = services_.WaterSoundSpeed ? services_.WaterSoundSpeed() : 1500;
    // Grid units per original sample. At 20000 samples per second and 1500 m/s, unit 1 gives
    // 0.0375 m and unit 2 gives 0.05 ms; other units count samples. A missing rate gives 0, which
    // turns the grid off.
    double perSample = 1;
    if (s.GridSpacingUnits == 1)
        perSample = rate > 0 ? soundSpeed * 0.5 / rate : 0.0;
    else if (s.GridSpacingUnits == 2)
        perSample = rate > 0 ? 1000.0 / rate : 0.0;
    std::vector<std::pair<int, int>> gridRows; // row, label value
    if (s.GridSpacing > 0 && perSample > 0) {
        // Continuing those numbers, a 15 m spacing is 15 / 0.0375 / 2 = 200 rows.
        const double spacingPx = s.GridSpacing / perSample / sd;
        // A grid mark is four rows high, so closer spacings would run together.
        if (spacingPx > 5) {
            const double startValue = static_cast<double>(start) * sd * perSample;
            // Starts at the first multiple inside the image: a start of 100 is 7.5 m, so n is 1
            // and the 15 m mark falls on row 100.
            double n = std::ceil(startValue / s.GridSpacing);
            for (double row = n * s.GridSpacing / perSample / sd - static_cast<double>(start);
                 row < image.Height && gridRows.size() < 10000; row += spacingPx, n += 1)
                gridRows.emplace_back(static_cast<int>(std::lround(row)), static_cast<int>(n * s.GridSpacing));
        }
    }

    const int mode = s.GridWidthTracesMaxUnits;
    // Without range grid rows there are no column marks, and so no range labels or position texts
    // either.
    const bool marks = s.GridWidthTraces > 0 && s.GridWidthTracesMax > 0 && !gridRows.empty() && mode != S::ModeNone;
    CaptureSpacing markSpacing;
    int markColumns = 0;
    // A second pass over the columns, since labels extend to the right and would be overwritten if
    // samples were drawn in the same pass.
    for (int x = 0; x < image.Width; ++x) {
        const CaptureLine& l = lineAt(x);
        if ((s.Flags & S::EventMarks) && l.MarkNumber != 0) {
            // Height of the event mark: 50 percent of 400 rows gives 200, drawn as alternating
            // white and black dashes of 4 rows.
            const int dashes = image.Height * std::clamp(s.EventMarkPercent, 0, 100) / 100;
            for (int k = 0; k < 3; ++k)
                for (int y = 0; y < dashes; ++y)
                    canvas.Set(x + k, y, (y / 4) % 2 ? 0 : 255);
            if (s.Flags & S::EventLabels) {
                char text[64];
                std::snprintf(text, sizeof text, "%d %s", l.MarkNumber, l.Annotation.c_str());
                canvas.Stamp(DrawTextStamp(430, 44, {text}, s.FontSize), x, 10);
            }
        }
        if (!marks)
            continue;
        // Counting by columns marks column 0 at once; the other modes need an earlier line to
        // measure from.
        const bool due = mode == S::ModeColumns ? x % s.GridWidthTracesMax == 0
                                                : markSpacing.Step(l, s, mode, s.GridWidthTracesMax, x);
        if (due) {
            // Starts a run of grid marks: with 20 traces and a mark due at column 100, they cover
            // columns 100 to 119. A mark falling due sooner restarts the run.
            markColumns = s.GridWidthTraces;
            if (s.Flags & S::RangeLabels)
                for (const auto& [row, value] : gridRows)
                    canvas.Stamp(DrawTextStamp(100, 44, {std::to_string(value)}, s.FontSize), x + 2, row + 2);
            if (s.Flags & S::PositionText) {
                std::vector<std::string> text;
                const bool oneLine = s.Flags & S::TextAlongColumns;
                if (oneLine) {
                    text.push_back(FormatCoordinates(l.CoordUnits, l.Latitude, l.Longitude, true, true));
                } else {
                    text.push_back(FormatCoordinates(l.CoordUnits, l.Latitude, l.Longitude, true, false));
                    text.push_back(FormatCoordinates(l.CoordUnits, l.Latitude, l.Longitude, false, true));
                }
                if (mode == S::ModeDistance) {
                    char speed[64];
                    std::snprintf(speed, sizeof speed, "Speed=%4.1fkt Delta=%d%s", markSpacing.Speed(),
                                  s.GridWidthTracesMax, "M");
                    text.push_back(speed);
                }
                // The stamp is 88 rows high, so this leaves 4 rows free at the bottom; in a lower
                // image it starts at the top and is cut off.
                canvas.Stamp(DrawTextStamp(430, 88, text, s.FontSize), x + 2, std::max(0, image.Height - 92));
            }
        }
        if (markColumns > 0) {
            --markColumns;
            for (const auto& [row, value] : gridRows) {
                // Two bright rows over two black ones keep the mark visible on both dark and light
                // echoes.
                canvas.SetBright(x, row);
                canvas.SetBright(x, row + 1);
                canvas.Set(x, row + 2, 0);
                canvas.Set(x, row + 3, 0);
            }
        }
    }
    return image;
}

// Holds lock_ from drawing to clearing, so no line can be added in between and lost. Each failure
// returns before the clear, which keeps the lines for another attempt.
bool JpegCapture::WriteImage()
{
    std::lock_guard l(lock_);
    state_ = Saving;
    if (lines_.size() < 4)
        return Fail("Image capture: fewer than 4 lines, nothing written");
    const auto name = NextImageName(settings_.FileName, services_.Exists);
    if (!name)
        return Fail("Image capture: every name from " + settings_.FileName + ".jpg to 999 is taken; the lines are kept");
    std::optional<Image> image = Render();
    if (!image)
        return Fail("Image capture: the image could not be made");
    JpegCodec codec;
    // The row stride is width times channels, as Render packs rows without padding.
    if (!codec.Encode(image->Pixels.data(), image->Width, image->Width * image->Channels, image->Height,
                      settings_.QualityFactor, image->Channels == 3, name->first.string()))
        return Fail("Image capture: " + name->first.string() + ": " + codec.LastError() + "; the lines are kept");
    // Stored with its number; the next search strips the digits and starts from the stem again.
    settings_.FileName = name->second;
    // The pages show the name the next image starts from.
    ++settings_.ChangeCount;
    lastImage_ = name->first.string();
    lines_.clear();
    // The next file measures its spacing from its own first line. collect_ is left alone, so
    // collection can go on without a gap.
    split_.Reset();
    ++images_;
    return true;
}

} // namespace vantu
