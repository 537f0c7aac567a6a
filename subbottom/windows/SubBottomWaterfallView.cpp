/*
 * Draws the lines of one display channel as pixel columns on the view's surface. OnUpdate scrolls
 * the picture left and adds the lines that arrived since the last drawing, which it finds from the
 * document's running count and drawnUpTo_. A zoom or size change goes through Redraw, which
 * rebuilds the picture from the stored lines and brings drawnUpTo_ up to date. A click runs the
 * same mapping backwards, from pixel to line and sample, and hands the result to the navigation
 * settings.
 */
#include "subbottom/windows/SubBottomWaterfallView.h"

#include "platform/draw/DrawingContext.h"
#include "subbottom/DisplayRecord.h"
#include "subbottom/DisplayParameterStore.h"
#include "subbottom/GeneralSettings.h"
#include "subbottom/NavigationSettings.h"
#include "subbottom/windows/SubBottomWaterfallDoc.h"

#include <algorithm>

namespace subbottom {

using namespace platform::draw;

namespace {

// Dark water to pale sediment: strong reflectors show bright.
std::uint32_t Palette(std::uint8_t v)
{
    // The limits keep each colour within its 8 bits: at v = 255 green would be 286 and spill into
    // red's bits. The ends of the scale are 0, 0, 40 for v = 0 and 255, 255, 231 for v = 255.
    const int r = std::min(255, v * 5 / 4);
    const int g = std::min(255, v * 9 / 8);
    const int b = std::min(255, 40 + v * 3 / 4);
    return 0xFF000000u | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(b);
}

} // namespace

SubBottomWaterfallView::SubBottomWaterfallView(int display) : display_(std::clamp(display, 0, 7))
{
    // The zoom is the width of a column in pixels and moves through 1, 2, 4 and 8. Columns already
    // drawn have the old width, so a step redraws the whole picture.
    OnCommand(ZoomInCommand, [this] {
        zoom_ = std::min(zoom_ * 2, 8);
        Redraw();
    });
    OnCommand(ZoomOutCommand, [this] {
        zoom_ = std::max(zoom_ / 2, 1);
        Redraw();
    });
}

SubBottomWaterfallDoc* SubBottomWaterfallView::Doc() const { return dynamic_cast<SubBottomWaterfallDoc*>(GetDocument()); }

void SubBottomWaterfallView::OnInitialUpdate() { Redraw(); }

void SubBottomWaterfallView::OnUpdate(platform::ui::View*, std::intptr_t, void*)
{
    SubBottomWaterfallDoc* doc = Doc();
    Bitmap& surface = Surface();
    if (!doc || surface.Width() <= 0 || surface.Height() <= 0)
        return;
    const auto& lines = doc->Lines(display_);
    const std::uint64_t added = doc->LinesAdded(display_);
    // Capped at the lines still held, since the document may have dropped some of the new ones
    // already. The return above leaves drawnUpTo_ alone, so lines that arrive while there is no
    // surface still count as undrawn.
    std::uint64_t fresh = std::min<std::uint64_t>(added - drawnUpTo_, lines.size());
    drawnUpTo_ = added;
    if (fresh == 0)
        return;
    const int width = surface.Width();
    const auto shift = static_cast<int>(std::min<std::uint64_t>(fresh * static_cast<std::uint64_t>(zoom_), static_cast<std::uint64_t>(width)));
    // Scroll left by the new columns, then draw them at the right edge.
    for (int y = 0; y < surface.Height(); ++y) {
        std::uint32_t* row = surface.Row32(y);
        std::copy(row + shift, row + width, row);
    }
    const std::size_t first = lines.size() - static_cast<std::size_t>(fresh);
    // With a width of 100, a zoom of 4 and three new lines, the shift is 12 and the columns start
    // at 88, 92 and 96. When the new lines need more than the width, x starts below 0 and
    // DrawColumn clips them.
    int x = width - static_cast<int>(fresh) * zoom_;
    for (std::size_t i = first; i < lines.size(); ++i, x += zoom_)
        DrawColumn(x, *lines[i]);
    MarkChanged();
}

void SubBottomWaterfallView::OnSize(int type, int cx, int cy)
{
    View::OnSize(type, cx, cy);
    // Columns are set against the right edge and scaled to the height, so a new size cannot be met
    // by scrolling.
    Redraw();
}

void SubBottomWaterfallView::OnLButtonDown(unsigned flags, Point p)
{
    View::OnLButtonDown(flags, p);
    SubBottomWaterfallDoc* doc = Doc();
    const Bitmap& surface = Surface();
    if (!doc || surface.Width() <= 0 || surface.Height() <= 0)
        return;
    const auto& lines = doc->Lines(display_);
    // Counts columns back from the newest: with a width of 100 and a zoom of 4, x = 96 to 99 gives
    // 0 and x = 95 gives 1. A click on the grey left of the oldest line gives an index past the
    // lines held and is ignored.
    const int fromRight = (surface.Width() - 1 - p.x) / zoom_;
    if (fromRight < 0 || fromRight >= static_cast<int>(lines.size()))
        return;
    const DisplayRecord& r = *lines[lines.size() - 1 - static_cast<std::size_t>(fromRight)];
    const auto n = static_cast<std::int64_t>(r.gained.size());
    const int clickedSample = static_cast<int>(static_cast<std::int64_t>(p.y) * n / surface.Height());
    const DisplayProcessingParameters& record = DisplayParameterStore::Instance().PeekRecord(display_);
    // Both sample numbers count from the start of the stored line, so firstSample is added before
    // the conversion to user units.
    const double bottom = record.SampleToUserUnits(r.firstSample + r.bottomSample);
    const double clicked = record.SampleToUserUnits(r.firstSample + clickedSample);
    NavigationSettings::Instance().WriteDigitizeLine(TrackPoint{r.header, r.bottomSample, r.reflectionCoefDb, false},
                                                     bottom, clicked);
}

void SubBottomWaterfallView::Redraw()
{
    Bitmap& surface = Surface();
    if (surface.Width() <= 0 || surface.Height() <= 0)
        return;
    const int grey = GeneralSettings::Instance().Get().NoDataGreyLevel;
    surface.Fill(RGB(grey, grey, grey));
    if (SubBottomWaterfallDoc* doc = Doc()) {
        const auto& lines = doc->Lines(display_);
        // Whole columns only: a width of 101 at zoom 8 fits 12, which start at x = 5 and leave a
        // grey strip on the left.
        const int fit = surface.Width() / zoom_;
        const std::size_t count = std::min<std::size_t>(lines.size(), static_cast<std::size_t>(fit));
        int x = surface.Width() - static_cast<int>(count) * zoom_;
        for (std::size_t i = lines.size() - count; i < lines.size(); ++i, x += zoom_)
            DrawColumn(x, *lines[i]);
        // Counts older lines that did not fit as drawn too, so the next OnUpdate scrolls in only
        // what came later.
        drawnUpTo_ = doc->LinesAdded(display_);
    }
    MarkChanged();
    Invalidate(false);
}

void SubBottomWaterfallView::DrawColumn(int x, const DisplayRecord& record)
{
    Bitmap& surface = Surface();
    const int height = surface.Height();
    const auto n = static_cast<int>(record.gained.size());
    if (n <= 0 || height <= 0)
        return;
    const GeneralSettingsFields g = GeneralSettings::Instance().Get();
    const COLORREF track = static_cast<COLORREF>(g.RGBBottomTrackIndicator);
    const std::uint32_t trackPixel = ToPixel(track);
    // Sample 500 of 1000 on a height of 400 marks row 200. A bottom at 0 or outside the line gives
    // -1, which matches no row.
    const int bottomY = record.bottomSample > 0 && record.bottomSample < n
                            ? static_cast<int>(static_cast<std::int64_t>(record.bottomSample) * height / n)
                            : -1;
    for (int y = 0; y < height; ++y) {
        // Each pixel shows the strongest sample it covers.
        const int from = static_cast<int>(static_cast<std::int64_t>(y) * n / height);
        // With 1000 samples on 400 rows, row 1 covers samples 2 to 4. With fewer samples than rows
        // both ends can fall on the same sample, and from + 1 keeps one to show.
        const int to = std::max(from + 1, static_cast<int>(static_cast<std::int64_t>(y + 1) * n / height));
        std::uint8_t v = 0;
        for (int s = from; s < to && s < n; ++s)
            v = std::max(v, record.gained[static_cast<std::size_t>(s)]);
        const std::uint32_t pixel = y == bottomY ? trackPixel : Palette(v);
        std::uint32_t* row = surface.Row32(y);
        for (int dx = 0; dx < zoom_; ++dx)
            if (x + dx >= 0 && x + dx < surface.Width())
                row[x + dx] = pixel;
    }
    // Redrawn columns count again, so the total can exceed the lines received.
    ++columns_;
}

} // namespace subbottom
