/*
 * Keeps received sub-bottom lines in a ring and paints them as a waterfall, with a scale strip at
 * the right, into a bitmap that OnDraw merely copies out. A new line passes from DocumentUpdate
 * through AddLine to DrawLine, which scrolls it in; a changed view goes through Relayout, which
 * paints everything again from the ring. columns_ holds one entry per pixel column, which leads a
 * mouse position back to its line. Zoom, line width and start are shared with the document:
 * whoever changes one here sets its local flag before SyncSettings, or the document's value
 * replaces it.
 */
#include "display/windows/CSBWaterFallView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "display/DisplayMessage.h"
#include "display/GeneralSettings.h"
#include "display/windows/CSubBottomData.h"
#include "display/windows/DisplayWindowHost.h"
#include "display/Palette.h"
#include "display/windows/TargetMarking.h"
#include "platform/clock/Clock.h"

namespace nerivade {

using namespace platform::draw;

namespace {

constexpr int kRestartMark = 0xFFFFF;

// True once the stamp is more than 500 ms old. A tick count below the stamp, as after the 32-bit
// counter wraps, also counts as over, so a pending relayout cannot hang on it.
bool SettleTimeOver(std::uint32_t stamp) {
    const std::uint32_t now = platform::clock::TickCount();
    return now < stamp || now - stamp > 500;
}

} // namespace

// noData_ colours the rows above a line's first sample. Those rows hold 0 and so take entry 0, the
// background; the grey ramp in the higher entries lets the white ticks of a mark (255) show there
// as well.
CSBWaterFallView::CSBWaterFallView() : columns_(kHistory) {
    palette_ = InvertedGreyRamp();
    for (int i = 0; i < 256; ++i) noData_[static_cast<std::size_t>(i)] = ToQuad(RGB(i, i, i));
    noData_[0] = ToQuad(kNoData);
    noData_[1] = ToQuad(RGB(255, 159, 233));
    noData_[2] = ToQuad(RGB(223, 223, 223));
    noData_[3] = ToQuad(RGB(255, 64, 64));
}

CSBWaterFallView::~CSBWaterFallView() {
    if (document_ != nullptr) document_->Unregister(this);
}

void CSBWaterFallView::AttachDocument(CSubBottomData* document) {
    if (document_ != nullptr) document_->Unregister(this);
    document_ = document;
    // A document that refuses the registration is dropped, so the rest of the class needs to test
    // only for null and the destructor does not unregister a view that was never accepted.
    if (document_ != nullptr && !document_->RegisterSubBottomWaterfall(this)) document_ = nullptr;
}

void CSBWaterFallView::SetPaletteName(const std::string& name) {
    if (name.empty() || name == paletteName_) return;
    paletteName_ = name;
    const bool blank = name.find_first_not_of(' ') == std::string::npos;
    palette_ = PaletteLoad(blank ? std::string_view{} : std::string_view{name}, InvertedGreyRamp());
    // The bitmap holds finished colours, so a new palette shows on old lines only after a repaint.
    // DocumentUpdate does that later.
    relayoutPending_ = true;
}

int AbsoluteDepthShift(std::int32_t depthmM, std::uint32_t intervalNs, double soundSpeed) {
    // The line's own sound speed, so that a line without one never divides by zero.
    const double speed = soundSpeed > 0 ? soundSpeed : 1500.0;
    // Millimetres, nanoseconds and the two-way path combine into the factor 2000000: 15000 mm at
    // 20000 ns and 1500 m/s gives 3e10 / 3e7 = 1000 samples.
    if (depthmM <= 0 || intervalNs == 0) return 0;
    // Bounded: a bad header (a great depth over a tiny interval) would
    // overflow the sample arithmetic of the views.
    return static_cast<int>(std::min(depthmM * 2000000.0 / (intervalNs * speed), static_cast<double>(kMaxSampleOffset)));
}

int CSBWaterFallView::AbsoluteShift(const WaterfallLine& line) const {
    return absolute_ == 1 ? AbsoluteDepthShift(line.header.DepthmM, line.interval, line.header.SoundSpeed) : 0;
}

// Exchanges the view settings with the document's entry for this display and returns whether the
// picture has to be painted again. A change that concerns only the scale sets annotationWanted_
// instead. The document must not be null.
bool CSBWaterFallView::SyncSettings() {
    CSubBottomData& d = *document_;
    const bool second = displayIndex_ != 0;
    stripColour_ = second ? RGB(244, 255, 40) : RGB(18, 64, 255);
    textColour_ = second ? RGB(0, 0, 0) : RGB(255, 255, 255);
    const auto i = static_cast<std::size_t>(second ? CSubBottomData::SBC1 : CSubBottomData::SB);
    bool changed = false;
    // A value set in this view is written to the document once and its flag cleared; otherwise the
    // document's value wins. A local write counts as a change even when both values were already
    // equal.
    auto exchange = [&changed](bool& local, int& mine, std::int32_t& theirs) {
        if (local) {
            theirs = mine;
            local = false;
            changed = true;
        } else if (mine != theirs) {
            mine = theirs;
            changed = true;
        }
    };
    const int startBefore = start_;
    exchange(zoomLocal_, zoom_, d.zoom[i]);
    exchange(linesLocal_, lines_, d.lines[i]);
    exchange(startLocal_, start_, d.startSample[i]);
    const int absolute = second ? d.absoluteDepthDisplaySBC1 : d.absoluteDepthDisplaySB;
    const bool scale = start_ != startBefore || absolute != absolute_ || d.UserUnitsSB != units_;
    // A sonar that measures its sound speed changes it a little from ping to
    // ping: only the scale follows it, the picture is not drawn again.
    const bool speed = d.ShownSoundSpeed() != soundSpeed_;
    absolute_ = absolute;
    units_ = d.UserUnitsSB;
    soundSpeed_ = d.ShownSoundSpeed();
    // The grids: a switch counts as a change, a spacing only while its grid is on.
    auto grid = [&changed](bool& on, int& spacing, std::uint8_t docOn, std::int32_t docSpacing) {
        if (on != (docOn != 0)) {
            on = docOn != 0;
            changed = true;
        }
        if (spacing != docSpacing) {
            spacing = docSpacing;
            if (on) changed = true;
        }
    };
    grid(horizontalGridOn_, horizontalSpacing_, d.horizontalGridOnSB, d.horizontalGridSB);
    grid(verticalGridOn_, verticalSpacing_, d.verticalGridOnSB, d.verticalGridSB);
    if (scale || speed) annotationWanted_ = true;
    return changed || scale;
}

// Decides whether a vertical grid column belongs at this line and, if so, moves the mark on to it.
// Live drawing and redraws pass separate marks, so walking the history does not disturb the
// spacing of the lines still to come.
bool CSBWaterFallView::GridColumnDue(const WaterfallLine& line, GridMark& last) const {
    if (!verticalGridOn_) return false;
    const std::int64_t ms = line.header.MillisecondsToday;
    if (ms == last.ms) return false;
    double interval = 0;
    if (units_ == 1) {
        interval = verticalSpacing_ * 1000.0;
    } else if (line.header.NMEASpeed > 0) {
        // The speed comes in tenths of a knot, with hundredths in the low four bits of LSB2: 45
        // and 7 make 4.57 knots. A higher speed shortens the interval in time, and without a speed
        // no distance grid can be placed.
        const double knots = line.header.NMEASpeed / 10.0 + (line.header.LSB2 & 0xF) / 100.0;
        const double k = units_ == 2 ? 0.16878 : units_ == 4 ? 0.05626 : 0.05144;
        interval = std::trunc(verticalSpacing_ / (knots * k) * 1000.0);
    } else {
        return false;
    }
    // Walking back through the history in a redraw the times go down: the
    // distance either way counts.
    if (static_cast<double>(std::llabs(ms - last.ms)) <= interval) return false;
    // The time moves on before the ping test, so a column refused for lying within six pings of
    // the last one waits for another full interval.
    last.ms = ms;
    const std::int64_t ping = line.header.PingNumber;
    if (std::llabs(ping - last.ping) < 6) return false;
    last.ping = ping;
    return true;
}

void CSBWaterFallView::DrawHorizontalGrid(DrawingContext& dc, const WaterfallLine& line, int x, int h) const {
    if (!horizontalGridOn_ || horizontalSpacing_ <= 0 || line.interval == 0) return;
    const double speed = line.header.SoundSpeed > 0 ? line.header.SoundSpeed : 1500.0;
    const double intervalMs = line.interval / 1e6;
    // One grid step and the start sample's place, in the units' own measure.
    double step = horizontalSpacing_, perSample = (speed / 2000.0) * intervalMs;
    if (units_ == 1) perSample = intervalMs;
    else if (units_ == 2) step *= 0.3048;
    else if (units_ == 4) step *= 0.9144;
    if (perSample <= 0) return;
    const double position = start_ * perSample;
    // How far the view's first sample lies beyond the grid line above it; the first line drawn is
    // the rest of the step further down. This keeps the grid fixed to the depth when the view
    // scrolls.
    const double within = position - step * std::floor(position / step);
    // Below 100 the zoom is a number of samples per row, from 100 upwards a percentage of rows per
    // sample: 4 gives a quarter of a row for each sample, 200 gives two rows.
    const double rowsPerSample = zoom_ < 100 ? 1.0 / std::max(1, zoom_) : zoom_ / 100.0;
    const double rows = step / perSample * rowsPerSample;
    // Lines ten rows apart or closer would cover the picture and are left out. Written as a
    // negation so that a result that is not a number also ends here.
    if (!(rows > 10)) return;
    for (double y = (step - within) / perSample * rowsPerSample; y < h; y += rows)
        if (y >= 0) dc.SetPixel(x, static_cast<int>(y), kYellow);
}

void CSBWaterFallView::DocumentUpdate(int hint) {
    if (document_ == nullptr) return;
    if (SyncSettings()) relayoutPending_ = true;
    // Repainting waits until the document's settings have rested for half a second, so a run of
    // quick changes costs one repaint. The pending flag survives until an update comes after that
    // time.
    if (relayoutPending_ && SettleTimeOver(document_->settingsTimeStamp)) {
        relayoutPending_ = false;
        Relayout();
    }
    if (annotationWanted_) DrawScale();
    if (hint != CSubBottomData::kHintNewLine) return;
    DisplayMessage* m = document_->currentLine;
    if (m == nullptr) return;
    const std::uint32_t n = m->header.SampleCount();
    if (n == 0 || m->displayBytes.empty()) return;
    auto line = std::make_unique<WaterfallLine>();
    // The samples are moved, not copied, out of the shared message, which is left empty: whoever
    // reads its display bytes after this view finds none.
    line->samples = std::move(m->displayBytes);
    m->displayBytes.clear();
    line->header = m->header;
    line->key = m->header.ChannelNumber;
    // The smaller of the header's count and the bytes present, so that DrawLine can index up to
    // sampleCount whatever the header says.
    line->sampleCount = static_cast<std::uint32_t>(std::min<std::size_t>(n, line->samples.size()));
    line->bottomOffset = document_->bottomIndicatorOffset;
    line->bottomIndicator = document_->bottomIndicator != 0 ? 1 : 0;
    line->bottomSample = m->bottomSample >= 0 && static_cast<std::uint32_t>(m->bottomSample) < line->sampleCount ? m->bottomSample : 0;
    line->track = document_->trackEnable != 0 && (m->header.ValidityFlags & 0x40) == 0;
    if (line->key != displayIndex_) annotationWanted_ = true;
    if (newest_ >= 0 && history_[static_cast<std::size_t>(newest_)]) {
        const WaterfallLine& prev = *history_[static_cast<std::size_t>(newest_)];
        if (prev.key != line->key) {
            line->newSegment = 1;
            annotationWanted_ = true;
        } else if (m->mark == kRestartMark || line->header.PingNumber < prev.header.PingNumber) {
            line->newSegment = 1;
        }
    }
    line->firstSample = std::clamp(m->header.StartDepth, -kMaxSampleOffset, kMaxSampleOffset);
    line->interval = m->header.SampleIntervalInNS;
    line->mark = m->mark;
    // DrawScale records the first sample of the newest line, so this holds only when the start
    // depth has moved since the last scale. The view then follows the data, and the local flag
    // makes the next SyncSettings hand the new start to the document.
    if (line->firstSample != lastScaleStart_) {
        annotationWanted_ = true;
        start_ = line->firstSample;
        startLocal_ = true;
    }
    if (line->sampleCount != layoutSamples_) {
        layoutSamples_ = line->sampleCount;
        annotationWanted_ = true;
    }
    // The line has to be stored before the scale is drawn, because DrawScale takes its interval
    // and first sample from the newest line in the ring.
    AddLine(std::move(line));
    if (annotationWanted_) DrawScale();
    MarkChanged();
}

void CSBWaterFallView::PushColumn(int historyIndex) {
    columns_[static_cast<std::size_t>(nextColumn_)] = ColumnEntry{historyIndex, historyIndex};
    nextColumn_ = (nextColumn_ + 1) % kHistory;
}

// Stores the line in the ring, then either scrolls it in or, when the view is reset, repaints the
// whole picture. The line is reached through the ring from here on, since the argument has given
// it up.
void CSBWaterFallView::AddLine(std::unique_ptr<WaterfallLine> line) {
    const int slot = next_;
    historyBudget_.Store(history_, slot, std::move(line), std::clamp(RightColumn() + 1, 1, kHistory));
    const WaterfallLine& l = *history_[static_cast<std::size_t>(slot)];
    newest_ = slot;
    next_ = (next_ + 1) % kHistory;
    if (units_ != 1 && slot % 20 == 0) annotationWanted_ = true;
    // A new length that lasts seven lines resets the view to it.
    bool reset = false;
    if (l.sampleCount == candidate_) {
        // One line of the accepted length starts the count again. The lines counted need only
        // differ from that length, not agree with each other; the length of the seventh is the one
        // taken.
        candidateCount_ = 0;
    } else if (candidateCount_++ > 5) {
        candidate_ = l.sampleCount;
        candidateCount_ = 0;
        reset = true;
    }
    // Relayout paints the new line too, as newest_ already points to it. Going on to DrawLine
    // would show it twice.
    if (reset) {
        ResetView();
        SyncSettings();
        Relayout();
        return;
    }
    const int drawn = DrawLine(l, RightColumn(), true);
    // One entry for each pixel column painted, separators and grid columns included, keeps
    // columns_ in step with the scrolled picture.
    for (int i = 0; i < drawn; ++i) PushColumn(slot);
}

// Paints one line with its rightmost column at x and returns how many pixel columns it used. Live
// drawing scrolls the picture left first and always works at the right edge; a redraw leaves the
// picture in place and the caller moves x left by the result.
int CSBWaterFallView::DrawLine(const WaterfallLine& line, int x, bool live) {
    if (image_.IsNull() || RightColumn() < 0) return 0;
    const int right = RightColumn();
    const int h = image_.Height();
    const Rect area{0, 0, image_.Width() - kScale, h};
    DrawingContext dc(image_);
    int count = 0;
    if (live) {
        x = right;
        if (line.newSegment != 0) {
            dc.ScrollRect(area, -1, 0);
            dc.FillSolidRect(Rect{x, 0, x + 1, h}, kYellow);
            ++count;
            // The grid is measured afresh from the start of a segment. As the mark now carries
            // this line's own time, GridColumnDue refuses it below and the line gets no second
            // separator.
            liveGrid_.ms = line.header.MillisecondsToday;
            liveGrid_.ping = line.header.PingNumber;
        }
        if (GridColumnDue(line, liveGrid_)) {
            dc.ScrollRect(area, -1, 0);
            dc.FillSolidRect(Rect{x, 0, x + 1, h}, kYellow);
            ++count;
        }
        dc.ScrollRect(area, -std::max(1, lines_), 0);
    }
    const int rows = std::max(0, h - 1);
    if (lines_ <= 0 || x < 0 || x > right) return count;
    column_.assign(static_cast<std::size_t>(rows), 0);
    const int n = static_cast<int>(line.sampleCount);
    const int shift = AbsoluteShift(line);
    // The index into the line's samples for row 0. With a start of 1000 and a first sample of 800
    // the top row shows sample 200; a negative index means that the view begins above the data.
    int s = start_ - line.firstSample - shift;
    int lastData = -1, lastBefore = -1;
    if (zoom_ < 100) {
        const int z = std::max(1, zoom_);
        for (int r = 0; r < rows; ++r) {
            if (s < 0) {
                lastBefore = r;
            } else if (s < n) {
                const int end = std::min(n, s + z);
                // The strongest of the samples sharing a row is shown, so a thin echo does not
                // vanish when the view is zoomed out.
                column_[static_cast<std::size_t>(r)] = *std::max_element(line.samples.begin() + s, line.samples.begin() + end);
                lastData = r;
            } else {
                break;
            }
            s += z;
        }
    } else {
        // Whole rows per sample only: a zoom of 250 repeats each sample on two rows.
        const int k = std::max(1, zoom_ / 100);
        for (int r = 0; r < rows; ++r) {
            const int offset = r / k;
            const int i = s + offset;
            if (i < 0) {
                lastBefore = r;
            } else if (i < n) {
                column_[static_cast<std::size_t>(r)] = line.samples[static_cast<std::size_t>(i)];
                lastData = r;
            } else {
                break;
            }
        }
    }
    std::string label;
    // Several lines in a row may carry the same mark; only the first one drawn gets the ticks and
    // the label. The ticks fill the top tenth of the column in bands of six rows, and lastData is
    // raised so that they appear even where the data ends sooner.
    if (line.mark != 0 && line.mark < GeneralSettings::kMarkLimit && line.mark != lastMark_) {
        lastMark_ = line.mark;
        for (int r = 0; r < rows / 10; ++r) column_[static_cast<std::size_t>(r)] = (r / 6) % 2 == 0 ? 0 : 255;
        lastData = std::max(lastData, rows / 10 - 1);
        if (document_ != nullptr && document_->Host().General().DisplayMark != 0) label = std::to_string(line.mark);
    }
    int bottomRow = -1;
    if (line.bottomIndicator != 0) {
        const std::int64_t rel = static_cast<std::int64_t>(line.bottomSample) - start_ + shift;
        const std::int64_t row = zoom_ < 100 ? (zoom_ < 1 ? -1 : rel / zoom_ - line.bottomOffset) : rel * zoom_ / 100 - line.bottomOffset;
        // Bounded to just outside the picture before narrowing; -1 and h both fail the test in the
        // loop and draw nothing.
        bottomRow = static_cast<int>(std::clamp<std::int64_t>(row, -1, h));
    }
    for (int c = 0; c < std::max(1, lines_); ++c) {
        if (lastData >= 0) dc.DrawIndexedColumn(x, 0, column_.data(), lastData + 1, palette_);
        // The first call has coloured these rows with the palette's entry for 0, so the rows above
        // the data are painted over. The order of the two calls matters.
        if (lastBefore >= 0) dc.DrawIndexedColumn(x, 0, column_.data(), lastBefore + 1, noData_);
        if (lastData + 1 < h) dc.FillSolidRect(Rect{x, lastData + 1, x + 1, h}, kNoData);
        DrawHorizontalGrid(dc, line, x, h);
        if (bottomRow >= 0 && bottomRow < h) dc.SetPixel(x, bottomRow, line.track != 0 ? RGB(255, 64, 64) : kSegment);
        ++count;
        if (x <= 0) break;
        --x;
    }
    if (!label.empty()) {
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(255, 255, 255));
        dc.SetTextAlign(TA_RIGHT | TA_TOP);
        // The loop has moved x left by the line's width, so this is the line's rightmost column
        // again. The right-aligned text reaches over older columns, which a redraw paints later;
        // hence the second pass in RedrawFromHistory.
        dc.TextOut(x + std::max(1, lines_), 4, label);
        dc.SetTextAlign(TA_LEFT | TA_TOP);
    }
    // Live, this is the yellow column drawn at the top, scrolled to the line's older side and
    // already counted; only a redraw has to add it to the count.
    if (line.newSegment != 0 && x >= 0) {
        dc.FillSolidRect(Rect{x, 0, x + 1, h}, kSegment);
        if (!live) {
            ++count;
            --x;
        }
    }
    // A redraw puts the grid columns where the live drawing did: on the
    // older side of the line whose time called for one (the history is
    // walked from the newest line, so the test runs backwards in time).
    if (!live && x >= 0 && GridColumnDue(line, redrawGrid_)) {
        dc.FillSolidRect(Rect{x, 0, x + 1, h}, kYellow);
        ++count;
    }
    return count;
}

