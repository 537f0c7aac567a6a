#pragma once
// What the bathymetry displays draw alike: the distance and depth marks
// around the reference lines, the seafloor palettes and colour steps, and the
// fonts and pens they are drawn with. The mark arithmetic is kept apart from
// the drawing so that it can be checked on its own.

#include <array>
#include <string>
#include <vector>

#include "display/BathyPointFrame.h"
#include "platform/draw/DrawingContext.h"

namespace nerivade::bathydraw {

using platform::draw::COLORREF;

// The step counts of a row of marks: k = count, count - step, ... while k > 0
// and k >= step (counting down from the count, so the outermost mark is
// always there). The distance of mark k is 10 k.
std::vector<int> MarkSteps(int count, int step);
// Across the track: count = (record width - 20) / (scale x 20), step =
// int(3.6 / scale + 1). Empty for a scale that is not positive.
std::vector<int> AcrossTrackSteps(int recordWidth, float scale);
// Upward and downward depth marks from the reference line (step int(1.7 /
// scale + 1); counts (ref y - 20) / (scale x 10) and (record height - ref y -
// 40) / (scale x 10)).
std::vector<int> DepthStepsAbove(int referenceY, float scale);
std::vector<int> DepthStepsBelow(int recordHeight, int referenceY, float scale);
// Tick length: 20 above 200, a tenth above the threshold given, else 0.
int TickLength(int size, int threshold);

// How a display labels its marks.
struct MarkStyle {
    const char* rightFormat = "%3d M";  // distance to the right, positive
    const char* leftFormat = "%4d M";   // to the left, negative
    int acrossThreshold = 20;           // across-track ticks: over this height
    int plotLess = 20;                  // the plot height is the record's less this
    bool depthLabelsAbove = true;
    bool depthInDegrees = false;        // below: "%4.2f d" of (h - y) x 5.1 / h
};

// The reference lines and every mark of a frame, into the plot area
// (plotWidth x plotHeight, from the top left) of a client clientHeight high.
void DrawReferenceAndMarks(platform::draw::DrawingContext& dc, const BathyPointFrame& frame, int plotWidth,
                           int plotHeight, int clientHeight, const MarkStyle& style);

// The display's fonts and pens.
platform::draw::Font StatusFont();  // 10 pixels, weight 500
platform::draw::Font LabelFont();   // 8 points, weight 400
platform::draw::Font LegendFont();  // Courier New 14 pixels bold
platform::draw::Pen TickPen();
platform::draw::Pen ReferencePen();

constexpr COLORREF kPointGreen = platform::draw::RGB(16, 244, 16);
constexpr COLORREF kLabelGrey = platform::draw::RGB(192, 192, 192);

// "No Data to Display" at x 20, half way down, on black.
void DrawNoData(platform::draw::DrawingContext& dc, int width, int height);
// The strip of the given height at the bottom of the client, in button face.
void FillStrip(platform::draw::DrawingContext& dc, int width, int height, int strip);

// Seafloor palettes: 0 rainbow, 1 grey, 2 spectrum; entry 0 is the deepest.
const std::array<COLORREF, 33>& SeafloorPalette(int which);
// The colour step of a point y below the reference line e, over t pixels.
int SeafloorColourIndex(float y, float e, float t);

} // namespace nerivade::bathydraw
