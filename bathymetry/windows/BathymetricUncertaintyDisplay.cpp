/*
 * Plots each sounding of a frame from the Uncertainty queue as one green pixel, then draws the
 * reference and degree marks over the pixels. The points arrive already in client pixels, so
 * nothing is scaled here.
 */
#include "bathymetry/windows/BathymetricUncertaintyDisplay.h"

#include "bathymetry/windows/BathyDisplayDrawing.h"

namespace nerivade {

namespace pd = platform::draw;

const platform::ui::DialogTemplate BathymetricUncertaintyDisplay::Template{
    416, "Angle Uncertainty", 300, 150,
    platform::ui::DS_CAPTION | platform::ui::DS_SYSMENU | platform::ui::DS_RESIZABLE, {}};

BathymetricUncertaintyDisplay::BathymetricUncertaintyDisplay(DisplayParameterStore& store)
    : BathyDisplayWindow(Template, store, Queue::Uncertainty)
{
}

void BathymetricUncertaintyDisplay::DrawFrame(const BathyPointFrame& frame)
{
    const int width = ClientWidth();
    const int height = ClientHeight();
    pd::DrawingContext dc(MutableSurface());
    for (const BathyPoint& p : frame.points) {
        // Tested as floats before the cast, which truncates toward zero: an x of -0.5 would
        // otherwise land in column 0. A NaN fails the test too.
        if (p.x >= 0.0f && p.x < width && p.y >= 0.0f && p.y < height)
            dc.SetPixel(static_cast<int>(p.x), static_cast<int>(p.y), bathydraw::kPointGreen);
    }
    bathydraw::MarkStyle style;
    style.rightFormat = "%3d d";
    style.leftFormat = "%4d d";
    style.acrossThreshold = 21;
    style.plotLess = 0;
    style.depthLabelsAbove = false;
    style.depthInDegrees = true;
    bathydraw::DrawReferenceAndMarks(dc, frame, width, height, height, style);
}

} // namespace nerivade