void CSBWaterFallView::OnSize(int type, int cx, int cy) {
    // Other size types and empty sizes leave the bitmap alone, so the picture outlives them.
    if ((type != 0 && type != 2) || cx < 1 || cy < 1) return;
    if (image_.Width() != cx || image_.Height() != cy) image_ = Bitmap(cx, cy);
    // The zoom is fitted to the new height before SyncSettings, which passes the fitted values to
    // the document instead of fetching the old ones.
    if (newest_ >= 0) ResetView();
    if (document_ != nullptr) SyncSettings();
    Relayout();
}

void CSBWaterFallView::Relayout() {
    if (image_.IsNull()) return;
    image_.Fill(kNoData);
    DrawScale();
    RedrawFromHistory();
    MarkChanged();
}

// Walks the ring from the newest line leftwards until the pane is full or a slot is empty, then
// rebuilds columns_ to match what was painted.
void CSBWaterFallView::RedrawFromHistory() {
    std::fill(columns_.begin(), columns_.end(), ColumnEntry{});
    nextColumn_ = 0;
    lastMark_ = 0;
    const int right = RightColumn();
    if (newest_ < 0 || right < 0) return;
    std::vector<int> drawnColumns;  // history index per column, newest (rightmost) first
    // Marked lines are drawn again at the end, oldest last, so that their
    // labels stay on top of the neighbouring columns.
    struct Marked {
        int index, x;
        GridMark grid;
    };
    std::vector<Marked> marked;
    redrawGrid_ = liveGrid_;
    int x = right;
    int index = newest_;
    for (int lines = 0; x >= std::max(1, lines_) && lines <= right; ++lines) {
        const WaterfallLine* line = history_[static_cast<std::size_t>(index)].get();
        if (line == nullptr) break;
        // The grid state is saved before the line is drawn, so that its second drawing makes the
        // same decision about a grid column and covers the same pixels.
        if (line->mark != 0 && line->mark < GeneralSettings::kMarkLimit && marked.size() < 50)
            marked.push_back({index, x, redrawGrid_});
        const int drawn = DrawLine(*line, x, false);
        drawnColumns.insert(drawnColumns.end(), static_cast<std::size_t>(drawn), index);
        x -= drawn;
        if (drawn == 0) break;
        index = (index - 1 + kHistory) % kHistory;
    }
    const GridMark grid = redrawGrid_;
    for (auto m = marked.rbegin(); m != marked.rend(); ++m) {
        // Cleared for each line, or DrawLine would take the mark for one already shown and leave
        // out its label.
        lastMark_ = 0;
        redrawGrid_ = m->grid;
        DrawLine(*history_[static_cast<std::size_t>(m->index)], m->x, false);
    }
    redrawGrid_ = grid;
    const int count = std::min<int>(static_cast<int>(drawnColumns.size()), kHistory);
    nextColumn_ = count % kHistory;
    for (int k = 0; k < count; ++k)
        columns_[static_cast<std::size_t>((nextColumn_ - 1 - k + 2 * kHistory) % kHistory)] =
            ColumnEntry{drawnColumns[static_cast<std::size_t>(k)], drawnColumns[static_cast<std::size_t>(k)]};
}

