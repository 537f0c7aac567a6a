/*
 * Plots each point of a frame as a small green cross, then lays the reference lines, the marks and
 * the bottom strip over it. While idle with binning off, the plot gives way to a message.
 */
#include "bathymetry/windows/BathymetricBinningDisplay.h"

#include "bathymetry/windows/BathyDisplayDrawing.h"

namespace nerivade {

namespace pd = platform::draw;
using namespace platform::ui::tmpl;

const platform::ui::DialogTemplate BathymetricBinningDisplay::Template{
    409, "Binning", 300, 150,
    platform::ui::DS_CAPTION | platform::ui::DS_SYSMENU | platform::ui::DS_RESIZABLE, {}};

BathymetricBinningDisplay::BathymetricBinningDisplay(DisplayParameterStore& store)
    : BathyDisplayWindow(Template, store, Queue::Binning)
{
}

void BathymetricBinningDisplay::DrawFrame(const BathyPointFrame& frame)
{
    const int width = ClientWidth();
    const int height = ClientHeight();
    const int plotHeight = height - 20;
    pd::DrawingContext dc(MutableSurface());
    for (const BathyPoint& p : frame.points) {
        // The upper bounds leave room for the cross arms: at height 320 the plot has 300 rows, y
        // must be below 299, and the lowest arm lands on row 299. Written as a negation, the test
        // also drops NaN coordinates.
        if (!(p.x > 0.0f && p.x < width - 1 && p.y > 0.0f && p.y < height - 21))
            continue;
        const int x = static_cast<int>(p.x);
        const int y = static_cast<int>(p.y);
        for (auto [dx, dy] : {std::pair{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}})
            dc.SetPixel(x + dx, y + dy, bathydraw::kPointGreen);
    }
    bathydraw::DrawReferenceAndMarks(dc, frame, width, plotHeight, height, bathydraw::MarkStyle{});
    // Clears whatever ran below the plot, so it must follow the marks and precede the strip.
    dc.FillSolidRect({0, plotHeight, width, height}, pd::RGB(0, 0, 0));
    bathydraw::FillStrip(dc, width, height, 14);
}

void BathymetricBinningDisplay::DrawBackground()
{
    pd::DrawingContext dc(MutableSurface());
    bathydraw::FillStrip(dc, ClientWidth(), ClientHeight(), 14);
}

bool BathymetricBinningDisplay::DrawIdle() { return NoDataWhileBinningOff(); }

} // namespace nerivade
