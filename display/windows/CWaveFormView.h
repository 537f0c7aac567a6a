#pragma once

// The side-scan trace (A-scan) of the newest line of one display channel:
// sample value upwards, range across, on the horizontal axis of the waterfall
// of the same channel, with the bottom tracker's threshold, window and found
// bottom over it. On the tracking channel the operator sets the threshold by
// a double click and the track window by a drag.

#include <cstdint>
#include <vector>

#include "platform/draw/Bitmap.h"
#include "platform/ui/View.h"

namespace nerivade {

class CSubBottomData;

class CWaveFormView : public platform::ui::View {
public:
    static constexpr platform::draw::COLORREF kBackground = platform::draw::RGB(223, 223, 223);
    static constexpr platform::draw::COLORREF kRed = platform::draw::RGB(231, 1, 41);
    static constexpr platform::draw::COLORREF kGreen = platform::draw::RGB(64, 239, 64);

    CWaveFormView() = default;
    ~CWaveFormView() override;

    void AttachDocument(CSubBottomData* document);
    void SetChannel(int channel);
    int Channel() const { return channel_; }
    void DocumentUpdate(int hint);
    const platform::draw::Bitmap& Image() const { return image_; }
    // Draws the newest line's trace when lines came in since the last
    // drawing (the document calls this when its lines are in): of the lines
    // of one tick only the last is ever seen.
    void DrawPending();
    // The x of a sample on this view (mirrored on port views).
    int SampleX(int sample) const;

    void OnSize(int type, int cx, int cy) override;
    void OnDraw(platform::draw::DrawingContext& dc) override;
    const platform::draw::Bitmap* Picture() override;
    void OnLButtonDown(unsigned flags, platform::draw::Point p) override;
    void OnLButtonUp(unsigned flags, platform::draw::Point p) override;
    void OnLButtonDblClk(unsigned flags, platform::draw::Point p) override;

private:
    void Redraw();
    bool TrackingChannel() const;
    int Record() const { return high_ ? 3 : 2; }
    bool Port() const { return (channel_ & 1) == 0; }
    double Scale() const { return (image_.Height() - 4) / 255.0; }

    CSubBottomData* document_ = nullptr;
    int channel_ = 0;
    bool high_ = false;
    int side_ = 2, frequency_ = 0;
    std::vector<std::uint8_t> samples_;
    int count_ = 0, firstSample_ = 0;
    bool track_ = false, bottomIndicator_ = false, hasLine_ = false, redrawWanted_ = false;
    int bottom_ = -1, windowStart_ = 0, windowEnd_ = 0, level_ = 0;
    float soundSpeed_ = 1500.0f;
    std::uint32_t interval_ = 0;
    int zoom_ = 100, start_ = 0;
    int pressX_ = -1;
    platform::draw::Bitmap image_;
};

} // namespace nerivade
