/*
 * Draws the reference lines, scale marks and labels of a bathymetric plot, and supplies the fonts,
 * pens and seafloor colours that go with them. The step functions turn a pixel extent and a scale
 * into multiples of ten units, and DrawReferenceAndMarks turns those back into pixel positions
 * around the frame's origin. SeafloorColourIndex yields an index that fits the 33-entry tables
 * returned by SeafloorPalette.
 */
#include "bathymetry/windows/BathyDisplayDrawing.h"

#include <algorithm>
#include <cstdio>

#include "platform/draw/SystemColours.h"

namespace nerivade::bathydraw {

namespace pd = platform::draw;

// Counts down from the outermost mark, so the marks line up with the far end and not with the
// origin: count 10 and step 4 give 10 and 6, and the remaining 2 is dropped. A step of zero or
// less would never end the loop, hence the early return.
std::vector<int> MarkSteps(int count, int step)
{
    std::vector<int> steps;
    if (step <= 0)
        return steps;
    for (int k = count; k > 0 && k >= step; k -= step)
        steps.push_back(k);
    return steps;
}

std::vector<int> AcrossTrackSteps(int recordWidth, float scale)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative scales,
    // before the division.
    if (!(scale > 0.0f))
        return {};
    // Marks go to both sides, so one step of ten units uses 20 * scale pixels of the width. Width
    // 520 at scale 1 gives count 25 and step 4: marks 25, 21, 17, 13, 9 and 5. The step keeps
    // neighbours more than 36 pixels apart, leaving room for labels.
    const int count = static_cast<int>((recordWidth - 20) / (scale * 20.0f));
    return MarkSteps(count, static_cast<int>(3.6f / scale + 1.0f));
}

std::vector<int> DepthStepsAbove(int referenceY, float scale)
{
    if (!(scale > 0.0f))
        return {};
    // Leaves 20 pixels free at the top. With the reference at 220 and scale 1, count is 20 and
    // step 2, so the highest mark falls at y = 20. Steps are more than 17 pixels apart, enough for
    // a line of text.
    const int count = static_cast<int>((referenceY - 20) / (scale * 10.0f));
    return MarkSteps(count, static_cast<int>(1.7f / scale + 1.0f));
}

std::vector<int> DepthStepsBelow(int recordHeight, int referenceY, float scale)
{
    if (!(scale > 0.0f))
        return {};
    const int count = static_cast<int>((recordHeight - referenceY - 40) / (scale * 10.0f));
    return MarkSteps(count, static_cast<int>(1.7f / scale + 1.0f));
}

// A tenth of the size, levelling off at 20 pixels; zero tells the caller to draw no ticks. With
// threshold 50, size 51 gives 5 and size 50 gives 0.
int TickLength(int size, int threshold)
{
    if (size > 200)
        return 20;
    return size > threshold ? size / 10 : 0;
}

