#pragma once

// The "Image Capture" page of the single-channel system types: one row for
// the sub-bottom (channel 0) or the low-frequency (channel 1) capture channel.

#include <memory>

#include "display/windows/DisplayControlPage.h"
#include "display/windows/ImageCaptureRow.h"

namespace nerivade {

class PropPageImageCaptureControlSingle : public DisplayControlPage {
public:
    static const platform::ui::DialogTemplate Template;
    PropPageImageCaptureControlSingle(int captureChannel, ImageCaptureHandler& capture, DisplayParameterStore& store);
    void LoadValues() override { row_.Load(); }
    void RefreshIfChanged() override { row_.RefreshIfChanged(*this); }
    ImageCaptureRow& Row() { return row_; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override { row_.Exchange(dx); }

private:
    ImageCaptureRow row_;
};

} // namespace nerivade
