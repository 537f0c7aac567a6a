#pragma once

// The side-scan waterfall of one side of one frequency. Each line becomes one
// or more rows at the top of the image under a 17-pixel annotation strip;
// older rows move down (the image keeps its rows as a ring, and the window
// shows the ring from its newest row). The rows of the lines taken in together (the display
// window's tick) are drawn together, under one scroll of the image. Port images are mirrored (sample 0 at the right
// edge). The view keeps the last 5000 lines (fewer long ones, see
// WaterfallHistory) so that a change of zoom, range mode or size redraws the
// image, and so that a marked target can be sent with the lines around it. It draws into its own memory bitmap, which works
// with or without a window; the display window's timer copies it to the
// screen once per tick.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/SonarDataHeader.h"
#include "display/windows/TargetMarking.h"
#include "platform/draw/Bitmap.h"
#include "platform/ui/View.h"

namespace nerivade {

class CSubBottomData;

// The farthest a header's start depth (or a depth turned into samples) may
// place a line's first sample: a sonar or a damaged recording may send any
// 32-bit value, and the views add offsets to it.
inline constexpr int kMaxSampleOffset = 1 << 26;

// The view's record of one received line.
struct WaterfallLine {
    std::int32_t side = 0;           // 1 starboard, 0 port
    std::uint8_t newSegment = 0;
    std::uint32_t sampleCount = 0;
    std::int32_t firstSample = 0;    // start depth of the line, within +/-kMaxSampleOffset
    std::uint32_t interval = 0;      // ns
    std::uint8_t track = 0;
    std::uint8_t bottomIndicator = 0;
    std::int32_t bottomOffset = 0;
    std::int32_t bottomSample = 0;
    std::int32_t mark = 0;
    std::int32_t key = 0;
    SonarDataHeader header;
    std::vector<std::uint8_t> samples;
};

// Keeps a view's ring of received lines within a byte budget. The ring holds
// up to its size in lines, but long lines (16,384 samples and more) would make
// that hundreds of megabytes for the four views; beyond the budget the oldest
// lines are freed, leaving empty slots, where a redraw and a marked target's
// lines end as they do at the start of the history. The lines that fill the
// image (`keepLines`) are always kept.
class WaterfallHistory {
public:
    static constexpr std::size_t kBudgetBytes = std::size_t{16} << 20;

    // Stores the line in the slot (freeing the line it held), then frees the
    // oldest lines while the ring holds more than the budget and more than
    // `keepLines` lines. The ring is filled in order, one slot after another.
    void Store(std::span<std::unique_ptr<WaterfallLine>> ring, int slot, std::unique_ptr<WaterfallLine> line,
               int keepLines);
    std::size_t Bytes() const { return bytes_; }
    int Lines() const { return lines_; }

private:
    std::size_t bytes_ = 0;
    int lines_ = 0;
};

// Sends a marked target to the target logger: its start record, `count`
// lines of a view's history ring from index `first` on (each with its own
// side, or side 0 where `withSides` is false), then its end record.
void PostTargetSnippet(DisplayWindowHost& host, const TargetStartBody& body, TargetAddress address,
                       std::span<const std::unique_ptr<WaterfallLine>> history, int first, int count,
                       bool withSides);

class CWaterFallView : public platform::ui::View {
public:
    static constexpr int kStrip = 17;
    static constexpr int kHistory = 5000;
    // One entry per image row. Sized for the tallest screens: a ring shorter
    // than the image would name the wrong lines under the lower rows.
    static constexpr int kRowMap = 4096;
    static constexpr platform::draw::COLORREF kNoData = platform::draw::RGB(4, 12, 100);
    static constexpr platform::draw::COLORREF kSegment = platform::draw::RGB(64, 239, 64);

    CWaterFallView();
    ~CWaterFallView() override;

