#pragma once

// The sub-bottom trace: the newest line of a sub-bottom channel drawn as
// amplitude (across) against depth (down) on the depth axis of the waterfall
// beside it, with the bottom tracker's threshold, window and found bottom.
// The operator sets the threshold and window of that display with the mouse.

#include <cstdint>
#include <vector>

#include "platform/draw/Bitmap.h"
#include "platform/ui/View.h"

namespace nerivade {

class CSubBottomData;

class CSBWaveFormView : public platform::ui::View {
public:
    static constexpr platform::draw::COLORREF kBackground = platform::draw::RGB(223, 223, 223);
    static constexpr platform::draw::COLORREF kBottomPen = platform::draw::RGB(231, 1, 41);
    static constexpr platform::draw::COLORREF kIndicatorPen = platform::draw::RGB(64, 239, 64);

    CSBWaveFormView() = default;
    ~CSBWaveFormView() override;

    void AttachDocument(CSubBottomData* document);
    void SetDisplayIndex(int index) { displayIndex_ = index; }
    int DisplayIndex() const { return displayIndex_; }
    void DocumentUpdate(int hint);
    const platform::draw::Bitmap& Image() const { return image_; }
    // Rows of the plot: the client height less the reflection strip and 8.
    int PlotRows() const;

    void OnSize(int type, int cx, int cy) override;
    void OnDraw(platform::draw::DrawingContext& dc) override;
    void OnLButtonDown(unsigned flags, platform::draw::Point p) override;
    void OnLButtonUp(unsigned flags, platform::draw::Point p) override;
    void OnLButtonDblClk(unsigned flags, platform::draw::Point p) override;
    void OnVScroll(int code, int pos) override;

private:
    bool SyncSettings();
    void Draw();
    float RowsPerSample() const;
    int ReflectionHeight() const;

    CSubBottomData* document_ = nullptr;
    int displayIndex_ = 2;
    std::vector<std::uint8_t> samples_;
    int count_ = 0, startDepth_ = 0;
    bool track_ = false, bottomIndicator_ = false, scrolled_ = false;
    int bottom_ = -1, threshold_ = 0, windowStart_ = 0, windowEnd_ = 0;
    double soundSpeed_ = 1500.0;
    int zoom_ = 100, start_ = 0, shift_ = 0, absolute_ = -1;
    int pressY_ = -1;
    platform::draw::Bitmap image_;
};

// The decibel strip under a sub-bottom waterfall: a scale from -1 dB at the
// top to -40 dB at the bottom with grid lines at the reference levels. Its
// height tells the trace views how many rows to leave free at their bottom.
class CReflectionView : public platform::ui::View {
public:
    CReflectionView() = default;
    ~CReflectionView() override;
    void AttachDocument(CSubBottomData* document);
    const platform::draw::Bitmap& Image() const { return image_; }
    void OnSize(int type, int cx, int cy) override;
    void OnDraw(platform::draw::DrawingContext& dc) override;

private:
    void Redraw();
    CSubBottomData* document_ = nullptr;
    platform::draw::Bitmap image_;
    double pixelsPerDb_ = 0;
};

} // namespace nerivade
