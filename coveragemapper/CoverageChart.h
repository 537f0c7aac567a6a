#pragma once
// The chart of the coverage mapper, apart from its window: the projection
// (north up, 1852 m to the minute of latitude, zoom = chart width in km), the
// off-screen picture that records and targets are drawn into as they arrive,
// the grid, panning and zooming, automatic zoom and pan, the measurement, the
// hit list of targets and the status text. The window (CMainWindow) feeds it
// the timer, the size and the mouse, and copies the picture to the screen
// with the measurement overlay on top.
//
// Records, targets and hit-list entries refer into the store and the target
// list; the chart forgets them whenever either is cleared (their generation
// changes), so nothing freed is ever touched.

#include "core/Tags.h"
#include "coveragemapper/CoverageMapperSettings.h"
#include "coveragemapper/CoverageStore.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Brush.h"
#include "platform/draw/DrawingContext.h"
#include "platform/draw/Pen.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nerivade {
struct MessageQueue;
struct SonarMessage;
} // namespace nerivade

namespace coveragemapper {

using platform::draw::Point;
using nerivade::TagEntry;
using nerivade::tags;

// Redraw request bits.
enum : std::uint32_t { RedrawZoom = 1, RedrawResize = 2, RedrawRecentre = 8, RedrawOther = 16 };

// The tiled picture behind the chart until data arrives.
platform::draw::Bitmap BackgroundPattern();

class CoverageChart {
public:
    static constexpr int kHitLimit = 500;
    static constexpr int kHitRadius = 9;

    CoverageChart(CoverageMapperSettings& settings, CoverageStore& store, TargetList& targets, const tags& tagTable);

    // Where open requests (1264) go; the default frees them.
    using Post = std::function<int(nerivade::SonarMessage*)>;
    void SetPost(Post post) { post_ = std::move(post); }
    // The folder of the tag icons, ending in a separator.
    void SetTagFolder(std::string folder) { tagFolder_ = std::move(folder); }

    // Refits the picture to the client size and tiles the background.
    void ResetSurface(int width, int height);
    const platform::draw::Bitmap& Picture() const { return picture_; }
    void MakeTools();
    void Redraw();
    void DrawRecord(const CoverageFields& record, bool isNew);
    void DrawTarget(const TargetNode& target);
    void DrawGrid();
    void DrawTagIcon(const std::string& path, int x, int y);

    // Commands.
    void Pan(int direction);  // 0 north, 1 east, 2 south, 3 west
    void ZoomIn();
    void ZoomOut();
    void SetMeasureMode(int mode);
    void Recentre();
    void ShowFromStart();
    void RequestRedraw(std::uint32_t bits = RedrawOther) { redraw_ |= bits; }
    // New and Open: wait for the first item again.
    void StartWaiting();
    void ForgetReferences();

    // One timer tick: takes the messages waiting in `inbound` when it begins
    // (later ones wait for the next tick); the status text for the first
    // pane; true in repaint when the window must be painted again.
    struct TickResult {
        std::string status;
        bool repaint = false;
    };
    TickResult Tick(nerivade::MessageQueue* inbound);
    std::string StatusText() const;

    // Mouse, in client pixels.
    void MouseMove(Point p, bool rightHeld);
    void RButtonDown(Point p);
    void LButtonDown(Point p);
    // Sends an open request for every target within reach; returns how many.
    int LButtonDblClk(Point p);
    // The measuring line or area, drawn over the picture on the window.
    void DrawOverlay(platform::draw::DrawingContext& dc) const;

    // Projection.
    double MetresPerPixel() const { return mpp_; }
    // The pixel of a position (minutes of arc); none when the cosine is 0.
    std::optional<Point> Place(double latitude, double longitude) const;
    void LatLonAt(Point p, double& latitude, double& longitude) const;
    void SetCentre(float latitude, float longitude) { centreLat_ = latitude, centreLon_ = longitude; }
    float CentreLatitude() const { return centreLat_; }
    float CentreLongitude() const { return centreLon_; }
    double TopLatitude() const { return top_; }
    double LeftLongitude() const { return left_; }
    // Grid steps in hundredths of a minute.
    int LatitudeStep() const;
    int LongitudeStep() const;

    bool Waiting() const { return waiting_; }
    std::uint32_t RedrawBits() const { return redraw_; }
    int PendingPan() const { return pendingPan_; }
    bool PendingZoomOut() const { return pendingZoomOut_; }
    int HitCount() const { return static_cast<int>(hits_.size()); }
    const TargetNode* Selected() const { return selected_; }
    double MeasureValue() const { return measureValue_; }
    double CursorLatitude() const { return cursorLat_; }
    double CursorLongitude() const { return cursorLon_; }

private:
    struct Tools {
        platform::draw::Pen ship[2], fish[2], target, hfPort[2], hfStbd[2], lfPort[2], lfStbd[2], grid, measure;
        platform::draw::Brush background, area, pattern;
    };
    bool Thin() const { return settings_.zoom >= 2.0f; }
    void Project();
    void Line(const platform::draw::Pen& pen, Point a, Point b);
    void Track(std::optional<Point>& previous, Point now, bool shown, const platform::draw::Pen& pen,
               COLORREF colour, double limit, double speed);
    void ClearMeasurement();
    void CentreOnLastRecord();
    void SyncGenerations();

    CoverageMapperSettings& settings_;
    CoverageStore& store_;
    TargetList& targets_;
    const tags& tags_;
    Post post_;
    std::string tagFolder_ = ".\\Target Tags\\";

    platform::draw::Bitmap picture_;
    platform::draw::DrawingContext dc_;
    Tools tools_;
    std::map<std::string, platform::draw::Bitmap> icons_;
    int width_ = 0, height_ = 0;
    int innerLeft_ = 0, innerRight_ = 0, innerTop_ = 0, innerBottom_ = 0;

    bool waiting_ = true;
    bool repaintNeeded_ = false;
    std::uint32_t redraw_ = 0;
    bool pendingZoomOut_ = false;
    int pendingPan_ = -1;

    double mpp_ = 1.0;
    float centreLat_ = 0, centreLon_ = 0;
    double top_ = 0, left_ = 0, cosTop_ = 1;
    float lastZoom_ = 0;

    std::optional<CoverageFields> lastRecord_;
    const TargetNode* lastTarget_ = nullptr;
    std::optional<Point> fish_, ship_, prevFish_, prevShip_;
    // Where coverage drawn since the last tick lies, so that the targets
    // there are drawn over it again (targets stay on top).
    struct Box {
        int left, top, right, bottom;
    };
    std::optional<Box> drawnOver_;
    void Cover(Point p);
    void MarkTarget(const TargetNode& target, Point at);
    void RedrawTargetsUnderCoverage();
    std::uint64_t storeGeneration_ = 0, listGeneration_ = 0;

    struct Hit {
        int x, y;
        const TargetNode* target;
    };
    std::vector<Hit> hits_;
    const TargetNode* selected_ = nullptr;

    int measureMode_ = 0;
    std::optional<Point> anchor_, end_, lastEnd_, seenAnchor_;
    double measureValue_ = -1, measureWidth_ = 0, measureHeight_ = 0;
    double cursorLat_ = 0, cursorLon_ = 0;
};

} // namespace coveragemapper
