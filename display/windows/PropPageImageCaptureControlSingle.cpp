/*
 * Puts a single image capture row on a property page: the constructor binds the controls'
 * notifications to the row and loads it, and opening the dialog loads it again.
 */
#include "display/windows/PropPageImageCaptureControlSingle.h"

#include "platform/ui/DialogTemplate.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

const DialogTemplate PropPageImageCaptureControlSingle::Template{424, "Image Capture", 400, 60, kPage, {
    AutoCheckBox(1651, "Image Capture On", 7, 7, 80, 10),
    Label("New File Every (0=>Disabled)", 95, 8, 100, 8),
    Edit(1652, 197, 6, 40, 12),
    Label("Meters", 241, 8, 30, 8),
    Label("JPEG File Name", 7, 26, 60, 8),
    Edit(1653, 70, 24, 200, 12),
    PushButton(1033, "...", 274, 24, 16, 12),
    Label(1662, "", 7, 44, 380, 8),
}};

// Channel 0 uses display record 0 and any other channel record 2, so channel 1 has the same record
// as the low-frequency row of the dual page.
PropPageImageCaptureControlSingle::PropPageImageCaptureControlSingle(int captureChannel, ImageCaptureHandler& capture,
                                                                     DisplayParameterStore& store)
    : DisplayControlPage(Template),
      row_({1651, 1652, 1653, 1033, 1662}, captureChannel, captureChannel == 0 ? 0 : 2, capture, store) {
    On(BN_CLICKED, 1651, [this] { row_.OnCaptureClicked(*this); });
    On(EN_KILLFOCUS, 1652, [this] { row_.OnMetresEdited(*this); });
    // An edit control sends EN_MAXTEXT when typed text exceeds its limit, so the value is taken
    // then too, not just on loss of focus.
    On(EN_MAXTEXT, 1652, [this] { row_.OnMetresEdited(*this); });
    On(EN_KILLFOCUS, 1653, [this] { row_.OnNameEdited(*this); });
    On(EN_MAXTEXT, 1653, [this] { row_.OnNameEdited(*this); });
    On(BN_CLICKED, 1033, [this] { row_.OnBrowse(*this); });
    row_.Load();
}

bool PropPageImageCaptureControlSingle::OnInitDialog() {
    row_.Load();
    return DisplayControlPage::OnInitDialog();
}

} // namespace nerivade
