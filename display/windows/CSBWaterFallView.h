#pragma once

// The scrolling profile image of one sub-bottom channel: each line becomes
// one or more columns at the right edge of the image, older columns move
// left, and depth runs downward. A 55-pixel scale column at the right edge
// carries the depth or time scale. The view keeps the last 5000 lines (fewer
// long ones, see WaterfallHistory) so that
// a change of zoom, start, lines per ping or size redraws the image, and so
// that a marked target can be sent with the lines around it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/windows/CWaterFallView.h"
#include "platform/draw/Bitmap.h"
#include "platform/ui/View.h"

namespace nerivade {

class CSubBottomData;

// The rows a line moves down by in absolute-depth display: the depth in
// samples of the line's interval at its sound speed (1500 m/s when it has
// none); 0 without a depth or an interval; at most kMaxSampleOffset.
int AbsoluteDepthShift(std::int32_t depthmM, std::uint32_t intervalNs, double soundSpeed);

class CSBWaterFallView : public platform::ui::View {
public:
    static constexpr int kScale = 55;
    static constexpr int kHistory = 5000;
    static constexpr platform::draw::COLORREF kNoData = platform::draw::RGB(4, 12, 100);
    static constexpr platform::draw::COLORREF kSegment = platform::draw::RGB(64, 239, 64);
    static constexpr platform::draw::COLORREF kYellow = platform::draw::RGB(255, 255, 0);

    CSBWaterFallView();
    ~CSBWaterFallView() override;

    void AttachDocument(CSubBottomData* document);
    // 0 the first sub-bottom display ("SB" keys), anything else the second ("SBC1").
    void SetDisplayIndex(int index) { displayIndex_ = index; }
    int DisplayIndex() const { return displayIndex_; }
    void DocumentUpdate(int hint);
    void SetPaletteName(const std::string& name);
    const platform::draw::ColourTable& Palette() const { return palette_; }
    const platform::draw::Bitmap& Image() const { return image_; }
    int Zoom() const { return zoom_; }
    int StartSample() const { return start_; }
    int LinesPerPing() const { return lines_; }
    // The rightmost image column.
    int RightColumn() const { return image_.Width() - kScale - 2; }
    // The line drawn into an image column, or null.
    const WaterfallLine* LineAtColumn(int x) const;
    // Samples the image is moved down by (absolute depth) for a line.
    int AbsoluteShift(const WaterfallLine& line) const;

    void OnSize(int type, int cx, int cy) override;
    void OnDraw(platform::draw::DrawingContext& dc) override;
    void OnMouseMove(unsigned flags, platform::draw::Point p) override;
    void OnLButtonDown(unsigned flags, platform::draw::Point p) override;
    void OnLButtonUp(unsigned flags, platform::draw::Point p) override;
    void OnLButtonDblClk(unsigned flags, platform::draw::Point p) override;
    void OnRButtonUp(unsigned flags, platform::draw::Point p) override;
    void OnVScroll(int code, int pos) override;

private:
    bool SyncSettings();
    void AddLine(std::unique_ptr<WaterfallLine> line);
    int DrawLine(const WaterfallLine& line, int x, bool live);
    // The vertical grid's time test against a last grid time and ping (the
    // live ones, or the redraw's own): true when a grid column is due.
    struct GridMark {
        std::int64_t ms = 0;
        std::int64_t ping = 0;
    };
    bool GridColumnDue(const WaterfallLine& line, GridMark& last) const;
    void DrawHorizontalGrid(platform::draw::DrawingContext& dc, const WaterfallLine& line, int x, int h) const;
    void Relayout();
    void RedrawFromHistory();
    void DrawScale();
    void ResetView();
    int Extent() const;
    void UpdateScrollBar();
    void MarkTarget(int x, int y);
    int ColumnSlot(int x) const;
    void PushColumn(int historyIndex);

    CSubBottomData* document_ = nullptr;
    int displayIndex_ = 2;
    std::array<std::unique_ptr<WaterfallLine>, kHistory> history_;
    WaterfallHistory historyBudget_;
    int next_ = 0, newest_ = -1;
    struct ColumnEntry {
        int first = -1, last = -1;
    };
    std::vector<ColumnEntry> columns_;
    int nextColumn_ = 0;
    std::vector<std::uint8_t> column_;
    platform::draw::Bitmap image_;
    platform::draw::ColourTable palette_{}, noData_{};
    std::string paletteName_;
    int zoom_ = 100, start_ = 0, lines_ = 1, absolute_ = -1, units_ = 0;
    float soundSpeed_ = 1500.0f;
    bool zoomLocal_ = false, startLocal_ = false, linesLocal_ = false;
    bool annotationWanted_ = true, relayoutPending_ = false;
    int lastScaleStart_ = 0;
    std::uint32_t layoutSamples_ = 0, candidate_ = 0;
    int candidateCount_ = 0;
    int lastMark_ = 0;
    bool horizontalGridOn_ = false, verticalGridOn_ = false;
    int horizontalSpacing_ = 25, verticalSpacing_ = 25;
    GridMark liveGrid_, redrawGrid_;
    platform::draw::Point press_{-1, -1}, mouse_{-1, -1};
    platform::draw::COLORREF stripColour_ = platform::draw::RGB(223, 223, 223);
    platform::draw::COLORREF textColour_ = platform::draw::RGB(0, 0, 0);
};

} // namespace nerivade