    // Registers with the document (first free slot: high port, high
    // starboard, low port, low starboard); null detaches.
    void AttachDocument(CSubBottomData* document);
    CSubBottomData* Document() const { return document_; }
    // Display channel 0..3: low port, low starboard, high port, high starboard.
    void SetChannel(int channel);
    int Channel() const { return channel_; }
    void DocumentUpdate(int hint);
    void SetPaletteName(const std::string& name);
    const platform::draw::ColourTable& Palette() const { return palette_; }
    // A copy of the picture as it shows, top row first.
    platform::draw::Bitmap Image() const;
    // Draws the rows of the lines taken in since the image was last brought
    // up to date (the document calls this when its lines are in).
    void DrawPending();
    // Stores in the document the ping under the last mouse position (-1 none).
    void UpdateCursorPing();

    // The line drawn into a row below the strip (0 the newest), or null.
    const WaterfallLine* LineAtRow(int row) const;
    int HistoryIndexAtRow(int row, bool last = false) const;
    const WaterfallLine* HistoryLine(int index) const;
    const WaterfallHistory& History() const { return historyBudget_; }
    int Zoom() const { return zoom_; }
    int StartSample() const { return start_; }
    // Ground-range mode: the range at the nadir edge and the scale.
    int GroundStart() const { return groundStart_; }
    double MetresPerPixel() const { return metresPerPixel_; }

    // Window messages (public so the framework, the owner and tests drive them).
    void OnSize(int type, int cx, int cy) override;
    void OnDraw(platform::draw::DrawingContext& dc) override;
    const platform::draw::Bitmap* Picture() override;
    PictureRows PictureRing() const override;
    void OnMouseMove(unsigned flags, platform::draw::Point p) override;
    void OnLButtonDown(unsigned flags, platform::draw::Point p) override;
    void OnLButtonUp(unsigned flags, platform::draw::Point p) override;
    void OnLButtonDblClk(unsigned flags, platform::draw::Point p) override;
    void OnRButtonUp(unsigned flags, platform::draw::Point p) override;
    void OnHScroll(int code, int pos) override;

private:
    bool SyncSettings();
    void AddLine(std::unique_ptr<WaterfallLine> line);
    int RowsPerLine(const WaterfallLine& line) const;
    // Draws the line's rows starting at image row y (client coordinates); returns rows drawn.
    int DrawRows(const WaterfallLine& line, int y, int rows);
    int ComposeRow(const WaterfallLine& line);
    void Relayout();
    // The ground range a line covers (m), and the newest line's in pixels
    // at the present scale (0 without a line).
    double GroundRangeMetres(const WaterfallLine& line) const;
    int GroundRangePixels() const;
    void RedrawFromHistory();
    void DrawAnnotation();
    void ResetView();
    void UpdateScrollBar();
    void MarkTarget(int x, int y);
    void PushRow(int first, int last);
    // Forgets the rows waiting to be drawn (the whole image is drawn again).
    void DropPending();
    // Rows a line gets: speed correction may merge it into the next row or
    // give it several; the grid may add a row. Calls emit(line, rows, first,
    // last history index, new segment, grid row) when rows are due.
    template <class Emit>
    void Place(const WaterfallLine& line, int index, std::int64_t otherMs, Emit emit);
    bool GridRowDue(const WaterfallLine& line);
    double AcrossMetresPerPixel(const WaterfallLine& line) const;
    double MetresPerSample(const WaterfallLine& line) const;
    // Where the picture keeps row y (rows of the ring, below the strip, move
    // as the ring turns).
    int RingRow(int y) const {
        return y < kStrip ? y : kStrip + (y - kStrip + ringOffset_) % (Height() - kStrip);
    }
    // Writes the text over the rows from y down, as if they were in order.
    void TextOverRows(platform::draw::DrawingContext& dc, int x, int y, const std::string& text);
    // Writes the mark texts a redraw collected, once the lines under them are drawn.
    void WriteMarkTexts();
    int Width() const { return image_.Width(); }
    int Height() const { return image_.Height(); }
    bool Port() const { return side_ == 0; }

