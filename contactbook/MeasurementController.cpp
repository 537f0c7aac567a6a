/*
 * Turns mouse events on the main picture into measuring points stored in the target and into
 * screen markers from which the figure is drawn. The mouse handlers only set points and markers;
 * Tick notices what changed, has the live values computed and reports that a refresh is due, and
 * Figure then builds the drawing from the same markers.
 */
#include "contactbook/MeasurementController.h"

#include "contactbook/Target.h"
#include "contactbook/TargetImage.h"

namespace contactbook {

namespace {

bool None(PixelPoint p) { return p == NoPoint; }

// Inside, edges included.
bool InsideArea(const PixelRect& r, PixelPoint p)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

} // namespace

// Each set holds the first point's sample and ping at 0 and 1 and the second point's at 2 and 3.
// SetMode clamps the mode, so the default case stands for the height.
std::array<std::int32_t, 4>* MeasurementController::PointSet(target& t) const
{
    MeasurementBlock& m = t.measurements;
    switch (mode_) {
    case MeasureLength: return &m.lengthPoints;
    case MeasureWidth: return &m.widthPoints;
    case MeasureArea: return &m.areaPoints;
    default: return &m.heightPoints;
    }
}

void MeasurementController::SetMode(int mode)
{
    mode_ = std::clamp(mode, static_cast<int>(MeasureLength), static_cast<int>(MeasureHeight));
    // rememberedFirst_ is left alone on purpose: if a figure was shown, the next Tick sees that
    // the first point differs and asks for a refresh.
    first_ = second_ = lastSecond_ = NoPoint;
}

void MeasurementController::ResetMarkers() { first_ = second_ = lastSecond_ = NoPoint; }

void MeasurementController::RightButtonDown(PixelPoint p, target* t, const ImageGeometry& image)
{
    if (!t || !InsideArea(image.mainArea, p))
        return;
    // A press that meets no stored line changes nothing, so the earlier figure and stored points
    // remain.
    const auto hit = PointSample(*t, image, p);
    if (!hit)
        return;
    auto& set = *PointSet(*t);
    set[0] = hit->sample;
    set[1] = hit->ping;
    first_ = p;
    second_ = lastSecond_ = NoPoint;
}

CursorShape MeasurementController::MouseMove(PixelPoint p, bool rightHeld, const target* t, const ImageGeometry& image)
{
    // Cleared at each move, while lastSecond_ keeps the last measured point. Figure falls back on
    // that one, so the line stays drawn after the button is released or the pointer leaves the
    // area.
    second_ = NoPoint;
    if (t && InsideArea(image.mainArea, p)) {
        if (rightHeld && !None(first_))
            second_ = p;
        return CursorShape::CrossHair;
    }
    if (t && InsideArea(image.stripArea, p))
        return CursorShape::CrossHair;
    return CursorShape::Arrow;
}

void MeasurementController::RightButtonUp(PixelPoint p, target* t, const ImageGeometry& image)
{
    if (!t || !InsideArea(image.mainArea, p))
        return;
    const auto hit = PointSample(*t, image, p);
    if (!hit)
        return;
    auto& set = *PointSet(*t);
    set[2] = hit->sample;
    set[3] = hit->ping;
}

void MeasurementController::LeftButtonDown(PixelPoint p, const target* t, const ImageGeometry& image)
{
    // Dropping the first point is enough: Figure draws no line or rectangle without it, and the
    // points stored in the target are not touched.
    if (t && InsideArea(image.mainArea, p))
        first_ = NoPoint;
}

bool MeasurementController::LeftButtonUp(PixelPoint p, const target* t, const ImageGeometry& image,
                                         TargetDisplay& display)
{
    if (t && InsideArea(image.mainArea, p))
        return false;
    return display.SwapThumbnail(p);
}

bool MeasurementController::Tick(target* t, const ImageGeometry& image)
{
    bool refresh = false;
    // A pointer held still is measured once, as lastSecond_ then equals second_; only a further
    // move starts another measurement.
    if (t && !None(first_) && !None(second_) && second_ != lastSecond_) {
        lastSecond_ = second_;
        LiveMeasure(*t, mode_, first_, second_, image);
        refresh = true;
    }
    // Catches first points set or removed by the mouse handlers and SetMode, which do not ask for
    // a refresh themselves.
    if (first_ != rememberedFirst_) {
        rememberedFirst_ = first_;
        refresh = true;
    }
    return refresh;
}

// Draws a double-lined cross with an open centre. In a side-scan area of 400 by 200 at 0,0 with p
// = 100, the columns 99 and 101 run from 106 to 121 and from 94 to 79, and the rows 99 and 101
// have the same spans across. The limits keep strokes inside the area: p above 25 leaves room for
// the reach of 21 pixels, and near an edge only the strokes along the edge remain.
std::vector<LineSegment> TargetMarkStrokes(const PixelRect& a, int p, bool subBottom)
{
    std::vector<LineSegment> s;
    const int w = a.right - a.left, h = a.bottom - a.top;
    if (!subBottom) {
        const int cy = a.top + h / 2, x = a.left + p;
        if (p > 4 && p < w - 4 && h > 50)
            for (int col : {x - 1, x + 1}) {
                s.push_back({{col, cy + 6}, {col, cy + 21}});
                s.push_back({{col, cy - 6}, {col, cy - 21}});
            }
        if (p > 25 && p < w - 25 && h > 4)
            for (int row : {cy - 1, cy + 1}) {
                s.push_back({{x - 6, row}, {x - 21, row}});
                s.push_back({{x + 6, row}, {x + 21, row}});
            }
        return s;
    }
    // The same cross with the axes exchanged: the position counts rows from the top.
    const int cx = a.left + w / 2, y = a.top + p;
    if (p > 4 && p < h - 4 && w > 50)
        for (int row : {y - 1, y + 1}) {
            s.push_back({{cx + 6, row}, {cx + 21, row}});
            s.push_back({{cx - 6, row}, {cx - 21, row}});
        }
    if (p > 25 && p < h - 25 && w > 4)
        for (int col : {cx - 1, cx + 1}) {
            s.push_back({{col, y - 6}, {col, y - 21}});
            s.push_back({{col, y + 6}, {col, y + 21}});
        }
    return s;
}

MeasurementFigure MeasurementController::Figure(const target* t, const ImageGeometry& image, int targetPosition,
                                                const PixelRect& modeButton) const
{
    MeasurementFigure f;
    f.modeMark = LineSegment{{modeButton.left, modeButton.bottom + 3}, {modeButton.right, modeButton.bottom + 3}};
    const PixelPoint end = !None(second_) ? second_ : lastSecond_;
    if (!None(first_) && !None(end)) {
        // The corners are sorted so that a drag up or to the left still gives a rectangle with
        // left <= right and top <= bottom.
        if (mode_ == MeasureArea)
            f.hatchedRect = PixelRect{std::min(first_.x, end.x), std::min(first_.y, end.y), std::max(first_.x, end.x),
                                      std::max(first_.y, end.y)};
        else
            f.line = LineSegment{first_, end};
    }
    // The target mark is shown only while no second point exists, so it does not cover a
    // measurement.
    if (None(second_) && None(lastSecond_) && t && t->KeyLine())
        f.targetMark = TargetMarkStrokes(image.mainArea, targetPosition, IsSubBottom(*t));
    return f;
}

} // namespace contactbook
