// The fitted line over a graph: from the start value at the left to the end
// value at the right, only strictly inside the plot.
#include "vantu/extensions/windows/SedClassPlotExtension.h"

#include "platform/draw/Bitmap.h"

#include <gtest/gtest.h>

namespace vantu::test {
namespace {

TEST(SedClassPlotExtension, GreenLineInsideThePlot)
{
    platform::draw::Bitmap image(120, 120);
    platform::draw::DrawingContext dc(image);
    dc.FillSolidRect({0, 0, 120, 120}, 0xFFFFFF);
    SedClassPlotExtension line;
    // Values 0 .. 10 at 5 pixels a unit, offset 10: rows 90 .. 40 over 100
    // columns from x = 10; the plot spans rows 50 .. 100.
    line.SetLine(0.0f, 10.0f);
    line.DrawOverlay(dc, 10, 50, 110, 100, 5.0f, 10.0f);
    EXPECT_EQ(dc.GetPixel(10, 90), SedClassPlotExtension::LineColour);
    EXPECT_EQ(dc.GetPixel(60, 65), SedClassPlotExtension::LineColour);
    // Row 50 (the top) and above stay untouched.
    EXPECT_EQ(dc.GetPixel(90, 50), 0xFFFFFFu);
    EXPECT_EQ(dc.GetPixel(100, 45), 0xFFFFFFu);
    EXPECT_EQ(dc.GetPixel(110, 40), 0xFFFFFFu);
    // A flat line at zero lies on the bottom row: not drawn.
    dc.FillSolidRect({0, 0, 120, 120}, 0xFFFFFF);
    line.SetLine(0.0f, 0.0f);
    line.DrawOverlay(dc, 10, 50, 110, 100, 5.0f, 0.0f);
    for (int x = 0; x < 120; ++x)
        EXPECT_EQ(dc.GetPixel(x, 100), 0xFFFFFFu) << x;
}

} // namespace
} // namespace vantu::test
