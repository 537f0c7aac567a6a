/*
 * Turns the newest line of one channel into a picture and turns mouse gestures on it into tracker
 * settings. DocumentUpdate takes over the line's bytes and copies the tracker state beside them,
 * but only flags a redraw; Redraw then renders everything into image_, and painting copies that
 * bitmap. zoom_ and start_ tie samples to pixels in Redraw, SampleX and the drag handler, so the
 * three must keep the same mapping. Mouse edits go to the parameter store under its channel lock,
 * not into the view's own copies.
 */
#include "display/windows/CWaveFormView.h"

#include <algorithm>
#include <cmath>

#include "display/DisplayMessage.h"
#include "display/DisplayParameterStore.h"
#include "display/GeneralSettings.h"
#include "display/LineBuffers.h"
#include "display/windows/CSubBottomData.h"
#include "display/windows/CWaterFallView.h"
#include "display/windows/DisplayWindowHost.h"

namespace nerivade {

using namespace platform::draw;

// The document holds a pointer to this view from registration on, so it has to be dropped before
// the view goes away.
CWaveFormView::~CWaveFormView() {
    if (document_ != nullptr) document_->Unregister(this);
}

// Leaves the old document before joining the new one; null just detaches. If registration is
// refused the view stays without a document, and the update and mouse handlers then do nothing.
// The channel is the trace slot in which the document placed this view.
void CWaveFormView::AttachDocument(CSubBottomData* document) {
    if (document_ != nullptr) document_->Unregister(this);
    document_ = document;
    if (document_ != nullptr && !document_->RegisterTrace(this)) document_ = nullptr;
    if (document_ != nullptr)
        for (int slot = 0; slot < 4; ++slot)
            if (document_->Trace(slot) == this) SetChannel(slot);
}

// Channels 2 and 3 are the high pair, which selects parameter record 3 instead of 2; even channels
// are drawn mirrored as port.
void CWaveFormView::SetChannel(int channel) {
    channel_ = std::clamp(channel, 0, 3);
    high_ = channel_ > 1;
}

// frequency_ counts from 1 for the keyed side-scan channels while the setting counts from 0, hence
// the + 1.
bool CWaveFormView::TrackingChannel() const {
    if (document_ == nullptr) return false;
    GeneralSettings& g = document_->Host().General();
    return side_ == g.GetTrackSource() && frequency_ == g.GetTrackFrequency() + 1;
}

void CWaveFormView::DocumentUpdate(int hint) {
    if (document_ == nullptr) return;
    // On system type 10 both pairs share the zoom and start of entries 0 and 1, so channel 3 reads
    // entry 1.
    const int own = document_->SystemType() == 10 ? (channel_ & 1) : channel_;
    const int zoom = document_->zoom[static_cast<std::size_t>(own)];
    const int start = std::max(0, document_->startSample[static_cast<std::size_t>(own)]);
    const bool changed = zoom != zoom_ || start != start_;
    if (changed) DrawPending();  // a waiting trace is drawn at the zoom it came with
    zoom_ = zoom;
    start_ = start;
    if (hint == CSubBottomData::kHintNewLine) {
        DisplayMessage* m = document_->currentLine;
        if (m == nullptr || m->header.SampleCount() == 0 || m->rawDisplayBytes.empty()) return;
        LineBuffers::GiveBack(std::move(samples_));  // the previous trace's bytes, for new lines
        // The bytes are moved, not copied, so the message has none left afterwards and a second
        // update with the same line returns at the check above.
        samples_ = std::move(m->rawDisplayBytes);
        m->rawDisplayBytes.clear();
        // The header may claim more samples than the buffer holds; the smaller number keeps Redraw
        // inside the vector.
        count_ = static_cast<int>(std::min<std::size_t>(m->header.SampleCount(), samples_.size()));
        const int key = m->header.ChannelNumber;
        // Channel keys 2 to 5 carry the side in their low bit and the frequency in their pair: key
        // 5 gives side 1, frequency 2. Other keys get side 2.
        side_ = key >= 2 && key <= 5 ? (key & 1) : 2;
        frequency_ = key == 2 || key == 3 ? 1 : key == 4 || key == 5 ? 2 : key == 0 ? 0 : 3;
        firstSample_ = std::clamp(m->header.StartDepth, -kMaxSampleOffset, kMaxSampleOffset);
        track_ = document_->trackEnable != 0 && (m->header.ValidityFlags & 0x40) == 0;
        bottomIndicator_ = document_->bottomIndicator != 0;
        bottom_ = m->bottomSample;
        windowStart_ = document_->trackWindowStart;
        windowEnd_ = document_->trackWindowEnd;
        // Percent to the 0 to 255 sample scale: a threshold of 20 becomes 51.
        level_ = document_->trackThreshold * 255 / 100;
        soundSpeed_ = document_->ShownSoundSpeed();
        interval_ = m->header.SampleIntervalInNS;
        hasLine_ = true;
        redrawWanted_ = true;
        MarkChanged();
    } else if (changed || redrawWanted_) {
        Redraw();
    } else if (hint != CSubBottomData::kHintSettings) {
        // The picture is still valid here, so it is only painted again, not rebuilt.
        Invalidate(false);
    }
}

// Below 100 the zoom is samples per pixel, from 100 on it is hundredths of pixels per sample. With
// start 0, sample 399 at zoom 4 lands on x 100, and sample 9 at zoom 300 on x 30.
int CWaveFormView::SampleX(int v) const {
    const int x = zoom_ < 100 ? (v - start_ + 1) / std::max(1, zoom_) : (v - start_ + 1) * (zoom_ / 100);
    return Port() ? image_.Width() - x : x;
}

void CWaveFormView::DrawPending() {
    if (redrawWanted_) Redraw();
}

void CWaveFormView::Redraw() {
    // Cleared even when there is no bitmap yet; nothing is lost, because OnSize creates one and
    // redraws without looking at the flag.
    redrawWanted_ = false;
    if (image_.IsNull()) return;
    const int w = image_.Width(), h = image_.Height();
    DrawingContext dc(image_);
    dc.FillSolidRect(Rect{0, 0, w, h - 2}, kBackground);
    dc.FillSolidRect(Rect{0, h - 2, w, h}, RGB(255, 255, 255));
    MarkChanged();
    if (!hasLine_ || start_ >= count_) return;
    const double s = Scale();
    std::vector<Point> points;
    int index = start_;
    const int rate = zoom_ >= 100 ? std::max(1, zoom_ / 100) : 0;
    for (int x = 0; x < w && index < count_; ++x) {
        int value = 0;
        if (rate == 0) {
            // The last pixel may cover fewer than zoom_ samples, so the count is cut at the end of
            // the line.
            const int n = std::min(std::max(1, zoom_), count_ - index);
            const auto* from = samples_.data() + index;  // the largest of the pixel's samples
            auto largest = from[0];
            for (int i = 1; i < n; ++i) largest = from[i] > largest ? from[i] : largest;
            value = largest;
            index += n;
        } else {
            value = samples_[static_cast<std::size_t>(index)];
            // Enlarged, a sample is held for rate columns: at zoom 300 the index moves on after x
            // 2, 5, 8.
            if ((x + 1) % rate == 0) ++index;
        }
        // Value 0 sits at h - 4 and 255 at the top edge; with a height of 259 the scale is 1 and
        // value 100 is drawn at y 155.
        points.push_back(Point{Port() ? w - 1 - x : x, (h - 4) - static_cast<int>(value * s)});
    }
    dc.SelectPen(Pen(PS_SOLID, 1, RGB(0, 0, 0)));
    if (points.size() > 1) dc.Polyline(points);
    // First sample past the right edge: start 100, width 500 and zoom 4 give 2100. The sum is
    // 64-bit so that a large start or zoom cannot overflow it.
    const std::int64_t last = zoom_ < 100 ? std::int64_t{start_} + std::int64_t{w} * std::max(1, zoom_)
                                          : std::int64_t{start_} + w / std::max(1, zoom_ / 100);
    auto shown = [&](int v) {
        return v >= start_ && v < std::min(last, std::int64_t{count_} + firstSample_ + start_);
    };
    auto vertical = [&](int v) {
        const int x = SampleX(v);
        dc.MoveTo(x, 0);
        dc.LineTo(x, h - 4);
    };
    if (track_ && TrackingChannel()) {
        dc.SelectPen(Pen(PS_DOT, 1, kRed));
        const int y = (h - 4) - static_cast<int>(level_ * s);
        dc.MoveTo(0, y);
        dc.LineTo(w, y);
        if (shown(windowEnd_)) vertical(windowEnd_);
        if (shown(windowStart_)) vertical(windowStart_);
        dc.SelectPen(Pen(PS_SOLID, 1, kRed));
        if (bottom_ >= 1 && shown(bottom_)) vertical(bottom_);
    } else if (!track_ && bottomIndicator_) {
        dc.SelectPen(Pen(PS_SOLID, 1, kGreen));
        if (bottom_ >= 1 && shown(bottom_)) vertical(bottom_);
    }
}

void CWaveFormView::OnSize(int type, int cx, int cy) {
    // Types 0 and 2 are restored and maximized in Windows terms; other types and empty sizes keep
    // the old bitmap.
    if ((type != 0 && type != 2) || cx < 1 || cy < 1) return;
    // Sizes that come while a layout is being applied are not recorded, so only sizes set outside
    // it reach the shared fields.
    if (document_ != nullptr && document_->Host().App().layoutInProgress.load() == 0) {
        document_->Host().App().traceWidths[static_cast<std::size_t>(channel_)] = cx;
        document_->Host().App().traceHeights[static_cast<std::size_t>(channel_)] = cy;
    }
    if (image_.Width() != cx || image_.Height() != cy) image_ = Bitmap(cx, cy);
    Redraw();
}

void CWaveFormView::OnDraw(DrawingContext& dc) {
    DrawPending();
    if (!image_.IsNull()) dc.BitBlt(0, 0, image_.Width(), image_.Height(), image_, 0, 0);
}

// Draws a waiting line first, so the caller gets the same trace that OnDraw would show.
const Bitmap* CWaveFormView::Picture() {
    DrawPending();
    return &image_;
}

void CWaveFormView::OnLButtonDown(unsigned, Point p) { pressX_ = p.x; }

void CWaveFormView::OnLButtonDblClk(unsigned, Point p) {
    // Scale() is zero or negative for a picture of 4 rows or fewer and could not be divided by.
    if (document_ == nullptr || !TrackingChannel() || Scale() <= 0) return;
    // Reverses the y formula of Redraw, then turns 0 to 255 into percent (0.3921568 is 100 / 255).
    // At height 259, y 128 is value 127, about 49.8 percent.
    const double percent = std::clamp(((image_.Height() - p.y - 4) / Scale()) * 0.3921568, 0.0, 100.0);
    DisplayParameterStore& store = document_->Host().Store();
    DisplayProcessingParameters& r = store.LockChannelParameters(Record());
    r.TrackThreshold = static_cast<float>(percent);
    store.MarkChannelChanged(r);
    store.UnlockChannelParameters(Record());
}

void CWaveFormView::OnLButtonUp(unsigned, Point p) {
    const int x1 = pressX_;
    // -1 means no press is pending, so a release without its own press, or one where the mouse did
    // not move sideways, leaves the window alone.
    pressX_ = -1;
    if (x1 < 0 || p.x == x1 || document_ == nullptr || !track_ || !hasLine_ || !TrackingChannel()) return;
    const int w = image_.Width();
    int a = std::min(x1, p.x), b = std::max(x1, p.x);
    // Port views run right to left, so the ends are mirrored and swapped to keep a the smaller
    // one.
    if (Port()) {
        const int ra = w - b, rb = w - a;
        a = ra;
        b = rb;
    }
    const double pps = zoom_ < 100 ? 1.0 / std::max(1, zoom_) : zoom_ / 100.0;
    const double s0 = a / pps + start_ - 1, s1 = b / pps + start_ - 1;
    const double centre = (a + b) / 2.0;
    // Nanoseconds / 1e6 * speed / 1000 is the two-way path in metres; one half makes it range,
    // another makes it half the window. 400 samples of 20000 ns at 1500 m/s are 8 ms and give 3 m.
    const double half = std::clamp((s1 - s0) * interval_ / 1e6 * (soundSpeed_ / 4000.0), 0.0, 6000.0);
    // The centre is halved only once, for the two-way path: sample 1000 in the same example is 20
    // ms, or 15 m.
    const double middle = std::clamp(interval_ * (centre / pps + start_ - 1) / 1e6 * (soundSpeed_ / 2000.0), 0.0, 6000.0);
    DisplayParameterStore& store = document_->Host().Store();
    DisplayProcessingParameters& r = store.LockChannelParameters(Record());
    r.TrackRange = static_cast<float>(document_->SystemType() == 18 ? half * 1.0936 : half);
    r.TVGStart = static_cast<float>(middle);
    store.MarkChannelChanged(r);
    store.UnlockChannelParameters(Record());
    // The centre goes to both records, the range only to this view's own. The first record is
    // unlocked before the other is locked, so the two locks are not nested here.
    const int otherRecord = Record() == 2 ? 3 : 2;
    DisplayProcessingParameters& o = store.LockChannelParameters(otherRecord);
    o.TVGStart = static_cast<float>(middle);
    store.MarkChannelChanged(o);
    store.UnlockChannelParameters(otherRecord);
}

} // namespace nerivade