namespace {

// The format must take exactly one int; text beyond 31 characters is cut off.
std::string Format(const char* format, int value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

void DrawReferenceAndMarks(pd::DrawingContext& dc, const BathyPointFrame& frame, int plotWidth, int plotHeight,
                           int clientHeight, const MarkStyle& style)
{
    const int recordWidth = frame.area[2] - frame.area[0];
    const int recordHeight = frame.area[3] - frame.area[1];
    const int rx = frame.xOrigin;
    const int ry = frame.yOrigin;
    dc.SetBkMode(pd::TRANSPARENT);
    dc.SetTextColor(kLabelGrey);
    dc.SelectFont(LabelFont());
    // Both lines are left out unless the origin lies inside the plot on both axes.
    if (rx >= 0 && rx < plotWidth && ry >= 0 && ry < plotHeight) {
        dc.SelectPen(ReferencePen());
        dc.MoveTo(rx, 0);
        dc.LineTo(rx, plotHeight);
        dc.MoveTo(0, ry);
        dc.LineTo(plotWidth, ry);
    }
    dc.SelectPen(TickPen());
    const int across = TickLength(recordHeight - style.plotLess, style.acrossThreshold);
    if (across > 0 && plotWidth > 50) {
        for (int k : AcrossTrackSteps(recordWidth, frame.xScale)) {
            const int d = 10 * k;
            const int right = static_cast<int>(rx + d * frame.xScale);
            const int left = static_cast<int>(rx - d * frame.xScale);
            // The right mark decides for the pair: when it is off the plot, the left one is
            // skipped too.
            if (right < 0 || right >= plotWidth)
                continue;
            for (int x : {right, left}) {
                dc.MoveTo(x, 0);
                dc.LineTo(x, across);
            }
            dc.TextOut(right - 32, 1, Format(style.rightFormat, d));
            dc.TextOut(left + 1, 1, Format(style.leftFormat, -d));
        }
    }
    const int depth = recordWidth >= 51 ? TickLength(recordWidth, 50) : 0;
    // Depth marks come last, so returning here leaves the across-track marks already drawn.
    if (depth <= 0 || clientHeight <= 70)
        return;
    const float v = frame.yScale;
    auto tick = [&](int y) {
        dc.MoveTo(0, y);
        dc.LineTo(depth, y);
    };
    for (int k : DepthStepsAbove(ry, v)) {
        const int y = static_cast<int>(ry - 10 * k * v);
        // Keeps the bottom 20 pixels of the client area free of ticks and labels.
        if (y >= clientHeight - 20)
            continue;
        tick(y);
        if (style.depthLabelsAbove)
            dc.TextOut(0, y + 2, Format("%4d M", -10 * k));
    }
    for (int k : DepthStepsBelow(recordHeight, ry, v)) {
        const int y = static_cast<int>(ry + 10 * k * v);
        if (y >= clientHeight - 20)
            continue;
        tick(y);
        if (style.depthInDegrees) {
            char text[32];
            // Degrees come from the pixel position and not from the step: 0 at the bottom of the
            // record, 5.1 at the top, so half way down reads 2.55. A record without height gives 0
            // instead of dividing by zero.
            const double value = recordHeight > 0 ? (recordHeight - y) * 5.1 / recordHeight : 0.0;
            std::snprintf(text, sizeof text, "%4.2f d", value);
            dc.TextOut(2, y - 14, text);
        } else {
            dc.TextOut(2, y - 14, Format("%3d M", 10 * k));
        }
    }
}

pd::Font StatusFont() { return pd::Font("MS Sans Serif", -10, 500); }
pd::Font LabelFont() { return pd::Font("MS Sans Serif", -11, pd::FW_NORMAL); }
pd::Font LegendFont() { return pd::Font("Courier New", -14, pd::FW_BOLD); }
pd::Pen TickPen() { return pd::Pen(pd::PS_DOT, 1, pd::RGB(192, 192, 192)); }
pd::Pen ReferencePen() { return pd::Pen(pd::PS_DOT, 1, pd::RGB(128, 128, 128)); }

void DrawNoData(pd::DrawingContext& dc, int width, int height)
{
    dc.FillSolidRect({0, 0, width, height}, pd::RGB(0, 0, 0));
    dc.SetBkMode(pd::TRANSPARENT);
    dc.SetTextColor(kLabelGrey);
    dc.SelectFont(LabelFont());
    dc.TextOut(20, height / 2, "No Data to Display");
}

void FillStrip(pd::DrawingContext& dc, int width, int height, int strip)
{
    dc.FillSolidRect({0, height - strip, width, height}, pd::GetSysColor(pd::COLOR_BTNFACE));
}

namespace {

// The loops and the single entries between them add up to exactly 33 (8+1+7+1+7+1+7+1). The index
// is not checked, so changing a loop's start or stride must keep that sum.
std::array<COLORREF, 33> Rainbow()
{
    std::array<COLORREF, 33> p{};
    std::size_t i = 0;
    for (int r = 255; r > 0; r -= 32)
        p[i++] = pd::RGB(r, 0, 255);  // 255 .. 31
    p[i++] = pd::RGB(0, 0, 255);
    for (int g = 31; g < 255; g += 32)
        p[i++] = pd::RGB(0, g, 254 - g);  // (0,31,223) .. (0,223,31)
    p[i++] = pd::RGB(0, 255, 0);
    for (int r = 31; r < 255; r += 32)
        p[i++] = pd::RGB(r, 255, 0);
    p[i++] = pd::RGB(255, 255, 0);
    for (int g = 223; g > 0; g -= 32)
        p[i++] = pd::RGB(255, g, 0);
    p[i++] = pd::RGB(255, 0, 0);
    return p;
}

std::array<COLORREF, 33> Grey()
{
    std::array<COLORREF, 33> p{};
    for (std::size_t i = 0; i < p.size(); ++i) {
        // Runs from 63 to 255, since 63 + 6 * 32 = 255; a larger stride would pass the byte range.
        const int v = 63 + 6 * static_cast<int>(i);
        p[i] = pd::RGB(v, v, v);
    }
    return p;
}

std::array<COLORREF, 33> Spectrum()
{
    static constexpr int kRgb[33][3] = {
        {0, 0, 255},   {0, 28, 255},  {0, 56, 255},  {0, 85, 255},  {0, 128, 255}, {0, 141, 255}, {0, 170, 255},
        {0, 198, 255}, {0, 227, 255}, {0, 255, 255}, {0, 247, 223}, {0, 239, 191}, {0, 231, 159}, {0, 223, 127},
        {0, 215, 95},  {0, 207, 63},  {0, 199, 31},  {0, 191, 0},   {31, 199, 0},  {63, 207, 0},  {95, 215, 0},
        {127, 223, 0}, {159, 231, 0}, {191, 239, 0}, {223, 247, 0}, {255, 255, 0}, {255, 204, 0}, {255, 170, 0},
        {255, 136, 0}, {255, 102, 0}, {255, 68, 0},  {255, 34, 0},  {255, 0, 0}};
    std::array<COLORREF, 33> p{};
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = pd::RGB(kRgb[i][0], kRgb[i][1], kRgb[i][2]);
    return p;
}

} // namespace

const std::array<COLORREF, 33>& SeafloorPalette(int which)
{
    // Built once, on the first call, and kept until the program ends, so callers may hold on to
    // the returned reference.
    static const std::array<COLORREF, 33> rainbow = Rainbow(), grey = Grey(), spectrum = Spectrum();
    return which == 0 ? rainbow : which == 1 ? grey : spectrum;
}

// Counts down from 32 at or below e to 0 at e + t and beyond. With e = 10, t = 20 and y = 20, 10 *
// 33 / 20 is cut to 16, giving index 16. The min is needed because y = e + t yields 33, which
// would make the index -1.
int SeafloorColourIndex(float y, float e, float t)
{
    if (y <= e || !(t > 0.0f))
        return 32;
    return 32 - std::min(32, static_cast<int>((y - e) * 33.0f / t));
}

} // namespace nerivade::bathydraw
