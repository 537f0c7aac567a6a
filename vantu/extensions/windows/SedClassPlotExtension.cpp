/*
 * Draws a straight line across a plot, one pixel per column, skipping points on or beyond its top
 * and bottom edges.
 */
#include "vantu/extensions/windows/SedClassPlotExtension.h"

namespace vantu {

void SedClassPlotExtension::DrawOverlay(platform::draw::DrawingContext& dc, int left, int top, int right, int bottom,
                                        float scale, float offset)
{
    const int width = right - left;
    if (width <= 0)
        return;
    const int y0 = static_cast<int>(bottom - (start_ * scale + offset));
    const int y1 = static_cast<int>(bottom - (offset + scale * end_));
    for (int i = 0; i < width; ++i) {
        // With y0 100, y1 80 and width 4 the rows are 100, 95, 90 and 85.
        const int y = y0 + i * (y1 - y0) / width;
        if (y > top && y < bottom)
            dc.SetPixel(left + i, y, LineColour);
    }
}

} // namespace vantu
