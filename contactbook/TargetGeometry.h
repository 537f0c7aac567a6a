#pragma once
// Where a target is and how large it is, from its stored sonar lines, its key
// line and its navigation offsets: slant and ground range, position (towed or
// hull-mounted), the live measurements drawn on the main image, the sample
// under a point, bottom confirmation on the strip, re-picking the target
// point, and the measurements worked out again from the stored points.
//
// The picture enters only through one ImageGeometry record: where the main
// area and the bottom-confirmation strip lie, which stored line each row (or,
// for a sub-bottom image, each column) of the main area shows, the range at
// the nadir edge and the metres per pixel. The image display fills it; tests
// fill it by hand.
//
// Metres per sample of a line: q = (sound speed / 2000) x (sample interval in
// ns / 1,000,000). Sample indexes found from a point are kept within the
// line's samples (0 … count - 1).

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace contactbook {

class target;
struct SonarLine;

struct PixelPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PixelPoint&) const = default;
};

struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Contains(PixelPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
};

struct ImageGeometry {
    PixelRect mainArea;
    PixelRect stripArea;
    int firstStripLine = 0;
    // Stored line index per row of the main area (side-scan) or per column
    // (sub-bottom), counted from its top or left edge; -1 where none.
    std::vector<int> rowToLine;
    double rangeOffset = 0;  // ground range at the nadir edge, metres
    double scale = 0.1;      // metres per pixel
};

struct GeometryOptions {
    int hullMount = 0;      // 1: hull-mounted geometry
    int headingSource = 0;  // 1: the course is the heading
};

enum MeasureMode { MeasureLength = 0, MeasureWidth = 1, MeasureArea = 2, MeasureHeight = 3 };

inline constexpr int SubBottomDataKind = 5;
bool IsSubBottom(const target& t);

double MetresPerSample(int soundSpeed, unsigned intervalNs);
double MetresPerSample(const target& t, const SonarLine& line);
// The confirmed altitude, else the key line's altitude (metres).
double TargetAltitude(const target& t);
// The heading of the key line plus the heading offset, radians.
double TargetHeading(const target& t, const GeometryOptions& options);
// The ground range of a slant range at an altitude.
double GroundRange(double slant, double altitude);

// Slant range, ground range and position of a target with a key line.
void UpdateTargetGeometry(target& t, const GeometryOptions& options);

// The live measurement of a mode from the first to the second point.
struct LiveValues {
    double x = 0, y = 0, total = 0;
};
LiveValues LiveMeasure(target& t, int mode, PixelPoint first, PixelPoint second, const ImageGeometry& image);

struct PointSampleResult {
    int ping = 0;
    int sample = 0;
    int lineIndex = -1;
};
// The line and sample under a point of the main area, or none.
std::optional<PointSampleResult> PointSample(const target& t, const ImageGeometry& image, PixelPoint p);
// Bottom confirmation by a double-click on the strip; false when the point
// names no line (nothing changes).
bool ConfirmBottom(target& t, const ImageGeometry& image, PixelPoint p);
// The across-track distance between two samples of the key line.
double TargetSampleDistance(const target& t, int sample1, int sample2);
// Length, width, area and (side-scan) height again from the stored points.
void RecomputeMeasurements(target& t);
// Moves the target point to the line and sample under a point of the main
// area; false when there is none.
bool RepickTarget(target& t, const ImageGeometry& image, PixelPoint p);

// The nine texts of the measurements window, in control order 1067 … 1075:
// "%8.2f Meters", "NA" without a target, and the shadow and height values "NA"
// for a sub-bottom target.
std::array<std::string, 9> MeasurementTexts(const target* t);

} // namespace contactbook