void CSBWaterFallView::DrawScale() {
    annotationWanted_ = false;
    if (image_.IsNull() || image_.Width() <= kScale) return;
    const int w = image_.Width(), h = image_.Height();
    const int type = document_ != nullptr ? document_->SystemType() : 0;
    DrawingContext dc(image_);
    dc.FillSolidRect(Rect{w - kScale, 0, w, h}, type == 0 || type == 6 || type == 29 ? RGB(255, 0, 255) : stripColour_);
    dc.SelectPen(Pen(PS_SOLID, 1, textColour_));
    dc.MoveTo(w - kScale, 0);
    dc.LineTo(w - kScale, h);
    dc.MoveTo(w - 1, 0);
    dc.LineTo(w - 1, h);
    const WaterfallLine* latest = newest_ >= 0 ? history_[static_cast<std::size_t>(newest_)].get() : nullptr;
    lastScaleStart_ = latest != nullptr ? latest->firstSample : 0;
    dc.SetTextColor(textColour_);
    dc.SetBkMode(TRANSPARENT);
    const char* labels[] = {"Meters", "  MS", " Feet", "", "Yards"};
    dc.TextOut(w - 50, 4, units_ >= 0 && units_ <= 4 && units_ != 3 ? labels[units_] : "Samples");
    const double interval = (latest != nullptr ? latest->interval : 64000u) / 1e9;
    // The size of one sample in the chosen unit; for units without a case the scale counts
    // samples.
    double u = 1.0;
    switch (units_) {
    case 0: u = soundSpeed_ * 0.5 * interval; break;
    case 1: u = interval * 1000; break;
    // 39.37 inches to the metre (exactly 39.3701), as the grid's 0.3048 m
    // to the foot: the scale and the grid agree.
    case 2: u = soundSpeed_ * 0.5 * interval * 39.37 / 12; break;
    case 4: u = soundSpeed_ * 0.5 * interval * 39.37 / 36; break;
    default: break;
    }
    const double p = zoom_ < 100 ? 1.0 / std::max(1, zoom_) : zoom_ / 100.0;
    const double first = start_;
    const double last = std::trunc(h / p + first);
    const double q = std::trunc((last - first) * u);
    const int textHeight = std::max(1, dc.GetTextExtent("3").cy);
    const int slots = h / (2 * textHeight);
    if (slots <= 0 || last <= first || u <= 0) return;
    // The step is kept in tenths of a unit and rounded up to 1, 2 or 5 times a power of ten. With
    // 600 rows, text 15 high and a span of 75 there are 20 slots, so t = 37.5, m goes from 4 to 5
    // and the step is 50: a label every 5 units.
    const double t = q * 10 / slots;
    double step = 1;
    if (t >= 1) {
        const double e = std::floor(std::log10(t));
        double m = std::ceil(t / std::pow(10, e));
        double scale = std::pow(10, e);
        if (m == 3 || m == 4) m = 5;
        if (m >= 6) {
            m = 1;
            scale *= 10;
        }
        step = std::trunc(scale * m + 0.5);
    }
    for (double k = std::ceil(first * u * 10 / step); k <= std::floor(last * u * 10 / step); ++k) {
        const int y = static_cast<int>((k * step / (10 * u) - first) * h / (last - first));
        // Leaves room for the unit's name at the top and for a whole label at the bottom.
        if (!(textHeight + 5 < y && y < h - 2 * textHeight)) continue;
        char text[32];
        if (step > 9) std::snprintf(text, sizeof text, "%d", static_cast<int>(k * step / 10));
        else std::snprintf(text, sizeof text, "%3.1f", k * step / 10);
        dc.TextOut(w - 52, y, text);
        dc.MoveTo(w - kScale, y);
        dc.LineTo(w - 50, y);
    }
    UpdateScrollBar();
    MarkChanged();
}

