#pragma once

// The "Image Capture" page of the dual-frequency system types: a
// "High Frequency:" row for capture channel 2 and a "Low Frequency:" row for
// capture channel 1.

#include "display/windows/DisplayControlPage.h"
#include "display/windows/ImageCaptureRow.h"

namespace nerivade {

class PropPageImageCaptureControlDual : public DisplayControlPage {
public:
    static const platform::ui::DialogTemplate Template;
    PropPageImageCaptureControlDual(ImageCaptureHandler& capture, DisplayParameterStore& store);
    void LoadValues() override;
    void RefreshIfChanged() override;
    ImageCaptureRow& High() { return high_; }
    ImageCaptureRow& Low() { return low_; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    ImageCaptureRow high_, low_;
};

} // namespace nerivade
