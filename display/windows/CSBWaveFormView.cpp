/*
 * Plots the samples of the newest sub-bottom line as a curve, with sample value across and depth
 * downward, and draws the decibel grid and scale of the reflection image. The document calls
 * DocumentUpdate, which copies settings and line data into members; Draw then builds an off-screen
 * image from those members alone, and OnDraw only copies it out. The waveform leaves room at its
 * bottom for the height of the reflection image, read afresh at each Draw. Mouse actions turn rows
 * and columns back into tracking parameters and write them to the parameter store.
 */
#include "display/windows/CSBWaveFormView.h"

#include <algorithm>
#include <cmath>

#include "display/DisplayMessage.h"
#include "display/DisplayParameterStore.h"
#include "display/windows/CSBWaterFallView.h"
#include "display/windows/CSubBottomData.h"
#include "display/windows/DisplayWindowHost.h"

namespace nerivade {

using namespace platform::draw;

CSBWaveFormView::~CSBWaveFormView() {
    if (document_ != nullptr) document_->Unregister(this);
}

void CSBWaveFormView::AttachDocument(CSubBottomData* document) {
    if (document_ != nullptr) document_->Unregister(this);
    document_ = document;
    // Registration can be refused; the pointer is then dropped, so updates and mouse actions do
    // nothing and the destructor has nothing to unregister.
    if (document_ != nullptr && !document_->RegisterSubBottomTrace(this)) document_ = nullptr;
}

int CSBWaveFormView::ReflectionHeight() const {
    const CReflectionView* r = document_ != nullptr ? document_->Reflection() : nullptr;
    return r != nullptr ? r->Image().Height() : 0;
}

int CSBWaveFormView::PlotRows() const { return image_.Height() - ReflectionHeight() - 8; }

float CSBWaveFormView::RowsPerSample() const {
    return zoom_ < 100 ? 1.0f / static_cast<float>(std::max(1, zoom_)) : static_cast<float>(zoom_) / 100.0f;
}

// Reading the settings also consumes scrolled_, so one scroll reports a change once, even when the
// values are the same.
bool CSBWaveFormView::SyncSettings() {
    if (document_ == nullptr) return false;
    bool changed = scrolled_;
    scrolled_ = false;
    const bool first = displayIndex_ == 0;
    const auto i = static_cast<std::size_t>(first ? CSubBottomData::SB : CSubBottomData::SBC1);
    const int zoom = document_->zoom[i];
    const int start = document_->startSample[i];
    const int absolute = first ? document_->absoluteDepthDisplaySB : document_->absoluteDepthDisplaySBC1;
    changed = changed || zoom != zoom_ || start != start_ || absolute != absolute_;
    zoom_ = zoom;
    start_ = start;
    absolute_ = absolute;
    return changed;
}

void CSBWaveFormView::DocumentUpdate(int hint) {
    if (document_ == nullptr) return;
    // Settings come first because shift_ below depends on the absolute_ value refreshed here.
    if (SyncSettings()) Draw();
    if (hint == CSubBottomData::kHintNewLine) {
        DisplayMessage* m = document_->currentLine;
        if (m == nullptr) return;
        const std::uint32_t n = m->header.SampleCount();
        if (n > 0 && !m->rawDisplayBytes.empty()) {
            // The bytes are moved out, not copied: whoever reads this message afterwards finds
            // them empty.
            samples_ = std::move(m->rawDisplayBytes);
            m->rawDisplayBytes.clear();
        }
        // Never larger than samples_, which lets Draw index without its own bounds check.
        count_ = static_cast<int>(std::min<std::size_t>(n, samples_.size()));
        startDepth_ = std::clamp(m->header.StartDepth, -kMaxSampleOffset, kMaxSampleOffset);
        track_ = document_->trackEnable != 0 && (m->header.ValidityFlags & 0x40) == 0;
        soundSpeed_ = m->header.SoundSpeed > 0 ? m->header.SoundSpeed : 1500.0;
        shift_ = absolute_ == 1 ? AbsoluteDepthShift(m->header.DepthmM, m->header.SampleIntervalInNS, soundSpeed_) : 0;
        bottomIndicator_ = document_->bottomIndicator != 0;
        bottom_ = m->bottomSample;
        threshold_ = document_->trackThreshold;
        // The window limits get the start depth added so that they are on the same depth axis as
        // the curve, where sample i lies at i + startDepth_.
        windowStart_ = document_->trackWindowStart + startDepth_;
        windowEnd_ = document_->trackWindowEnd + startDepth_;
        Draw();
    } else if (hint != CSubBottomData::kHintSettings) {
        Invalidate(false);
    }
}

void CSBWaveFormView::Draw() {
    if (image_.IsNull()) return;
    const int w = image_.Width(), h = image_.Height();
    const int hp = h - ReflectionHeight();
    const int p = hp - 8;
    DrawingContext dc(image_);
    dc.FillSolidRect(Rect{0, 0, w, std::max(0, hp - 6)}, kBackground);
    dc.FillSolidRect(Rect{0, std::max(0, hp - 6), w, std::max(0, hp - 4)}, kBackground);
    dc.FillSolidRect(Rect{0, std::max(0, hp - 4), w, h}, RGB(255, 255, 255));
    dc.SelectPen(Pen(PS_SOLID, 1, RGB(0, 0, 0)));
    dc.MoveTo(0, hp - 5);
    dc.LineTo(w, hp - 5);
    // Comes before the early returns, so that a cleared plot without samples is shown too.
    MarkChanged();
    if (count_ <= 0 || p <= 0) return;
    const double perLevel = (w - 2) / 255.0;
    auto xOf = [&](int i) { return static_cast<int>(samples_[static_cast<std::size_t>(i)] * perLevel); };
    std::vector<Point> points;
    const int n = count_;
    // Sample index at the top row: start 100, shift 20 and start depth 30 give 50. A negative
    // index means the data begins further down.
    int i = start_ - shift_ - startDepth_;
    if (zoom_ < 100) {
        const int z = std::max(1, zoom_);
        if (i > n - 1) return;
        int r = 0;
        if (i < 0) {
            // With i = -10 and 4 samples per row the curve starts at row 2.
            r = -(i / z);
            i = 0;
        }
        // Each row shows the peak of its z samples, so narrow echoes survive the reduction. The
        // index stops at n - 1: 10 samples at z = 4 give rows for samples 0-3, 4-7 and 8-9.
        while (r < p && i < n - 1) {
            int value = 0;
            for (int k = 0; k < z && i < n; ++k) {
                value = std::max<int>(value, samples_[static_cast<std::size_t>(i)]);
                if (i < n - 1) ++i;
                else break;
            }
            points.push_back(Point{static_cast<int>(value * perLevel), r});
            ++r;
        }
    } else {
        const int k = std::max(1, zoom_ / 100);
        // Kept non-negative for a negative start. The sample advances when phase is a multiple of
        // k: start 5 with k = 3 gives phase 2, so the first sample fills two rows and later ones
        // three.
        int phase = ((start_ % k) + k) % k;
        int r = 0;
        if (i < 0) {
            r = -i * k;
            i = 0;
            if (r > p) return;
        } else if (i >= n) {
            return;
        }
        points.push_back(Point{xOf(i), r++});
        for (;;) {
            if (phase % k == 0) ++i;
            ++phase;
            if (r >= p || i >= n) break;
            points.push_back(Point{xOf(i), r++});
        }
    }
    if (points.size() > 1) dc.Polyline(points);
    const float q = RowsPerSample();
    // Depth in samples to image row: v = 180, start 100, shift 20 at zoom 4 gives row 25.
    auto row = [&](int v) { return static_cast<int>(static_cast<float>(v - start_ + shift_) * q); };
    auto across = [&](int y, COLORREF colour) {
        dc.SelectPen(Pen(PS_SOLID, 1, colour));
        dc.MoveTo(0, y);
        dc.LineTo(w, y);
    };
    if (track_) {
        dc.SelectPen(Pen(PS_SOLID, 1, kBottomPen));
        const int x = static_cast<int>(threshold_ / 100.0 * w);
        dc.MoveTo(x, 0);
        dc.LineTo(x, p);
        for (int v : {windowStart_, windowEnd_}) {
            const int y = row(v);
            if (y > 0 && y < p) across(y, kBottomPen);
        }
        // A bottom below 1 counts as none, and marks outside the plot rows are skipped.
        if (bottom_ >= 1 && row(bottom_) > 0 && row(bottom_) < p) across(row(bottom_), kBottomPen);
    } else if (bottomIndicator_ && bottom_ >= 1 && row(bottom_) > 0 && row(bottom_) < p) {
        across(row(bottom_), kIndicatorPen);
    }
}

void CSBWaveFormView::OnSize(int type, int cx, int cy) {
    if ((type != 0 && type != 2) || cx < 1 || cy < 1) return;
    if (image_.Width() != cx || image_.Height() != cy) image_ = Bitmap(cx, cy);
    SyncSettings();
    Draw();
}

void CSBWaveFormView::OnDraw(DrawingContext& dc) {
    if (!image_.IsNull()) dc.BitBlt(0, 0, image_.Width(), image_.Height(), image_, 0, 0);
}

// Only sets a flag; the next SyncSettings picks it up.
void CSBWaveFormView::OnVScroll(int, int) { scrolled_ = true; }

void CSBWaveFormView::OnLButtonDown(unsigned, Point p) { pressY_ = p.y; }

void CSBWaveFormView::OnLButtonDblClk(unsigned, Point p) {
    if (document_ == nullptr || (displayIndex_ != 0 && displayIndex_ != 1) || image_.Width() <= 0) return;
    DisplayParameterStore& store = document_->Host().Store();
    DisplayProcessingParameters& r = store.LockChannelParameters(displayIndex_);
    r.TrackThreshold = static_cast<float>(p.x * 100 / image_.Width());
    // The inverse of the row calculation in Draw: row 25 at zoom 4, start 100, shift 20 gives
    // sample 180.
    r.TVGStart = r.RangeForSamples(static_cast<std::int32_t>(p.y / RowsPerSample() + start_ - shift_));
    r.TrackReset = 1;
    store.MarkChannelChanged(r);
    store.UnlockChannelParameters(displayIndex_);
}

void CSBWaveFormView::OnLButtonUp(unsigned, Point p) {
    const int press = pressY_;
    pressY_ = -1;
    // pressY_ is -1 when no press is pending, so a release without one is ignored.
    if (press < 0 || document_ == nullptr || (displayIndex_ != 0 && displayIndex_ != 1)) return;
    const int y1 = std::min(press, p.y), y2 = std::max(press, p.y);
    DisplayParameterStore& store = document_->Host().Store();
    DisplayProcessingParameters& r = store.LockChannelParameters(displayIndex_);
    // Only a drag of more than 5 rows sets the window: its height becomes the range, its middle
    // the start. Rows 40 to 80 at zoom 4 give 160 samples centred on row 60.
    if (y2 > y1 + 5) {
        const float q = RowsPerSample();
        r.TrackRange = r.RangeForSamples(static_cast<std::int32_t>((y2 - y1) / q));
        r.TVGStart = r.RangeForSamples(static_cast<std::int32_t>(((y1 + y2) / 2) / q + start_ - shift_));
        r.TrackReset = 1;
    }
    store.MarkChannelChanged(r);
    store.UnlockChannelParameters(displayIndex_);
}

CReflectionView::~CReflectionView() {
    if (document_ != nullptr) document_->Unregister(this);
}

void CReflectionView::AttachDocument(CSubBottomData* document) {
    if (document_ != nullptr) document_->Unregister(this);
    document_ = document;
    if (document_ != nullptr) document_->RegisterReflection(this);
}

void CReflectionView::OnSize(int type, int cx, int cy) {
    if ((type == 0 || type == 2) && cx >= 1 && cy >= 1) {
        if (image_.Width() != cx || image_.Height() != cy) image_ = Bitmap(cx, cy);
        // Spreads the 39 dB from -1 to -40 between row 1 and row cy - 2: a height of 81 gives 2
        // pixels per dB, with -20 dB at row 39.
        pixelsPerDb_ = (cy - 3) / 39.0;
    }
    Redraw();
}

void CReflectionView::Redraw() {
    if (image_.IsNull()) return;
    const int w = image_.Width(), h = image_.Height();
    DrawingContext dc(image_);
    dc.FillSolidRect(Rect{0, 0, w, h}, RGB(223, 223, 223));
    dc.SelectPen(Pen(PS_SOLID, 1, RGB(0, 0, 0)));
    std::vector<int> rows{1, static_cast<int>(19 * pixelsPerDb_ + 1), static_cast<int>(39 * pixelsPerDb_ + 1)};
    // The -10 and -30 dB lines are added only when the image is tall enough.
    if (h > 34) {
        rows.push_back(static_cast<int>(9 * pixelsPerDb_ + 1));
        rows.push_back(static_cast<int>(29 * pixelsPerDb_ + 1));
    }
    for (int y : rows) {
        dc.MoveTo(0, y);
        dc.LineTo(w, y);
    }
    // The scale at the right edge.
    dc.FillSolidRect(Rect{w - 70, 0, w, h}, RGB(223, 223, 223));
    // The scale strip has just been painted over the grid lines, so its border and short ticks
    // must be drawn after it.
    dc.MoveTo(w - 70, 0);
    dc.LineTo(w - 70, h);
    for (int y : rows) {
        dc.MoveTo(w - 67, y);
        dc.LineTo(w - 62, y);
    }
    dc.SetBkMode(TRANSPARENT);
    if (h > 34) {
        dc.TextOut(w - 59, 2, "   -1 dB");
        dc.TextOut(w - 59, h - 18, " -40 dB");
        if (h > 60) dc.TextOut(w - 59, static_cast<int>(19 * pixelsPerDb_ - 7), " -20 dB");
    }
    MarkChanged();
}

void CReflectionView::OnDraw(DrawingContext& dc) {
    if (!image_.IsNull()) dc.BitBlt(0, 0, image_.Width(), image_.Height(), image_, 0, 0);
}

} // namespace nerivade