void CSBWaterFallView::UpdateScrollBar() {
    if (!HasWindow() || image_.IsNull()) return;
    const int h = image_.Height();
    // The scroll bar counts in pixel rows at the current zoom; OnVScroll converts back to samples.
    // The bound keeps large sample offsets within the range of an int.
    auto pixels = [this](int samples) {
        const std::int64_t p = zoom_ < 100 ? samples / std::max(1, zoom_) : static_cast<std::int64_t>(samples) * zoom_ / 100;
        return static_cast<int>(std::clamp<std::int64_t>(p, 0, 1 << 30));
    };
    platform::ui::ScrollInfo info;
    info.nPage = static_cast<unsigned>(h);
    if (newest_ < 0) {
        info.nMax = h + 1;
        info.nPos = 0;
    } else {
        info.nMax = std::max(pixels(Extent()), h);
        info.nPos = pixels(start_);
    }
    SetScrollInfo(platform::ui::SB_VERT, info);
}

void CSBWaterFallView::OnVScroll(int code, int pos) {
    if (document_ == nullptr || image_.IsNull()) return;
    const platform::ui::ScrollInfo info = GetScrollInfo(platform::ui::SB_VERT);
    const int page = static_cast<int>(info.nPage);
    int at = info.nPos;
    switch (code) {
    case platform::ui::SB_LINEUP: at -= page / 4; break;
    case platform::ui::SB_LINEDOWN: at += page / 4; break;
    case platform::ui::SB_PAGEUP: at -= page; break;
    case platform::ui::SB_PAGEDOWN: at += page; break;
    case platform::ui::SB_THUMBPOSITION:
    case platform::ui::SB_THUMBTRACK: at = pos; break;
    default: return;
    }
    at = std::clamp(at, info.nMin, std::max(info.nMin, info.nMax));
    // The reverse of the conversion in UpdateScrollBar: row 50 is sample 200 at a zoom of 4 and
    // sample 25 at a zoom of 200.
    start_ = zoom_ < 100 ? at * std::max(1, zoom_) : at / std::max(1, zoom_ / 100);
    startLocal_ = true;
    SyncSettings();
    Relayout();
}

