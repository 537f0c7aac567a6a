#pragma once
// The operator's measurement of the current target on the main picture,
// without widgets: mouse events and timer ticks in, the points stored in the
// target and the figure to draw out.
//
// One of four modes (Length, Width, Area, Height) is active. A right-button
// press on a stored line of the main area starts a figure and stores the
// line's ping and sample as the first point of the mode's point set; moving
// with the button held drags the second point; the release stores the
// second point. Each timer tick measures the figure when its second point
// moved (the live values go into the target). A left press in the main area
// removes the figure; a left release elsewhere picks a thumbnail.

#include "contactbook/TargetGeometry.h"

#include <optional>
#include <vector>

namespace contactbook {

class TargetDisplay;
class target;

inline constexpr PixelPoint NoPoint{-1, -1};

struct LineSegment {
    PixelPoint from, to;
    bool operator==(const LineSegment&) const = default;
};

// What the paint handler draws over the pictures.
struct MeasurementFigure {
    // The black mark under the active mode's button: from its left to its right edge.
    std::optional<LineSegment> modeMark;
    // The red figure: a line, or in the Area mode a hatched rectangle.
    std::optional<LineSegment> line;
    std::optional<PixelRect> hatchedRect;
    // The red target mark (strokes around the target point).
    std::vector<LineSegment> targetMark;
};

enum class CursorShape { Arrow, CrossHair };

class MeasurementController {
public:
    int Mode() const { return mode_; }
    PixelPoint First() const { return first_; }
    PixelPoint Second() const { return second_; }
    PixelPoint LastSecond() const { return lastSecond_; }

    // A mode button; the figure goes (the stored values stay).
    void SetMode(int mode);
    void ResetMarkers();

    // Mouse events; t is the current target (null: none).
    void RightButtonDown(PixelPoint p, target* t, const ImageGeometry& image);
    CursorShape MouseMove(PixelPoint p, bool rightHeld, const target* t, const ImageGeometry& image);
    void RightButtonUp(PixelPoint p, target* t, const ImageGeometry& image);
    void LeftButtonDown(PixelPoint p, const target* t, const ImageGeometry& image);
    // True when the release fell on a thumbnail that became current.
    bool LeftButtonUp(PixelPoint p, const target* t, const ImageGeometry& image, TargetDisplay& display);

    // The timer's live update: true when the dialog must be refreshed.
    bool Tick(target* t, const ImageGeometry& image);

    // The figure for a target position (see TargetDisplay::TargetPosition)
    // and the rectangle of the active mode's button.
    MeasurementFigure Figure(const target* t, const ImageGeometry& image, int targetPosition,
                             const PixelRect& modeButton) const;

private:
    std::array<std::int32_t, 4>* PointSet(target& t) const;

    int mode_ = MeasureLength;
    PixelPoint first_ = NoPoint;
    PixelPoint second_ = NoPoint;
    PixelPoint lastSecond_ = NoPoint;
    PixelPoint rememberedFirst_ = NoPoint;
};

// The red strokes around a target point (side-scan: a column; sub-bottom: a row).
std::vector<LineSegment> TargetMarkStrokes(const PixelRect& area, int position, bool subBottom);

} // namespace contactbook
