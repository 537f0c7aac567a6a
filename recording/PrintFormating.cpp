/*
 * Turns sonar lines into printer rows, one byte per dot, 0 black and 255 white. Each formatter
 * blanks the row, scales the samples onto it, then lays the event mark, range scale, labels and
 * banner strip over them, so later steps overwrite earlier ones. Text is first drawn into
 * monochrome bitmaps and copied out a slice per row. The row counter ties the steps together: at 0
 * the banner and scale are built from the current line, RangeScale advances it, and EndOfRow sets
 * it back when the banner is complete.
 */
#include "recording/PrintFormating.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/SonarDataHeader.h"
#include "display/DisplayMessage.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/DrawingContext.h"
#include "recording/PrintHost.h"
#include "recording/PrinterMessage.h"
#include "recording/clock/ClockKeeping.h"

namespace nerivade {
namespace {

namespace draw = platform::draw;

template <typename... Args>
std::string Format(const char* format, Args... args)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// Samples a line really has: never beyond its byte buffer.
int SamplesOf(const DisplayMessage& line)
{
    return std::clamp(line.sampleCount, 0, static_cast<int>(line.displayBytes.size()));
}

// An index past the count gives 0, so a second line shorter than the first reads as no signal. The
// count must come from SamplesOf, as the buffer's size is not checked here.
int SampleAt(const DisplayMessage& line, int count, int i)
{
    return i >= 0 && i < count ? line.displayBytes[static_cast<std::size_t>(i)] : 0;
}

// A text dot of a monochrome bitmap (0 bits are black); outside is background.
bool TextDot(const draw::Bitmap* b, int x, int y)
{
    if (!b || x < 0 || y < 0 || x >= b->Width() || y >= b->Height())
        return false;
    return b->GetRaw(x, y) == 0;
}

std::unique_ptr<draw::Bitmap> WhiteBitmap(int width, int height)
{
    auto b = std::make_unique<draw::Bitmap>(width, height, draw::BitmapFormat::Mono1);
    b->Fill(draw::RGB(255, 255, 255));
    return b;
}

void DrawTexts(draw::Bitmap& bitmap, const std::vector<PrintFormating::BannerText>& texts)
{
    draw::DrawingContext dc(bitmap);
    dc.SetTextColor(draw::RGB(0, 0, 0));
    dc.SetBkMode(draw::TRANSPARENT);
    for (const auto& t : texts)
        dc.TextOut(t.x, t.y, t.text);
}

void Put(std::uint8_t* row, int length, int i, std::uint8_t value)
{
    if (i >= 0 && i < length)
        row[i] = value;
}

// The annotation text of a header: at most 23 characters.
std::string AnnotationOf(const SonarDataHeader& h)
{
    std::string text;
    for (int i = 0; i < 23; ++i) {
        // Two characters share a word, low byte first; 23 characters take words 0 to 11 and leave
        // the high byte of the last one unread.
        const std::uint16_t word = h.AnnotationWord[static_cast<std::size_t>(i / 2)];
        const char c = static_cast<char>(i % 2 == 0 ? word & 0xFF : word >> 8);
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

std::string Coordinate(const char* name, std::int32_t value)
{
    // The value counts ten-thousandths of a minute, 600000 to the degree: 27123456 is 45 degrees
    // and 12.3456 minutes. Widening first lets even the lowest 32-bit value have an absolute
    // value. The sign is printed apart, so -300000 keeps it in front of 0 degrees.
    const std::int64_t a = std::llabs(static_cast<std::int64_t>(value));
    const int degrees = static_cast<int>(a / 600000);
    const double minutes = static_cast<double>(a % 600000) / 10000.0;
    return value < 0 ? Format("%s: -%4d : %07.4f", name, degrees, minutes)
                     : Format("%s: %4d : %07.4f", name, degrees, minutes);
}

bool SideScanBannerType(int t)
{
    return t == 0 || t == 4 || (t >= 12 && t <= 16) || t == 20 || t == 22 || t == 26 || t == 28 || t == 30 ||
           t == 32 || t == 34 || (t >= 37 && t <= 40) || t == 47;
}

bool SubBottomBannerType(int t)
{
    return t == 5 || t == 17 || t == 19 || t == 48 || t == 49;
}

} // namespace

// A null host is replaced by the neutral one, so the methods use host_ without a test. The host is
// not owned and must outlive its use here.
PrintFormating::PrintFormating(PrintHost* host) : host_(host ? host : &PrintHost::Neutral()) {}

PrintFormating::~PrintFormating() = default;

void PrintFormating::SetHost(PrintHost* host)
{
    host_ = host ? host : &PrintHost::Neutral();
}

float PrintFormating::SoundSpeed() const
{
    return host_->WaterSoundSpeed();
}

int PrintFormating::SystemType() const
{
    return host_->SystemType();
}

void PrintFormating::SetParameters(const PrinterParameters& parameters)
{
    parameters_ = parameters;
    // Width 0 hands the banner's dots to the samples. When the banner comes back, the counter
    // restarts so that the strip begins at its start with a freshly built bitmap.
    if (parameters_.RemoveBanner == 1) {
        bannerWidth_ = 0;
    } else if (lastBannerRemoval_ == 1) {
        bannerWidth_ = 80;
        rowCounter_ = 0;
    }
    lastBannerRemoval_ = parameters_.RemoveBanner;
    gainFactor_ = static_cast<double>(static_cast<float>(std::pow(2.0, static_cast<double>(parameters_.Gain))));
}

void PrintFormating::Reset()
{
    banner_.reset();
    scale_.reset();
    // Zero makes the next line build a new banner and scale. The label bitmaps may stay, as
    // nothing draws them while their rows-left counts are 0.
    rowCounter_ = 0;
    annotationRowsLeft_ = 0;
    eventRowsLeft_ = 0;
    annotationWidth_ = 0;
    lastBannerRemoval_ = parameters_.RemoveBanner;
}

int PrintFormating::ScaleInterval(int span)
{
    // A quarter of the span picks a round step: 303 gives 75 and a step of 50, 304 gives 76 and a
    // step of 100. Below a span of 3500 at most six whole steps fit, which is how many numbers
    // BuildScaleNumbers draws.
    const int m = span / 4;
    if (m > 400)
        return 500;
    if (m > 150)
        return 250;
    if (m > 75)
        return 100;
    if (m > 40)
        return 50;
    if (m > 15)
        return 25;
    return 10;
}

std::uint8_t PrintFormating::Pixel(int sample) const
{
    // Gain 2 means a factor of 4: a sample of 50 becomes 200, or 55 when inverted, and 100 stops
    // at 255. Clamping comes before the inversion and the cast, so both stay within a byte.
    const double v = std::clamp(sample * gainFactor_, 0.0, 255.0);
    return static_cast<std::uint8_t>(parameters_.InvertGray == 1 ? 255.0 - v : v);
}

// ---- Side-scan rows ----

void PrintFormating::FormatSideScanLine(const PrinterMessage* message, std::uint8_t* row, int length)
{
    const int q = std::max(1, parameters_.DotWidth);
    // A message that fails here leaves the row unwritten and the row counter alone. The width test
    // guarantees a dot per side: 9 dots beside the banner give A = 3 and h = 1.
    if (!message || !row || !message->firstLine || !message->secondLine || message->kind != 3 ||
        bannerWidth_ * q + 8 >= length)
        return;
    const DisplayMessage& first = *message->firstLine;
    const DisplayMessage& second = *message->secondLine;
    std::memset(row, 255, static_cast<std::size_t>(length));
    if (rowCounter_ == 0) {
        BuildBanner(first.header);
        BuildScaleNumbers(first, parameters_.GroundRange == 1);
    }
    // For 1086 dots, a banner of 80 and DotWidth 1, A is 1000 and h is 500: the second line runs
    // from 501 down to 2, the centre strip takes 502 to 505, and the first line runs from 506 to
    // 1005.
    const int A = length - bannerWidth_ * q - 6;
    const int h = A / 2;
    row[h + 2] = 0x00;
    row[h + 3] = 0xFF;
    row[h + 4] = 0xFF;
    row[h + 5] = 0x00;
    // Pixel k of the first line at h+6+k, of the second at h+1-k.
    auto put = [&](int k, int a, int b) {
        row[h + 6 + k] = Pixel(a);
        row[h + 1 - k] = Pixel(b);
    };
    const int N = SamplesOf(first);
    const int N2 = SamplesOf(second);
    double groundMetresPerPixel = 0;
    if (parameters_.GroundRange != 1) {
        if (h < N) {
            // With more samples than dots, a dot takes the largest sample of its group, so a short
            // strong echo is not lost. The leftover fraction carries over: 1000 samples on 400
            // dots give g = 2.5 and groups of 2, 3, 2, 3.
            const double g = static_cast<double>(N) / h;
            double countdown = g;
            int m1 = 0, m2 = 0, k = 0;
            for (int i = 0; i < N && k < h; ++i) {
                m1 = std::max(m1, SampleAt(first, N, i));
                m2 = std::max(m2, SampleAt(second, N2, i));
                countdown -= 1;
                if (countdown < 1) {
                    put(k++, m1, m2);
                    m1 = m2 = 0;
                    countdown += g;
                }
            }
        } else if (N > 0) {
            const int repeat = h / N;
            for (int i = 0; i < N; ++i)
                for (int j = 0; j < repeat; ++j)
                    put(i * repeat + j, SampleAt(first, N, i), SampleAt(second, N2, i));
        }
    } else {
        // Metres per sample, one way: 1500 m/s and 20000 ns give 0.015.
        const double u = SoundSpeed() / 2000.0 * first.header.SampleIntervalInNS / 1000000.0;
        // A bottom beyond the samples leaves no ground range to show.
        const int H = std::clamp(first.bottomSample, 0, N);
        if (u > 0 && h > 0) {
            // Slant range is the long side of a right triangle with the bottom depth as one leg.
            // With u = 0.015, N = 1000 and H = 600 the ground width is 800 * 0.015 = 12 m, or 0.03
            // m per dot for h = 400.
            groundMetresPerPixel = u * std::sqrt(static_cast<double>(N) * N - static_cast<double>(H) * H) / h;
            int previous = H;
            for (int k = 0; k < h; ++k) {
                const double x = (k + 1) * groundMetresPerPixel;
                const double hu = H * u;
                const double sample = std::sqrt(x * x + hu * hu) / u + 0.9;
                // Ranges past the last sample print black whatever InvertGray says, as Pixel is
                // bypassed. The negated test also catches a value that is not a number.
                if (!(sample < N)) {
                    row[h + 6 + k] = 0;
                    row[h + 1 - k] = 0;
                    continue;
                }
                const int p = static_cast<int>(sample);
                // Where a dot spans several samples, the largest around p is taken: after 700, p =
                // 704 gives half = 2 and samples 702 to 705. Dots less than two samples apart use
                // the single sample at p.
                const int half = (p - previous) / 2;
                if (half < 1) {
                    put(k, SampleAt(first, N, p), SampleAt(second, N2, p));
                } else {
                    int m1 = 0, m2 = 0;
                    for (int i = p - half; i < std::min(p + half, N); ++i) {
                        m1 = std::max(m1, SampleAt(first, N, i));
                        m2 = std::max(m2, SampleAt(second, N2, i));
                    }
                    put(k, m1, m2);
                }
                previous = p;
            }
        } else {
            for (int k = 0; k < h; ++k)
                row[h + 6 + k] = row[h + 1 - k] = 0;
        }
    }

    // The white line covers the middle fifth, 401 to 605 for A = 1000. The last mark is stored
    // only while events are on, so a mark that changed earlier shows once they are switched on.
    // While an event label is still printing, a new mark gets its line but no label.
    if (first.mark != lastMark_ && parameters_.EventsActive == 1) {
        lastMark_ = first.mark;
        for (int i = h - A / 10 + 1; i <= h + A / 10 + 5; ++i)
            Put(row, length, i, 255);
        if (eventRowsLeft_ == 0)
            BuildSideScanLabels(first.header);
    }

    // Needed on every row, even with the scale switched off, because it advances the row counter
    // that BannerStrip and EndOfRow rely on.
    RangeScale(row, length, first, h, h, true, groundMetresPerPixel);

    if (annotationRowsLeft_ > 0) {
        // The annotation goes right with its columns reversed and the event number goes left with
        // its columns in order, so both texts read the same way along the row.
        CopyLabel(row, length, annotation_.get(), annotationWidth_, annotationRows_, annotationRowsLeft_, h + 10,
                  true, true);
        if (--annotationRowsLeft_ == 0)
            annotation_.reset();
    }
    if (eventRowsLeft_ > 0) {
        CopyLabel(row, length, event_.get(), eventWidth_, eventRows_, eventRowsLeft_, h - 10, false, false);
        if (--eventRowsLeft_ == 0)
            event_.reset();
    }
    BannerStrip(row, length);
    EndOfRow();
}

// ---- Sub-bottom rows ----

void PrintFormating::FormatSubBottomLine(const PrinterMessage* message, std::uint8_t* row, int length)
{
    const int q = std::max(1, parameters_.DotWidth);
    if (!message || !row || !message->firstLine || message->kind != 1 || bannerWidth_ * q + 8 >= length)
        return;
    const DisplayMessage& line = *message->firstLine;
    std::memset(row, 255, static_cast<std::size_t>(length));
    if (rowCounter_ == 0) {
        BuildBanner(line.header);
        BuildScaleNumbers(line, false);
    }
    const int I = length - bannerWidth_ * q;
    row[I - 4] = 0x00;
    row[I - 3] = 0xFF;
    row[I - 2] = 0xFF;
    row[I - 1] = 0x00;
    const int D = I - 6;
    const int N = SamplesOf(line);
    if (D < N) {
        const double g = static_cast<double>(N) / D;
        double countdown = g;
        int m = 0, k = 0;
        for (int i = 0; i < N && k < D; ++i) {
            m = std::max(m, SampleAt(line, N, i));
            countdown -= 1;
            if (countdown < 1) {
                row[k++] = Pixel(m);
                m = 0;
                countdown += g;
            }
        }
    } else if (N > 0) {
        // With fewer samples than dots, step is the extra copies per sample, and the fraction
        // carries over: 400 samples on 1000 dots give 1.5, so they fill 2, 3, 2, 3 dots.
        const double step = static_cast<double>(D) / N - 1;
        double accumulator = 0;
        int k = 0;
        for (int i = 0; i < N && k < D; ++i) {
            const std::uint8_t v = Pixel(SampleAt(line, N, i));
            accumulator += step;
            row[k++] = v;
            while (accumulator >= 1 && k < D) {
                accumulator -= 1;
                row[k++] = v;
            }
        }
    }

    if (line.mark != lastMark_ && parameters_.EventsActive == 1) {
        lastMark_ = line.mark;
        const int from = D - D / 5 + 1;
        for (int i = from; i < from + 2 * (D / 5) + 5; ++i)
            Put(row, length, i, 255);
        if (eventRowsLeft_ == 0)
            BuildSubBottomLabel(line.header);
    }

    RangeScale(row, length, line, D, 0, false, 0);

    if (eventRowsLeft_ > 0) {
        CopyLabel(row, length, event_.get(), eventWidth_, eventRows_, eventRowsLeft_, I - 16, false, false);
        if (--eventRowsLeft_ == 0)
            event_.reset();
    }
    BannerStrip(row, length);
    EndOfRow();
}

// ---- Range scale ----

void PrintFormating::RangeScale(std::uint8_t* row, int length, const DisplayMessage& line, int side, int origin,
                                bool sideScan, double groundMetresPerPixel)
{
    // Counted before any return, so a formatter must call this exactly once per row. The scale
    // itself takes rows 1 to 79 of a banner.
    ++rowCounter_;
    if (rowCounter_ >= 80 || parameters_.DepthScaleRemoval == 1)
        return;
    const double c = SoundSpeed();
    const int N = line.sampleCount;
    // The divisor turns nanoseconds into seconds and halves the path for the return trip: 1000
    // samples of 20000 ns at 1500 m/s span 15 m.
    const double metresAcross = N * static_cast<double>(line.header.SampleIntervalInNS) * c / 2000000000.0;
    double interval = scaleInterval_;
    if (sideScan && SystemType() == 18)
        interval /= 1.0936;
    double t = 0;
    if (sideScan && parameters_.GroundRange == 1)
        t = groundMetresPerPixel > 0 ? interval / groundMetresPerPixel : 0;
    else
        t = metresAcross > 0 ? interval / metresAcross * side : 0;
    // Ticks closer than a dot apart (or a line without a range) have no scale.
    if (!(t >= 1) || !std::isfinite(t))
        return;
    const int step = static_cast<int>(t);
    const bool reverse = parameters_.ReverseBanner == 1;
    // Normally the ticks come first, and column 0 of the numbers falls on row 20. Reversed, rows 1
    // to 59 show columns 58 down to 0 and the ticks follow in rows 60 to 79.
    const bool tickRow = reverse ? rowCounter_ > 59 : rowCounter_ < tickRows_;
    if (!tickRow && parameters_.DepthLabelRemoval == 1)
        return;
    const int column = reverse ? 59 - rowCounter_ : rowCounter_ - 20;
    // The 15 spare dots keep a number, which reaches 7 dots either way from its tick, within its
    // own side.
    for (int k = 1; k * t + 15 < side; ++k) {
        int positions[2];
        int count = 0;
        if (sideScan) {
            // Both ticks lie t dots from the start of their side: with origin 500 and t = 100 the
            // first pair is 401 and 606, the next 301 and 706.
            positions[count++] = static_cast<int>(origin + 1 - t) - (k - 1) * step;
            positions[count++] = static_cast<int>(origin + 6 + t) + (k - 1) * step;
        } else {
            positions[count++] = static_cast<int>(t + 1) + (k - 1) * step;
        }
        for (int i = 0; i < count; ++i) {
            if (tickRow)
                DrawTick(row, length, positions[i]);
            else
                DrawNumber(row, length, positions[i], k, column);
        }
    }
}

void PrintFormating::DrawTick(std::uint8_t* row, int length, int p) const
{
    Put(row, length, p - 1, 0);
    Put(row, length, p, 255);
    Put(row, length, p + 1, 0);
    if (std::max(1, parameters_.DotWidth) > 1) {
        if (p > 1)
            Put(row, length, p - 2, 0);
        Put(row, length, p + 2, 0);
    }
}

void PrintFormating::DrawNumber(std::uint8_t* row, int length, int p, int k, int column) const
{
    const bool darkText = parameters_.DepthLabelText == 1;
    // The number's 15 bitmap rows lie across the paper row, centred on p, and a paper row shows
    // one bitmap column. The offset 15 * (k - 1) + 1 must match the spacing in BuildScaleNumbers.
    // With DepthLabelBackground 0 the samples stay visible round the digits.
    for (int i = 0; i < 15; ++i) {
        const int at = p - 7 + i;
        if (at < 0 || at >= length)
            continue;
        if (TextDot(scale_.get(), column, 15 * (k - 1) + 1 + i))
            row[at] = darkText ? 0 : 255;
        else if (parameters_.DepthLabelBackground != 0)
            row[at] = darkText ? 255 : 0;
    }
}

// ---- Labels and banner strip ----

void PrintFormating::CopyLabel(std::uint8_t* row, int length, const draw::Bitmap* bitmap, int width, int rows,
                               int rowsLeft, int start, bool increasing, bool reverseColumns) const
{
    const int q = std::max(1, parameters_.DotWidth);
    const int r = std::max(1, parameters_.RowHeight);
    // A bitmap row is printed RowHeight times and the first two are skipped: after 10 printed rows
    // at RowHeight 2, y is 7. Reversed, the rows left are used instead, so the label is printed
    // from its far end.
    const int y = (parameters_.ReverseBanner == 1 ? rowsLeft : rows - rowsLeft) / r + 2;
    const bool darkText = parameters_.AnnotationText == 1;
    int at = start;
    const int columns = reverseColumns ? width + 1 : width;  // the annotation runs width .. 0
    for (int n = 0; n < columns; ++n) {
        const int x = reverseColumns ? width - n : n;
        const bool text = TextDot(bitmap, x, y);
        for (int j = 0; j < q; ++j) {
            if (text)
                Put(row, length, at, darkText ? 0 : 255);
            else if (parameters_.EventBackground == 1)
                Put(row, length, at, darkText ? 255 : 0);
            at += increasing ? 1 : -1;
        }
        if (at < 0 || at >= length)
            break;
    }
}

void PrintFormating::BannerStrip(std::uint8_t* row, int length)
{
    const int q = std::max(1, parameters_.DotWidth);
    const int r = std::max(1, parameters_.RowHeight);
    const int W = bannerWidth_;
    // On the row that completes a banner the counter has reached the limit, so its strip stays
    // white before the next banner starts.
    if (rowCounter_ >= r * kBannerWidth || W <= 1)
        return;
    const int b = parameters_.ReverseBanner == 1 ? r * kBannerWidth - rowCounter_ - 1 : rowCounter_;
    int at = length - W * q;
    // Bitmap column b / r is spread across the strip as white text on black. Starting at j = 1
    // leaves out bitmap row 0 and keeps the row's last DotWidth dots white.
    for (int j = 1; j < W; ++j)
        for (int i = 0; i < q; ++i, ++at)
            Put(row, length, at, TextDot(banner_.get(), b / r, j) ? 255 : 0);
}

void PrintFormating::EndOfRow()
{
    const int r = std::max(1, parameters_.RowHeight);
    if (rowCounter_ >= r * kBannerWidth) {
        rowCounter_ = 0;
        banner_.reset();
        scale_.reset();
    }
}

// ---- Bitmaps ----

void PrintFormating::BuildScaleNumbers(const DisplayMessage& line, bool groundRange)
{
    const double c = SoundSpeed();
    const int N = line.sampleCount;
    const double interval = line.header.SampleIntervalInNS;
    const bool yards = SystemType() == 18;
    double span = 0;
    if (groundRange) {
        // The ground width must follow the same formula as in FormatSideScanLine, or the chosen
        // interval would not suit the range printed.
        const double u = c / 2000.0 * interval / 1000000.0;
        const int H = std::clamp(line.bottomSample, 0, std::max(N, 0));
        span = u * std::sqrt(static_cast<double>(N) * N - static_cast<double>(H) * H);
    } else {
        span = N * interval * c / 2000000000.0;
    }
    int spanWhole = static_cast<int>(span);
    if (yards)
        spanWhole = static_cast<int>(spanWhole * 1.0936);
    scaleInterval_ = ScaleInterval(spanWhole);
    int offset = 0;
    if (line.header.StartDepth != 0 && interval > 0) {
        // StartDepth samples become whole metres, added to the numbers: 1000 samples of 20000 ns
        // at 1500 m/s give 15, so a step of 10 is labelled 25, 35 and so on.
        offset = static_cast<int>(c * line.header.StartDepth / (2.0 * 1000000000.0 / interval) + 0.5);
        if (yards)
            offset = static_cast<int>(offset * 1.0936);
    }
    scale_ = WhiteBitmap(kScaleWidth, kScaleHeight);
    if (parameters_.DepthLabelRemoval == 1)
        return;
    std::vector<BannerText> numbers;
    for (int k = 1; k <= 6; ++k)
        numbers.push_back({5, 1 + 15 * (k - 1), Format(yards ? "%d Y" : "%d M", offset + k * scaleInterval_)});
    DrawTexts(*scale_, numbers);
}

void PrintFormating::BuildSideScanLabels(const SonarDataHeader& header)
{
    if (parameters_.EventsActive != 1)
        return;
    const std::string note = AnnotationOf(header);
    if (!note.empty() && parameters_.Annotation == 1) {
        annotation_ = WhiteBitmap(kLabelWidth, kLabelHeight);
        DrawTexts(*annotation_, {{0, 1, note}});
        // The width counts 8 bitmap columns per character, so 10 characters take 80. Setting the
        // rows left is what starts the label, already on the current row.
        annotationWidth_ = static_cast<int>(note.size()) * 8;
        annotationRows_ = annotationRowsLeft_ = kLabelRows;
    }
    const std::uint32_t mark = header.MarkNumber20();
    if (mark != 0 && parameters_.EventLabel == 1) {
        const std::string text = Format("%u", mark);
        event_ = WhiteBitmap(kLabelWidth, kLabelHeight);
        DrawTexts(*event_, {{0, 1, text}});
        eventWidth_ = static_cast<int>(text.size()) * 8;
        eventRows_ = eventRowsLeft_ = kLabelRows;
    }
}

void PrintFormating::BuildSubBottomLabel(const SonarDataHeader& header)
{
    if (parameters_.EventsActive != 1)
        return;
    const std::string note = AnnotationOf(header);
    const std::uint32_t mark = header.MarkNumber20();
    const bool number = mark != 0 && parameters_.EventLabel == 1;
    const bool annotated = !note.empty() && parameters_.Annotation == 1;
    // One bitmap holds both texts here, the number first: mark 12 with the note "wreck" gives "12
    // wreck". A mark of 0 adds no number.
    std::string text;
    if (number && annotated)
        text = Format("%u  %s", mark, note.c_str());
    else if (number)
        text = Format("%u", mark);
    else if (annotated)
        text = note;
    else
        return;
    event_ = WhiteBitmap(kSubBottomLabelWidth, kLabelHeight);
    DrawTexts(*event_, {{0, 1, text}});
    eventWidth_ = static_cast<int>(text.size()) * 8;
    eventRows_ = eventRowsLeft_ = kLabelRows;
}

void PrintFormating::BuildBanner(const SonarDataHeader& header)
{
    banner_ = WhiteBitmap(kBannerWidth, kBannerHeight);
    if (parameters_.RemoveBanner == 1)
        return;
    DrawTexts(*banner_, BannerTexts(header));
}

std::vector<PrintFormating::BannerText> PrintFormating::BannerTexts(const SonarDataHeader& h) const
{
    static const char* const kMonths[] = {"", "Jan.", "Feb.", "Mar.", "Apr.", "May.", "Jun.",
                                          "Jul.", "Aug.", "Sep.", "Oct.", "Nov.", "Dec."};
    std::vector<BannerText> out;
    const int type = SystemType();
    const bool sideScan = SideScanBannerType(type) || type == 1 || type == 10;
    const bool subBottom = SubBottomBannerType(type);
    const std::string ret = Format("Return: %7d", static_cast<int>(h.PingNumber % 10000000u));
    if (type == 18) {
        out.push_back({5, 1, ret});
        out.push_back({165, 61, "Quorvane"});
        return out;
    }
    if (!sideScan && !subBottom)
        return out;
    // While the host reports the sonar on, position, date, course, speed, return number and
    // side-scan heading print as stars; the time does not. Side-scan types ask for 1 and 2,
    // sub-bottom types for 0.
    const bool hidden = sideScan ? host_->SonarOn(1) || host_->SonarOn(2) : host_->SonarOn(0);

    std::string position1, position2;
    if (hidden) {
        if (h.CoordUnits == 2) {
            position1 = "Lat:  ** **.****";
            position2 = "Lon: *** **.****";
        } else {
            position1 = "Y: ****** M";
            position2 = "X: ****** M";
        }
    } else {
        switch (h.CoordUnits) {
        case 1:
            position1 = Format("Y: %ld mm", static_cast<long>(h.GroupCoordY));
            position2 = Format("X: %ld mm", static_cast<long>(h.GroupCoordX));
            break;
        case 2:
            position1 = Coordinate("Lat", h.GroupCoordY);
            position2 = Coordinate("Lon", h.GroupCoordX);
            break;
        case 3:
            position1 = Format("Y: %ld M", static_cast<long>(h.SourceCoordY));
            position2 = Format("X: %ld M", static_cast<long>(h.SourceCoordX));
            break;
        default:
            position1 = "Lat: NA";
            position2 = "Lon: NA";
            break;
        }
    }
    std::string date;
    if (hidden) {
        date = "Date: *** **, ****";
    } else if (h.Day < 1 || h.Year < 1991) {
        date = "Date: NA";
    } else {
        int day = 0;
        const int month = TimeDayOfYearToMonthDay(h.Day, h.Year, day);
        date = Format("%s %02d, %04d", kMonths[month >= 1 && month <= 12 ? month : 0], day, static_cast<int>(h.Year));
    }
    // As signed 16-bit values a stored 0xFFFF becomes -1, and one negative part is enough to print
    // NA.
    const int hour = static_cast<std::int16_t>(h.Hour);
    const int minute = static_cast<std::int16_t>(h.Minute);
    const int second = static_cast<std::int16_t>(h.Second);
    const std::string time =
        hour < 0 || minute < 0 || second < 0 ? "Time: NA" : Format("Time: %2d:%02d:%02d", hour, minute, second);
    const std::string course = hidden ? "Course: ***" : Format("Course: %.2f", h.CourseDegrees());
    const std::string speed = hidden ? "Speed: **.*" : Format("Speed: %.2f", h.SpeedKnots());
    const std::string returns = hidden ? "Return: ******" : ret;

    if (sideScan) {
        out.push_back({5, 1, returns});
        out.push_back({5, 16, position1});
        out.push_back({5, 31, position2});
        out.push_back({5, 46, time});
        out.push_back({5, 61, date});
        out.push_back({165, 1, course});
        out.push_back({165, 16, speed});
        out.push_back({165, 31, hidden ? "Heading: ***.**" : Format("Heading: %6.2f", h.Heading100Degrees / 100.0)});
        std::string title = "Quorvane";
        if (type == 1 || type == 10)
            title = "Quorvane Kald";
        else if (parameters_.Frequency == 20)
            title = "Quorvane LF";
        else if (parameters_.Frequency == 21)
            title = "Quorvane HF";
        out.push_back({165, 61, title});
        return out;
    }
    const double c = SoundSpeed();
    const int depth = static_cast<int>(c * h.StartDepth * static_cast<double>(h.SampleIntervalInNS) / 2000000000.0 + 0.5);
    out.push_back({5, 1, returns});
    out.push_back({5, 16, position1});
    out.push_back({5, 31, position2});
    out.push_back({5, 46, Format("Depth: %d", depth)});
    // Both frequencies count units of 10 Hz, so 400 prints as 4.0 kHz.
    out.push_back({5, 61, Format("%0.1f-%0.1f kHz", h.StartFreq10Hz / 100.0, h.EndFreq10Hz / 100.0)});
    out.push_back({165, 1, course});
    out.push_back({165, 16, speed});
    out.push_back({165, 31, time});
    out.push_back({165, 46, date});
    return out;
}

} // namespace nerivade