// Fits the newest line to the height of the bitmap, one column per line. It only sets the fields
// and their flags; the caller must go on to SyncSettings and Relayout.
void CSBWaterFallView::ResetView() {
    const WaterfallLine* latest = newest_ >= 0 ? history_[static_cast<std::size_t>(newest_)].get() : nullptr;
    if (latest != nullptr && latest->sampleCount > 0) {
        start_ = latest->firstSample + (absolute_ == 1 ? AbsoluteShift(*latest) : 0);
        zoom_ = DisplayLineRateFromPercent(static_cast<int>(static_cast<std::int64_t>(image_.Height()) * 100 / latest->sampleCount));
    } else {
        zoom_ = 100;
        start_ = 0;
    }
    lines_ = 1;
    zoomLocal_ = startLocal_ = linesLocal_ = true;
}

int CSBWaterFallView::ColumnSlot(int x) const {
    // The right column is the entry written last, nextColumn_ - 1, and each pixel to the left is
    // one entry older. The second modulo brings negative results back into the ring.
    return ((nextColumn_ - 1 - (RightColumn() - x)) % kHistory + kHistory) % kHistory;
}

const WaterfallLine* CSBWaterFallView::LineAtColumn(int x) const {
    if (x < 0 || x > RightColumn()) return nullptr;
    const ColumnEntry& e = columns_[static_cast<std::size_t>(ColumnSlot(x))];
    return e.first >= 0 ? history_[static_cast<std::size_t>(e.first)].get() : nullptr;
}