    CSubBottomData* document_ = nullptr;
    int channel_ = 0;
    bool high_ = false;
    int side_ = -1;   // -1 until the first line
    int lastKey_ = -1;
    std::array<std::unique_ptr<WaterfallLine>, kHistory> history_;
    WaterfallHistory historyBudget_;
    int next_ = 0;
    int newest_ = -1;
    struct RowEntry {
        int first = -1, last = -1;
    };
    std::vector<RowEntry> rowMap_;
    int nextRow_ = 0;
    // Rows placed but not drawn yet, oldest first: a line's rows under its
    // grid row and segment row. A merged line of the speed correction is
    // owned here; the others stay in the history while they wait (fewer
    // lines wait than the history keeps).
    struct PendingRows {
        const WaterfallLine* line = nullptr;
        std::unique_ptr<WaterfallLine> merged;
        int rows = 0;
        bool segment = false, grid = false;
    };
    std::vector<PendingRows> pending_;
    int pendingRows_ = 0, pendingLines_ = 0;
    // The strip, then the rows below it as a ring: a new row takes the place
    // of the oldest instead of moving every row down. The row under the strip
    // is kept ringOffset_ rows further down.
    platform::draw::Bitmap image_;
    int ringOffset_ = 0;
    platform::draw::ColourTable palette_{};
    platform::draw::ColourTable noData_{};
    std::string paletteName_;
    std::vector<std::uint8_t> row_;
    // Settings mirrored from the document.
    int zoom_ = 100, start_ = 0, lines_ = 1, pixelMode_ = 2, groundRange_ = 0, groundStart_ = 0;
    double metresPerPixel_ = 0.2;
    int units_ = 0;
    float soundSpeed_ = 1500.0f;
    bool zoomLocal_ = false, startLocal_ = false, linesLocal_ = false, groundLocal_ = false;
    int seenLinkCounter_ = 0;
    bool relayoutPending_ = false, annotationWanted_ = true;
    int lastMark_ = 0;
    // A redraw walks the history newest first, so each older line is drawn
    // below the newer ones, over the text of a mark above it: the texts wait
    // here until the walk is done.
    struct MarkText {
        int y = 0;
        bool port = false;
        std::string text;
    };
    static constexpr std::size_t kMarkTexts = 40;
    std::vector<MarkText> markTexts_;
    bool collectTexts_ = false;
    // Horizontal grid and speed correction.
    bool gridOn_ = false, speedCorrect_ = false, verticalGridOn_ = false;
    int gridSpacing_ = 25, verticalSpacing_ = 25;
    std::int64_t lastGridMs_ = -1;
    std::uint32_t lastGridPing_ = 0;
    float accumulator_ = 0;
    std::int64_t previousMs_ = -1;
    struct Combination {
        std::unique_ptr<WaterfallLine> line;
        std::vector<float> sums;
        int count = 0;
        int first = -1;
    } combination_;
    std::uint32_t layoutWidth_ = 0, candidate_ = 0;
    int candidateCount_ = 0;
    platform::draw::Point press_{-1, -1}, mouse_{-1, -1};
    // What the annotation strip shows was drawn from; the strip is drawn
    // again only when one of these changes (or the image was cleared).
    struct StripInputs {
        int width = 0, type = 0, side = 0, groundRange = 0, units = 0, zoom = 0, start = 0, groundStart = 0;
        int key = 0, dylTop = 0;
        bool high = false, hasLine = false;
        std::uint32_t interval = 0;
        std::int32_t firstSample = 0;
        float soundSpeed = 0;
        double metresPerPixel = 0;
        bool operator==(const StripInputs&) const = default;
    };
    std::optional<StripInputs> strip_;
    platform::draw::COLORREF stripColour_ = platform::draw::RGB(223, 223, 223);
};

} // namespace nerivade