// The end of the deepest line among the newest 2000 columns, in the same samples as start_. It
// limits both the scroll bar and a zoom by dragging.
int CSBWaterFallView::Extent() const {
    int extent = 0;
    for (int x = RightColumn(); x >= 0 && RightColumn() - x < 2000; --x)
        if (const WaterfallLine* l = LineAtColumn(x))
            extent = std::max(extent, l->firstSample + static_cast<int>(l->sampleCount) + (absolute_ == 1 ? AbsoluteShift(*l) : 0));
    return extent;
}

void CSBWaterFallView::OnDraw(DrawingContext& dc) {
    if (!image_.IsNull()) dc.BitBlt(0, 0, image_.Width(), image_.Height(), image_, 0, 0);
}

void CSBWaterFallView::OnMouseMove(unsigned, Point p) {
    mouse_ = p;
    if (document_ != nullptr) {
        const WaterfallLine* l = p.x > image_.Width() - kScale ? nullptr : LineAtColumn(p.x);
        document_->cursorPing = l != nullptr ? static_cast<std::int32_t>(l->header.PingNumber) : -1;
    }
    if (HasWindow()) SetCursor(platform::ui::IDC_CROSS);
}

void CSBWaterFallView::OnLButtonDown(unsigned, Point p) { press_ = p; }

void CSBWaterFallView::OnLButtonUp(unsigned, Point p) {
    const Point press = press_;
    // Cleared on each release, so a release that no press came before is ignored.
    press_ = {-1, -1};
    if (press.x < 0 || document_ == nullptr || newest_ < 0) return;
    const int h = image_.Height();
    const int y1 = std::min(press.y, p.y), y2 = std::max(press.y, p.y);
    // A vertical drag zooms to the rows it spans. At zoom 4 and height 400, dragging from row 100
    // to 200 moves the start by 400 samples and asks for 400 * 100 / (4 * 100) = 100 percent. The
    // start has to move first, while zoom_ still describes the old picture.
    if (y2 - y1 > 4) {
        if (zoom_ >= 100) {
            start_ += static_cast<int>(y1 / (zoom_ / 100.0));
            zoom_ = DisplayLineRateFromPercent(h * zoom_ / (y2 - y1));
        } else if (zoom_ > 0) {
            start_ += y1 * zoom_;
            zoom_ = DisplayLineRateFromPercent(h * 100 / (zoom_ * (y2 - y1)));
        }
        const int visible = zoom_ < 100 ? h * zoom_ : h / std::max(1, zoom_ / 100);
        const int extent = Extent();
        // A view that would run past the end of the data is pulled back, but not above sample 0.
        if (start_ + visible > extent) start_ = std::max(extent - visible, 0);
        zoomLocal_ = startLocal_ = true;
    }
    const int x1 = std::min(press.x, p.x), x2 = std::max(press.x, p.x);
    const int limit = image_.Width() - kScale;
    if (x1 <= limit && x2 <= limit && x2 > x1) {
        // A drag across a quarter of the window makes each line four times as wide, up to six
        // columns. Below 21 pixels the factor is 1, so a nearly vertical drag leaves the width as
        // it is.
        int f = x2 - x1 < 21 ? 1 : image_.Width() / (x2 - x1);
        f = std::min(6, f * lines_);
        const int type = document_->SystemType();
        lines_ = type == 17 || type == 19 ? 1 : std::max(1, f);
        linesLocal_ = true;
    }
    SyncSettings();
    Relayout();
}

void CSBWaterFallView::OnLButtonDblClk(unsigned, Point) {
    if (document_ == nullptr) return;
    ResetView();
    SyncSettings();
    Relayout();
}

void CSBWaterFallView::OnRButtonUp(unsigned, Point p) { MarkTarget(p.x, p.y); }

// Gathers the lines around the clicked column and posts them as a target. It gives up without a
// message when marking is off, the click is on the scale, the picture is too narrow or the column
// holds no line.
void CSBWaterFallView::MarkTarget(int x, int y) {
    if (document_ == nullptr || newest_ < 0) return;
    DisplayWindowHost& host = document_->Host();
    GeneralSettings& g = host.General();
    if (!TargetMarkingEnabled(g.TargetLogging, g.TargetWindow)) return;
    host.EnsureTargetLogger();
    TargetStartBody body;
    body.navigation = host.NavigationOffsets();
    const int right = RightColumn();
    if (x > right || right < 40) return;
    const int window = std::min(g.TargetWindow, right - 1);
    const ColumnEntry& clicked = columns_[static_cast<std::size_t>(ColumnSlot(x))];
    if (clicked.first < 0 || !history_[static_cast<std::size_t>(clicked.first)]) return;
    const WaterfallLine& line = *history_[static_cast<std::size_t>(clicked.first)];
    long long sample = zoom_ < 100 ? static_cast<long long>(y) * zoom_ + start_
                                   : static_cast<long long>(y / (zoom_ / 100.0)) + start_;
    sample = std::clamp<long long>(sample, 0, line.sampleCount);
    // The window: the columns around the click that hold lines, oldest to newest.
    const int from = std::max(0, x - window / 2), to = std::min(right, from + window);
    // Both searches skip empty columns from the outside inwards, so the window shrinks to the part
    // that has lines.
    int startLine = -1, endLine = -1;
    for (int c = from; c <= to && startLine < 0; ++c) startLine = columns_[static_cast<std::size_t>(ColumnSlot(c))].first;
    for (int c = to; c >= from && endLine < 0; --c) endLine = columns_[static_cast<std::size_t>(ColumnSlot(c))].last;
    if (startLine < 0 || endLine < 0) return;
    // The distance is taken around the ring: from slot kHistory - 2 to slot 1 it is 3.
    const int count = (endLine - startLine + kHistory) % kHistory;
    body.lineCount = count;
    body.pingNumber = static_cast<std::int32_t>(line.header.PingNumber);
    body.sample = static_cast<std::int32_t>(sample);
    body.zoomCode = zoom_;
    body.soundSpeed = static_cast<std::int32_t>(soundSpeed_);
    body.systemType = document_->SystemType();
    body.byte36 = 1;
    // The clicked line's own layback is added to the host's offset in the copy held by body; the
    // host's settings stay as they are.
    body.navigation.AftOffset += line.header.LaybackFloat;
    body.palette = TargetPalette(palette_);
    body.fileName = host.DataFileName();
    PostTargetSnippet(host, body, TargetAddress{0, 0}, history_, startLine, count, false);
}

} // namespace nerivade
